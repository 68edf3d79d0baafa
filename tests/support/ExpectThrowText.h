#pragma once
// Checks that an action throws the given exception type with exactly the given text.

#include <gtest/gtest.h>
#include <string>

namespace Corvanth::Testing
{

template <typename Exception, typename F>
void ExpectThrowText(F&& action, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected " << text;
    }
    catch (const Exception& error)
    {
        EXPECT_EQ(error.what(), text);
    }
}

} // namespace Corvanth::Testing
