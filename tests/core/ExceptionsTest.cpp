/*
 * Checks throwing helpers and exception classes by what a caller can observe: the text, the
 * standard base class and the last error message. The texts and the buffer range rules run from
 * tables, with a scoped trace that names the failing case. The last error message outlives a
 * single case, so the loop overwrites it before each one.
 */
#include "core/Exceptions.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Corvanth;

namespace
{

struct ThrowCase
{
    const char* name;
    std::function<void()> thrower;
    const char* text;
    // False where the thrower must leave the last error message as it found it.
    bool recordsLastError;
};

TEST(ExceptionsTest, ThrowersProduceTheirTextsAndOnlyEngineExceptionsRecordThem)
{
    const ThrowCase cases[] = {
        {"null", [] { ThrowNullPointerException("stream"); }, "stream: Must not be null.", true},
        {"range", [] { ThrowArgumentOutOfRangeException("index"); }, "index: Value out of range.", true},
        {"requirement", [] { ThrowRequirementNotMet(); }, "Requirement not met.", true},
        {"delay", [] { ThrowNegativeDelay(); }, "delay: Must be non-negative.", false},
        {"registered", [] { ThrowEventHandlerAlreadyRegistered(); }, "eventHandler: Already registered.",
         false},
        {"unregistered", [] { ThrowEventHandlerNotRegistered(); }, "eventHandler: Not registered.", false},
        {"invoke", [] { ThrowCannotInvokeEventHandler(); }, "Can't invoke this event handler!", true},
        {"file", [] { throw FileNotFoundException("Gui/VFS.xml"); }, "File 'Gui/VFS.xml' was not found.",
         true},
        {"command", [] { throw CommandNotSupportedException("Fly"); }, "Command not supported: Fly", true},
        {"notsupported", [] { throw NotSupportedException(); }, "Not supported.", true},
        {"return", [] { throw ScriptReturnException(); }, "Uncaught Return statement.", true},
    };
    for (const ThrowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Constructing a RuntimeException is enough to set the last error message, without a
        // throw. This replaces what the case before left, so after the delay case, for example,
        // the message must still read marker.
        RuntimeException marker("marker");
        try
        {
            c.thrower();
            // FAIL returns from the test function, so the cases after this one are not run.
            FAIL() << "did not throw";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(GetLastErrorMessage(), c.recordsLastError ? c.text : "marker");
    }
}

TEST(ExceptionsTest, EngineExceptionsKeepTheirStandardBases)
{
    // EXPECT_THROW accepts derived types, so these lines check a base class and not the exact
    // class.
    EXPECT_THROW(ThrowNullPointerException("x"), std::invalid_argument);
    EXPECT_THROW(ThrowArgumentOutOfRangeException("x"), std::out_of_range);
    EXPECT_THROW(throw FileNotFoundException("a"), FileException);
    EXPECT_THROW(throw FileNotFoundException("a"), RuntimeException);
    EXPECT_THROW(throw ScriptReturnException(), ScriptException);
    EXPECT_THROW(throw InvalidOperationException("a"), std::logic_error);
}

struct RangeCase
{
    // Signed, so that a case can ask for a negative offset.
    std::int64_t offset;
    std::size_t count;
    const char* text; // nullptr: passes
};

TEST(ExceptionsTest, CheckBufferRangeTestsInOrder)
{
    int buffer[4] = {};
    // An offset of -1 with a count of 5 breaks two rules, and its text shows that the count is
    // tested first. Offset 3 and count 2 each fit into 4 elements, but 3 + 2 = 5 does not. Offset
    // 4 with count 0 is an empty range at the end and passes.
    const RangeCase cases[] = {
        {-1, 5, "Cannot retrieve more elements than the buffer contains."},
        {-1, 1, "Cannot have a negative offset."},
        {5, 0, "Cannot have an offset past the end of the buffer."},
        {3, 2, "Cannot get data past the end of the buffer."},
        {4, 0, nullptr},
        {0, 4, nullptr},
        {2, 2, nullptr},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.count);
        if (!c.text)
        {
            // For offset 4 the result is the pointer one past the end, which may be formed and
            // compared but not read.
            EXPECT_EQ(CheckBufferRange(c.offset, c.count, buffer, 4), buffer + c.offset);
            continue;
        }
        try
        {
            CheckBufferRange(c.offset, c.count, buffer, 4);
            FAIL() << "passed";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    EXPECT_THROW(CheckBufferRange(-1, 5, buffer, 4), std::length_error);
}

} // namespace
