#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

struct Program
{
    const char* program;
    const char* output;
    // The last error of a program that fails.
    const char* error = nullptr;
};

class ReferencePrograms : public testing::TestWithParam<Program>
{
};

TEST_P(ReferencePrograms, PrintOrFailAsTheLanguageSays)
{
    ScriptFixture fixture;
    const Program& program = GetParam();
    SQInteger top = sq_gettop(fixture.Vm());
    bool ran = fixture.Run(program.program);
    if (program.error)
    {
        EXPECT_FALSE(ran) << program.program;
        EXPECT_EQ(fixture.LastError(), program.error) << program.program;
    }
    else
    {
        ASSERT_TRUE(ran) << program.program << "\n" << fixture.LastError();
    }
    EXPECT_EQ(fixture.Output(), program.output) << program.program;
    EXPECT_EQ(sq_gettop(fixture.Vm()), top);

    // The same program read back from a closure stream behaves the same.
    ScriptFixture streamed;
    EXPECT_EQ(streamed.RunStreamed(program.program), ran) << program.program;
    EXPECT_EQ(streamed.Output(), fixture.Output()) << program.program;
    if (!ran)
    {
        EXPECT_EQ(streamed.LastError(), program.error) << program.program;
    }
}

// Variable arguments: the extra arguments are counted by vargc and read by vargv[i].
const Program kVariableArguments[] = {
    {"function f(...) { local s = \"\" + vargc; for (local i = 0; i < vargc; i++) s += \",\" + vargv[i]; return s; }"
     "print(f() + \" \" + f(1) + \" \" + f(1, \"a\", null));",
     "0 1,1 3,1,a,null"},
    {"function f(a, b, ...) { return a + b + vargc; } print(f(1, 2) + \" \" + f(1, 2, 3, 4));", "3 5"},
    {"local g = function(...) { local t = 0; foreach (i, v in [0, 1]) t += vargv[i]; return t; }; print(g(5, 6, 7));",
     "11"},
    {"class C { function sum(...) { local s = 0; for (local i = 0; i < vargc; i++) s += vargv[i]; return s; } }"
     "print(C().sum(1, 2, 3));",
     "6"},
    {"function f(a, ...) { return a; } f();", "", "wrong number of parameters"},
    {"function f(...) { return vargv[1]; } f(1);", "", "the index '1' does not exist"},
};
INSTANTIATE_TEST_SUITE_P(VariableArguments, ReferencePrograms, testing::ValuesIn(kVariableArguments));

// The closure delegate: call, pcall, acall, pacall and bindenv; the error handler.
const Program kClosureDelegate[] = {
    {"function f(a) { return v + a; } print(f.call({v = 1}, 2) + f.pcall({v = 10}, 2) + f.acall([{v = 100}, 3]) + "
     "f.pacall([{v = 1000}, 4]));",
     "1122"},
    {"local t = {n = \"t\"}; function who() { return n; } local b = who.bindenv(t); n <- \"root\";"
     "print(b() + b.call({n = \"x\"}) + who());",
     "ttroot"},
    {"class C { k = 5; } local get = function() { return k; }.bindenv(C()); print(get() + [get][0]());", "10"},
    {"local p = print.bindenv({}); p(\"native\");", "native"},
    {"seterrorhandler(function(e) { print(\"handler:\" + e); }); function f() { throw \"x\"; }"
     "try { f(); } catch (e) { print(\"caught:\" + e); } f();",
     "caught:xhandler:x", "x"},
    {"seterrorhandler(function(e) { print(\"h\"); }); local f = function() { throw \"p\"; };"
     "try { f.pcall(this); } catch (e) { print(e); } seterrorhandler(null); f();",
     "p", "p"},
    {"function f(a) {} f.call(this, 1, 2);", "", "wrong number of parameters"},
    {"function f() {} f.acall([]);", "", "the array must hold at least this"},
    {"function f() { throw \"x\"; } seterrorhandler(function(e) { throw \"in handler\"; }); f();", "", "x"},
};
INSTANTIATE_TEST_SUITE_P(ClosureDelegate, ReferencePrograms, testing::ValuesIn(kClosureDelegate));

// Weak references: weakref() on every type, ref(), containers read through them.
const Program kWeakReferences[] = {
    {"local t = {}; local w = t.weakref(); print(typeof w + \" \" + typeof w.ref() + \" \" + (w.ref() == t) + \" \" +"
     "(t.weakref() == w));",
     "weakref table true true"},
    {"local a = [1]; local w = a.weakref(); a = null; print(w.ref());", "null"},
    {"local t = {}; local a = [\"first\"]; t.arr <- a.weakref(); print(t.arr[0] + \" \" + typeof t.arr);"
     "a = 123; print(\" \" + typeof t.arr + \" \" + t.rawget(\"arr\"));",
     "first array null null"},
    {"print(1.weakref() + \" \" + 2.5.weakref() + \" \" + true.weakref() + \" \" + typeof \"s\".weakref() + \" \" +"
     "\"s\".weakref().ref());",
     "1 2.5 true weakref s"},
    {"class C { v = 1; } local c = C(); local k = [c.weakref(), C.weakref(), print.weakref(), function() {}.weakref()];"
     "foreach (w in k) print(typeof w + \",\");",
     "instance,class,function,null,"},
    {"class C { o = null; } local c = C(); local t = {x = 4}; c.o = t.weakref(); print(c.o.x); t = null; print(c.o);",
     "4null"},
    {"local w = {}.weakref().weakref(); print(typeof w + typeof w.ref());", "weakrefnull"},
};
INSTANTIATE_TEST_SUITE_P(WeakReferences, ReferencePrograms, testing::ValuesIn(kWeakReferences));

// A native closure registered with a negative parameter count takes at least that many.
SQInteger NativeSum(HSQUIRRELVM v)
{
    SQInteger sum = 0;
    for (SQInteger i = 2; i <= sq_gettop(v); ++i)
    {
        SQInteger value = 0;
        sq_getinteger(v, i, &value);
        sum += value;
    }
    sq_pushinteger(v, sum);
    return 1;
}

TEST(NativeVariableArguments, TakeAtLeastTheirMinimum)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    sq_pushroottable(v);
    sq_pushstring(v, u"sum", -1);
    sq_newclosure(v, NativeSum, 0);
    ASSERT_EQ(sq_setparamscheck(v, -2, u".i"), SQ_OK);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(fixture.Run("print(sum(1) + \" \" + sum(1, 2, 3, 4));")) << fixture.LastError();
    EXPECT_EQ(fixture.Output(), "1 10");
    EXPECT_FALSE(fixture.Run("sum();"));
    EXPECT_EQ(fixture.LastError(), "wrong number of parameters");
    EXPECT_FALSE(fixture.Run("sum(\"x\");"));
    EXPECT_EQ(fixture.LastError(), "parameter 1 has an invalid type 'string'");
}

} // namespace
} // namespace Corvanth::Script::Testing
