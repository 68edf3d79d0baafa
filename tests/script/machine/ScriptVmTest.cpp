/*
 * These tests drive a script VM from its creation through compiling, saving and loading closures,
 * and then exercise the guards that watch its stack level. Source text enters as a buffer or as a
 * byte stream, and a successful compile leaves one closure on the stack, which the test calls with
 * the root table as its this. The effect is then read back from a root table slot. Compile
 * failures arrive through an event as well as a negative result. Stack levels are compared
 * throughout, because a leftover value would shift the negative indices used by later calls.
 */
#include "script/machine/ScriptVm.h"

#include "script/ScriptBindingTestSupport.h"
#include "core/Exceptions.h"
#include "script/machine/ScriptError.h"
#include "script/machine/ScriptStackGuards.h"
#include "support/ExpectThrowText.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace Corvanth::Script::Testing
{
namespace
{

using Corvanth::Testing::ExpectThrowText;

// Records every compile error the VM reports.
class CompileErrorRecorder : public virtual GCObject
{
public:
    void OnCompileError(ScriptVm* sender, ScriptCompileErrorEventArgs& arguments)
    {
        senders.push_back(sender);
        sources.push_back(arguments.GetSourceName());
        messages.push_back(arguments.GetMessage());
    }

    // The three lists grow together, so one index describes one event in all of them.
    std::vector<ScriptVm*> senders;
    std::vector<std::u16string> sources;
    std::vector<std::u16string> messages;
};

class ScriptVmTest : public Corvanth::Testing::CollectingTest
{
};

TEST_F(ScriptVmTest, StackSizeAboveTheIntegerMaximumIsRefused)
{
    // 2147483648 is 2 to the power 31, one more than a signed 32-bit integer can hold.
    ExpectThrowText<std::invalid_argument>([] { ScriptVm::Create(2147483648u); },
                                           "stackSize: Cannot be larger than the max value of an integer.");
    // The largest size passes the check; whether the stack can then be had is the system's matter.
    try
    {
        EXPECT_NE(ScriptVm::Create(2147483647u)->GetHandle(), nullptr);
    }
    catch (const NullPointerException&)
    {
    }
}

TEST_F(ScriptVmTest, SyntaxErrorRaisesCompileErrorOnceWithTheSourceName)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    auto* recorder = GC::New<CompileErrorRecorder>();
    vm->CompileError.Subscribe<&CompileErrorRecorder::OnCompileError>(recorder);
    // Taken before compiling, so a failed compile can be shown to leave nothing and a good one
    // exactly one closure.
    const SQInteger top = sq_gettop(vm->GetHandle());

    EXPECT_LT(vm->CompileBuffer(u"Scripts/broken", u"local x = ;"), 0);
    ASSERT_EQ(recorder->senders.size(), 1u);
    EXPECT_EQ(recorder->senders[0], vm);
    EXPECT_EQ(recorder->sources[0], u"Scripts/broken");
    // Only the text up to the line number is compared, so the test does not depend on the column
    // or the compiler's wording.
    EXPECT_TRUE(recorder->messages[0].starts_with(u"Scripts/broken(1,")) << ToUtf8(recorder->messages[0]);
    EXPECT_EQ(sq_gettop(vm->GetHandle()), top);

    EXPECT_GE(vm->CompileBuffer(u"Scripts/fine", u"local x = 1;"), 0);
    EXPECT_EQ(sq_gettop(vm->GetHandle()), top + 1);
    EXPECT_EQ(recorder->senders.size(), 1u);
}

TEST_F(ScriptVmTest, CompileErrorMessageReadsNegativeNumbersAsUnsigned)
{
    const struct
    {
        // The constructor takes the column before the line, while the message prints the line
        // first. A line of -1 reads as 4294967295, which is 2 to the power 32 minus 1.
        std::int32_t line;
        std::int32_t column;
        const char16_t* message;
    } cases[] = {
        {3, 7, u"a.nut(3,7): bad"},
        {-1, 0, u"a.nut(4294967295,0): bad"},
        {12, -2, u"a.nut(12,4294967294): bad"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(ScriptCompileErrorEventArgs(u"bad", u"a.nut", item.column, item.line).GetMessage(), item.message);
}

TEST_F(ScriptVmTest, StreamTextIsReadAsLittleEndianUnitsUpToAnOddLastByte)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    HSQUIRRELVM v = vm->GetHandle();
    // Read big-endian, every unit would be a letter outside ASCII; the stray last byte would be a
    // "+" that fails the compile.
    std::string bytes;
    // The low byte goes first, so "r" (0x0072) becomes 72 00. Eight units give 16 bytes, and the
    // extra one makes 17.
    for (char16_t unit : std::u16string(u"r <- 42;"))
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    bytes += '+';
    std::istringstream stream(bytes);
    ASSERT_GE(vm->CompileStream(u"stream", stream), 0);
    sq_pushroottable(v);
    // The count of 1 is the root table passed as this. The call removes it but leaves the closure,
    // hence the pop that follows.
    ASSERT_GE(sq_call(v, 1, SQFalse, SQTrue), 0);
    sq_pop(v, 1);
    EXPECT_EQ(ScriptBindingTest::RootInteger(v, u"r"), 42);
}

TEST_F(ScriptVmTest, ClosureWrittenToAStreamRunsAfterReadingItBack)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    HSQUIRRELVM v = vm->GetHandle();
    ASSERT_GE(vm->CompileBuffer(u"saved", u"r <- 6 * 7;"), 0);
    std::stringstream stream;
    ASSERT_GE(WriteClosureToStream(v, stream), 0);
    // The original closure is dropped without being called, so r can only come from the copy read
    // back.
    sq_pop(v, 1);
    ASSERT_GE(ReadClosureFromStream(v, stream), 0);
    sq_pushroottable(v);
    ASSERT_GE(sq_call(v, 1, SQFalse, SQTrue), 0);
    sq_pop(v, 1);
    EXPECT_EQ(ScriptBindingTest::RootInteger(v, u"r"), 42);

    // A stream that fails takes nothing, and a short read is reported as such.
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    ASSERT_GE(vm->CompileBuffer(u"saved", u"r <- 1;"), 0);
    EXPECT_LT(WriteClosureToStream(v, broken), 0);
    // The text of the stream is still complete after the earlier read, so its first five bytes can
    // serve as a cut-off closure.
    std::istringstream truncated(stream.str().substr(0, 5));
    EXPECT_LT(ReadClosureFromStream(v, truncated), 0);
}

TEST_F(ScriptVmTest, CollectionStateIsOnlyValidInsideACollection)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    ExpectThrowText<std::runtime_error>([vm] { vm->GetGcState(); }, "The Squirrel GC state is invalid at this time.");
    Corvanth::Testing::CollectWithRoots(vm);
    ExpectThrowText<std::runtime_error>([vm] { vm->GetGcState(); }, "The Squirrel GC state is invalid at this time.");
}

TEST_F(ScriptVmTest, StackCheckThrowsOnAnUnexpectedChangeOnlyWhenAsked)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    HSQUIRRELVM v = vm->GetHandle();
    {
        // The guard expects one value more than at its construction. The first null meets that,
        // and the second makes the change 2.
        ScriptStackCheck check(v, 1);
        sq_pushnull(v);
        EXPECT_NO_THROW(check.Check());
        sq_pushnull(v);
        ExpectThrowText<std::runtime_error>([&check] { check.Check(); }, "Unexpected Squirrel stack level change.");
        // Leaving this scope with the wrong level must not throw: the two-argument guard never checks on exit.
    }
    sq_settop(v, 0);
    // The exception comes from the guard's destructor at the closing brace, so that destructor has
    // to be allowed to throw; otherwise the program would terminate.
    EXPECT_THROW(
        {
            ScriptStackCheck check(v, 0, true);
            sq_pushnull(v);
        },
        std::runtime_error);
    EXPECT_THROW(ScriptStackCheck(nullptr, 0), NullPointerException);
    EXPECT_THROW(ScriptStackRestore(nullptr), NullPointerException);
}

TEST_F(ScriptVmTest, StackRestoreSetsTheLevelBackAlsoWhenLeftByAnException)
{
    ScriptVm* vm = ScriptVm::Create(1024);
    HSQUIRRELVM v = vm->GetHandle();
    sq_pushinteger(v, 1);
    try
    {
        // Unwinding destroys the guard before the handler runs, so both nulls are gone by then and
        // the integer pushed earlier remains.
        ScriptStackRestore restore(v);
        sq_pushnull(v);
        sq_pushnull(v);
        throw ScriptError("left early");
    }
    catch (const ScriptError& error)
    {
        EXPECT_STREQ(error.what(), "left early");
    }
    EXPECT_EQ(sq_gettop(v), 1);
    {
        // Below the level with an offset: padded with nulls up to it.
        ScriptStackRestore restore(v, 1);
        // The target is level 1 plus offset 1, so 2. The pop empties the stack, and both slots are
        // then filled with nulls, the old integer being lost.
        sq_pop(v, 1);
    }
    ASSERT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(sq_gettype(v, 1), OT_NULL);
    EXPECT_EQ(sq_gettype(v, 2), OT_NULL);
}

} // namespace
} // namespace Corvanth::Script::Testing
