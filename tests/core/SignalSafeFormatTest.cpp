/*
 * Compares FormatSignalSafe with the C library's snprintf for integer conversions, then checks
 * strings, characters, truncation and the Windows length modifier against fixed texts.
 */
#include "core/system/SignalSafeFormat.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

TEST(SignalSafeFormatTest, MatchesPrintfForTheCrashLogsConversions)
{
    char ours[128];
    char theirs[128];
    struct Case
    {
        const char* format;
        long long number;
    };
    const Case cases[] = {
        {"%08X", 0xC0000005}, {"%02X", 2},   {"%04X", 0x2B},   {"%d", -123},    {"%05d", -42},
        {"%lld", -9000000000}, {"%lu", 0},    {"%016lX", 0x55818E7D7F3E}, {"%-6d|", 7}, {"%x", 0xABCDEF},
    };
    for (const Case& test : cases)
    {
        // Both functions are variadic, so the argument must have the type that the length modifier
        // names. "ll" is looked for first because "%lld" also contains the single 'l' of the next
        // branch.
        const std::string format = test.format;
        if (format.find("ll") != std::string::npos)
        {
            FormatSignalSafe(ours, sizeof(ours), test.format, test.number);
            std::snprintf(theirs, sizeof(theirs), test.format, test.number);
        }
        else if (format.find('l') != std::string::npos)
        {
            FormatSignalSafe(ours, sizeof(ours), test.format, static_cast<unsigned long>(test.number));
            std::snprintf(theirs, sizeof(theirs), test.format, static_cast<unsigned long>(test.number));
        }
        else
        {
            // 0xC0000005 turns negative as a 32-bit int, but %08X reads the same bits as unsigned
            // and still gives C0000005.
            FormatSignalSafe(ours, sizeof(ours), test.format, static_cast<int>(test.number));
            std::snprintf(theirs, sizeof(theirs), test.format, static_cast<int>(test.number));
        }
        EXPECT_STREQ(ours, theirs) << test.format;
    }
    FormatSignalSafe(ours, sizeof(ours), "%s (%s) %c %%", "name", "address", 'x');
    EXPECT_STREQ(ours, "name (address) x %");
}

TEST(SignalSafeFormatTest, CutsAtTheBufferAndAcceptsTheWindowsLengthModifier)
{
    char small[6];
    // The result counts the characters stored without the terminator: six bytes hold "overf" and
    // its NUL, hence 5.
    EXPECT_EQ(FormatSignalSafe(small, sizeof(small), "%s", "overflowing"), 5u);
    EXPECT_STREQ(small, "overf");
    char buffer[64];
    // The Windows spelling, which the compiler's format check does not know.
    const char* windowsFormat = "%I64d bytes";
    FormatSignalSafe(buffer, sizeof(buffer), windowsFormat, static_cast<long long>(21301223424));
    EXPECT_STREQ(buffer, "21301223424 bytes");
}

} // namespace
} // namespace Corvanth
