/*
 * Runs scripts through the closure stream: Compile turns source into bytes in a writer VM, and
 * RunRead loads those bytes into a VM and calls the closure they hold. The first test compares the
 * streamed result with a direct run. The others feed the reader shortened, foreign and altered
 * bytes, or give the writer something it cannot write. Wherever a read is expected to fail, the
 * stack height is as much a part of the check as the error, since one reader VM serves many
 * attempts.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth::Script::Testing
{
namespace
{

// Prints "ethree 7 6 big". The indices of t.k sum to n = 0 + 1 + 2 = 3, which selects case 3,
// makes f(2) return 3 * 2 = 6 and takes the "big" branch, while A(7).get() gives 7.
const char* const kProgram =
    "class A { x = 1; constructor(v) { x = v; } function get() { return x; } }"
    "local t = {k = [1, 2.5, \"s\"]}; local n = 0;"
    "foreach (i, v in t.k) n += i;"
    "try { throw \"e\"; } catch (e) { print(e); }"
    "switch (n) { case 3: print(\"three\"); break; default: print(\"?\"); }"
    "local f = function(y) : (n) { return n * y; };"
    "print(\" \" + A(7).get() + \" \" + f(2) + \" \" + (n > 2 ? \"big\" : \"small\"));";

// Generators, threads, variable arguments, attributes and debug events in one program.
const char* const kCoroutineProgram =
    "function g(n, ...) { for (local i = 0; i < n; i++) yield i + vargc; } local s = 0; foreach (v in g(3, 1)) s += v;"
    "local t = newthread(function(a) { return a + suspend(a); }); t.call(1);"
    "class C </ k = 1 /> { </ m = 2 /> x = 3; } enabledebuginfo(true);"
    "print(s + \" \" + t.wakeup(2) + \" \" + C.getattributes(\"x\").m);";

// Returns whatever was written even when a step fails, because the fatal ASSERT macros cannot be
// used in a function that returns a value. The closure stays on the stack after the write, so the
// final pop restores the height.
Bytes Compile(ScriptFixture& fixture, const char* program)
{
    std::u16string text = FromUtf8(program);
    Bytes bytes;
    EXPECT_EQ(sq_compilebuffer(fixture.Vm(), text.data(), static_cast<SQInteger>(text.size()), u"stream", SQTrue), SQ_OK);
    EXPECT_EQ(sq_writeclosure(fixture.Vm(), WriteBytes, &bytes), SQ_OK);
    sq_pop(fixture.Vm(), 1);
    return bytes;
}

// Rewinds first, so the same buffer can be read again. The early return pops nothing because a
// refused read leaves nothing on the stack. After sq_call the one remaining slot is the closure,
// whether the call succeeded or not.
bool RunRead(ScriptFixture& fixture, Bytes& bytes)
{
    bytes.position = 0;
    if (sq_readclosure(fixture.Vm(), ReadBytes, &bytes) < 0)
        return false;
    sq_pushroottable(fixture.Vm());
    bool ok = sq_call(fixture.Vm(), 1, SQFalse, SQTrue) >= 0;
    sq_pop(fixture.Vm(), 1);
    return ok;
}

TEST(ClosureStreams, RunWithTheSameOutputAfterAWriteAndARead)
{
    ScriptFixture direct;
    ASSERT_TRUE(direct.Run(kProgram)) << direct.LastError();
    ScriptFixture writer;
    Bytes bytes = Compile(writer, kProgram);
    // A separate VM ensures that nothing but the bytes carries over from the writer.
    ScriptFixture reader;
    ASSERT_TRUE(RunRead(reader, bytes)) << reader.LastError();
    EXPECT_EQ(reader.Output(), direct.Output());
    EXPECT_EQ(direct.Output(), "ethree 7 6 big");

    ScriptFixture coroutines;
    ASSERT_TRUE(coroutines.RunStreamed(kCoroutineProgram)) << coroutines.LastError();
    // With one extra argument vargc is 1, so g yields 1, 2 and 3, which sum to 6. The thread keeps
    // a = 1 and wakes with 2, giving 3, and the attribute m is 2.
    EXPECT_EQ(coroutines.Output(), "6 3 2");
}

TEST(ClosureStreams, RefuseTruncatedStreams)
{
    ScriptFixture writer;
    Bytes bytes = Compile(writer, kProgram);
    ScriptFixture reader;
    // Below 16 the step is 1, so each short prefix is tried; later steps grow with the length, for
    // example from 160 to 171. The full length is excluded because that stream is complete.
    for (std::size_t length = 0; length < bytes.data.size(); length += 1 + length / 16)
    {
        Bytes cut{{bytes.data.begin(), bytes.data.begin() + static_cast<std::ptrdiff_t>(length)}};
        SQInteger top = sq_gettop(reader.Vm());
        EXPECT_EQ(sq_readclosure(reader.Vm(), ReadBytes, &cut), SQ_ERROR) << length;
        EXPECT_EQ(sq_gettop(reader.Vm()), top);
        EXPECT_EQ(reader.LastError(), "invalid closure stream");
    }
}

TEST(ClosureStreams, RefuseForeignAndCorruptStreams)
{
    ScriptFixture reader;
    Bytes foreign{{'R', 'I', 'Q', 'S', 1, 0, 0, 0}};
    EXPECT_EQ(sq_readclosure(reader.Vm(), ReadBytes, &foreign), SQ_ERROR);
    EXPECT_EQ(reader.LastError(), "invalid closure stream");

    for (const char* program : {kProgram, kCoroutineProgram})
    {
        ScriptFixture writer;
        Bytes bytes = Compile(writer, program);
        // Flipping any single byte either is refused or still gives a program that runs or
        // fails cleanly: the reader checks every index, jump and stack depth.
        ScriptFixture target;
        for (std::size_t at = 0; at < bytes.data.size(); ++at)
        {
            Bytes changed = bytes;
            // XOR with a nonzero mask changes the byte whatever its value was, so no round reads
            // the original stream.
            changed.data[at] ^= 0x5A;
            // Set again before each run, since an altered jump can form an endless loop.
            SetVmStepLimit(target.Vm(), 100000);
            // The result is ignored because a refusal, a script error and a normal finish are all
            // acceptable here; only the stack height is checked.
            RunRead(target, changed);
            EXPECT_EQ(sq_gettop(target.Vm()), 0);
        }
    }
}

TEST(ClosureStreams, WriteNeedsAClosure)
{
    ScriptFixture fixture;
    Bytes bytes;
    sq_pushinteger(fixture.Vm(), 1);
    EXPECT_EQ(sq_writeclosure(fixture.Vm(), WriteBytes, &bytes), SQ_ERROR);
    // Reports 0 bytes written, which sq_writeclosure must turn into an error instead of carrying
    // on.
    auto failing = [](SQUserPointer, SQUserPointer, SQInteger) -> SQInteger { return 0; };
    sq_compilebuffer(fixture.Vm(), u"print(1);", -1, u"x", SQTrue);
    EXPECT_EQ(sq_writeclosure(fixture.Vm(), failing, nullptr), SQ_ERROR);
}

} // namespace
} // namespace Corvanth::Script::Testing
