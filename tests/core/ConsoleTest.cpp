#include "core/Console.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Corvanth;

TEST(ConsoleTest, WritesUtf8ToTheStandardErrorStream)
{
    testing::internal::CaptureStderr();
    Console::Write("a\xC3\xA9");
    Console::Write(u"\u20AC|");
    Console::WriteLine("line");
    Console::WriteLine(u"\u00E9\xD83D\xDE00");
    Console::WriteLine();
    std::string output = testing::internal::GetCapturedStderr();
    // Wide text is written unit by unit, so a surrogate pair becomes two 3-byte sequences.
    EXPECT_EQ(output, "a\xC3\xA9\xE2\x82\xAC|line\n\xC3\xA9\xED\xA0\xBD\xED\xB8\x80\n\n");
}

TEST(ConsoleTest, NullTextThrows)
{
    EXPECT_THROW(Console::Write(static_cast<const char*>(nullptr)), NullPointerException);
    EXPECT_THROW(Console::WriteLine(static_cast<const char*>(nullptr)), NullPointerException);
}
