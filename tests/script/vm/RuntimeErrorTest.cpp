/*
 * Runs small scripts through ScriptFixture and checks how failures reach native code and script
 * handlers. The table-driven suite matches each program's last error text exactly, then runs a
 * second program on the same VM. The single tests cover catching at depth, dropping very long
 * object chains, and a step limit that script try blocks must not swallow. Each program list entry
 * gets its own fixture, so globals, output and errors do not carry over between entries.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

struct RuntimeErrorCase
{
    const char* program;
    // Compared whole, not as a substring, with ScriptFixture::LastError, which turns an integer
    // error into digits: throw 42 is expected as the text 42.
    const char* error;
};

const RuntimeErrorCase kRuntimeErrors[] = {
    {"local t = {}; print(t.nope);", "the index 'nope' does not exist"},
    {"print(undefinedName);", "the index 'undefinedName' does not exist"},
    {"undefinedName = 1;", "the index 'undefinedName' does not exist"},
    {"local a = [1]; print(a[5]);", "the index '5' does not exist"},
    {"local x = 1; x();", "attempt to call 'integer'"},
    {"local t = {} + 1;", "cannot apply '+' to 'table' and 'integer'"},
    {"local t = [] * 2.0;", "cannot apply '*' to 'array' and 'float'"},
    {"print(1 / 0);", "division by zero"},
    {"print(1 % 0);", "division by zero"},
    {"function f(a) {} f();", "wrong number of parameters"},
    {"function f(n) { return f(n + 1); } f(0);", "stack overflow"},
    {"throw 42;", "42"},
    {"function f() { throw \"deep\"; } function g() { f(); } g();", "deep"},
    {"print(sqrt(\"x\"));", "parameter 1 has an invalid type 'string'"},
    {"print(sqrt());", "wrong number of parameters"},
    {"class C {} local c = C(); C.extra <- 1;", "trying to modify a class that has already been instantiated"},
    {"local c = 1 < \"a\";", "comparison between 'integer' and 'string'"},
    {"local t = {}; t[null] <- 1;", "null cannot be used as index"},
    {"foreach (x in 5) print(x);", "cannot iterate integer"},
    {"assert(1 == 2);", "assertion failed"},
    {"local a = {}; local b = {}; a.setdelegate(b); b.setdelegate(a);", "the delegate chain would be circular"},
    {"local s = \"abc\".slice(2, 1);", "slice out of range"},
    {"print(format(\"%d %d\", 1));", "not enough parameters for the given format string"},
};

class RuntimeErrors : public testing::TestWithParam<RuntimeErrorCase>
{
};

TEST_P(RuntimeErrors, SetTheLastErrorAndFail)
{
    ScriptFixture fixture;
    const RuntimeErrorCase& error = GetParam();
    // Run pushes the closure and the root table, so the height taken here proves that both are
    // dropped again when the call fails.
    SQInteger top = sq_gettop(fixture.Vm());
    EXPECT_FALSE(fixture.Run(error.program)) << error.program;
    EXPECT_EQ(fixture.LastError(), error.error) << error.program;
    EXPECT_EQ(sq_gettop(fixture.Vm()), top);
    // The VM stays usable after a failure.
    fixture.ClearOutput();
    EXPECT_TRUE(fixture.Run("print(\"again\");"));
    EXPECT_EQ(fixture.Output(), "again");
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeErrors, testing::ValuesIn(kRuntimeErrors));

TEST(RuntimeErrorsInTry, AreCaughtAtEveryDepth)
{
    ScriptFixture fixture;
    // f(50) throws from f(0), so the error unwinds 51 nested calls before the handler prints it.
    ASSERT_TRUE(fixture.Run(
        "function f(n) { if (n == 0) throw \"bottom\"; return f(n - 1); }"
        "try { f(50); } catch (e) { print(e); }"
        "try { local t = {}; t.x; } catch (e) { print(\"|\" + e); }"
        "function r(n) { return r(n + 1); }"
        "try { r(0); } catch (e) { print(\"|\" + e); }"
        "for (local i = 0; i < 3; ++i) { try { if (i == 1) continue; print(\"|\" + i); } catch (e) {} }"))
        << fixture.LastError();
    // The loop adds only 0 and 2, because at i == 1 the continue leaves the try block before the
    // print.
    EXPECT_EQ(fixture.Output(), "bottom|the index 'x' does not exist|stack overflow|0|2");
}

TEST(LongChains, AreFreedWithoutNestingDestructors)
{
    ScriptFixture fixture;
    // Each link holds the previous one, so clearing the head releases 300000 objects in turn; one
    // nested native call per link could exhaust the stack before "freed" is printed.
    ASSERT_TRUE(fixture.Run("local t = null; for (local i = 0; i < 300000; i++) t = {next = t};"
                            "local a = null; for (local i = 0; i < 300000; i++) a = [a];"
                            "class C { n = null; } local c = null; for (local i = 0; i < 300000; i++) { local d = C(); d.n = c; c = d; }"
                            "t = a = c = null; print(\"freed\");"))
        << fixture.LastError();
    EXPECT_EQ(fixture.Output(), "freed");
}

TEST(StepLimits, EndEndlessLoopsAndRecursion)
{
    // The second and third programs catch errors and carry on looping or recursing, so an ordinary
    // catchable error would not end them.
    const char* programs[] = {
        "while (true) {}",
        "for (;;) { try { while (true) {} } catch (e) {} }",
        "function f() { try { f(); } catch (e) { f(); } } f();",
        "local t = {}; for (local i = 0; ; i++) t[i] <- i;",
    };
    for (const char* program : programs)
    {
        ScriptFixture fixture;
        SetVmStepLimit(fixture.Vm(), 20000);
        EXPECT_FALSE(fixture.Run(program)) << program;
    }
}

} // namespace
} // namespace Corvanth::Script::Testing
