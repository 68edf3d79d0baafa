/*
 * Runs small programs, grouped in tables by language area, and checks what they print and how they
 * fail. ReferencePrograms takes one row at a time, runs it from source in one VM and then through
 * a closure stream in another, and expects the same result, output and error from both. Programs
 * meant to fail belong in the tables too, with their exact message. The last test registers a
 * native function by hand to check how the VM enforces its parameter count and types.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

// A null error means the program must succeed. When an error is given, output still holds what was
// printed before the failure, so a failing row can also check the side effects that came first.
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
    // A row that expects an error goes on after a mismatch, while one that expects success stops,
    // since its output would mean little after a failure.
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
    // Run must leave the stack at its starting height after a failure as well as after a success.
    EXPECT_EQ(sq_gettop(fixture.Vm()), top);

    // The same program read back from a closure stream behaves the same.
    ScriptFixture streamed;
    // Compared with ran rather than with the row, so this checks that the two ways agree.
    EXPECT_EQ(streamed.RunStreamed(program.program), ran) << program.program;
    EXPECT_EQ(streamed.Output(), fixture.Output()) << program.program;
    if (!ran)
    {
        // The error cannot be null here: a program that failed without an expected error has
        // already left the test through ASSERT_TRUE.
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
// Each row becomes a test of its own. Named parameters are not counted by vargc: f(1, 2, 3, 4)
// with a and b named gives 1 + 2 + 2 = 5. Indices start at 0, so f(1) has only vargv[0] and
// reading vargv[1] fails. The foreach row adds 5 + 6 = 11, showing that the loop's own locals do
// not disturb the extra arguments.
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
    {"seterrorhandler(function(e) { local at = getstackinfos(2); print(at.func + \":\" + at.line + \" \" + at.locals.n); });"
     "function boom(n) {\n  throw \"x\" + n;\n}\nboom(7);",
     "boom:2 7", "x7"},
    {"function f(a) {} f.call(this, 1, 2);", "", "wrong number of parameters"},
    {"function f() {} f.acall([]);", "", "the array must hold at least this"},
    {"function f() { throw \"x\"; } seterrorhandler(function(e) { throw \"in handler\"; }); f();", "", "x"},
};
// The first row adds 3 + 12 + 103 + 1004 = 1122, one term for each way of calling with a given
// this. A bound environment wins over the one passed to call, hence "tt" before "root". The error
// handler runs only for errors nobody catches, and pcall does not trigger it either. In the
// handler, stack level 2 is the function that threw. If the handler itself throws, the original
// error "x" remains the last error.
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
    {"function hi() { return \"hi\"; } local t = {f = hi.weakref()}; t.g <- function() { return \"g\"; }.weakref();"
     "weakHi <- hi.weakref(); print(t.f() + weakHi() + t.g);",
     "hihinull"},
    {"local t = {f = function() {}.weakref()}; t.f();", "", "attempt to call 'null'"},
};
// Reading a slot follows a weak reference, so t.arr has type array until the array dies and then
// reads as null. Numbers and bools return themselves from weakref(), while strings give a real
// reference. Asking the same table twice gives an equal reference. A function literal held only
// weakly dies at once, so t.g is null and calling t.f in the last row fails, whereas hi stays
// callable because the root table still holds it.
INSTANTIATE_TEST_SUITE_P(WeakReferences, ReferencePrograms, testing::ValuesIn(kWeakReferences));

// Generators: yield and resume, foreach over a generator, getstatus.
const Program kGenerators[] = {
    {"function count(n) { for (local i = 1; i <= n; i++) yield i; return \"end\"; } local g = count(2);"
     "print(typeof g + \" \" + g.getstatus() + \" \" + resume g + resume g + resume g + \" \" + g.getstatus());",
     "generator suspended 12end dead"},
    {"function gen() { local x = 10; yield x; x += 5; yield; yield x; } local s = \"\"; foreach (i, v in gen()) s += i + \"=\" + v + \" \";"
     "print(s);",
     "0=10 1=null 2=15 "},
    {"function fib() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t; } }"
     "local f = fib(); local s = \"\"; for (local i = 0; i < 10; i++) s += resume f + \",\"; print(s);",
     "0,1,1,2,3,5,8,13,21,34,"},
    {"function g(a, ...) { yield a; for (local i = 0; i < vargc; i++) yield vargv[i]; } foreach (v in g(1, 2, 3)) print(v);",
     "123"},
    {"function g() { try { yield 1; throw \"inside\"; } catch (e) { yield e; } } local x = g(); print(resume x + resume x);",
     "1inside"},
    {"function g() { yield 1; throw \"boom\"; } local x = g(); resume x; try { resume x; } catch (e) { print(e + \" \" + x.getstatus()); }",
     "boom dead"},
    {"class C { n = 3; function each() { for (local i = 0; i < n; i++) yield i * n; } } foreach (v in C().each()) print(v);",
     "036"},
    {"function pairs(t) { foreach (k, v in t) switch (v) { case 0: break; default: yield k + v; } }"
     "function both() { foreach (a in pairs([0, 5])) foreach (b in pairs([7])) yield a * 10 + b; } foreach (x in both()) print(x);",
     "67"},
    {"function g() { for (local i = 0; i < 3; i++) yield i; } local t = newthread(function(gen) { local s = 0;"
     "foreach (v in gen) s += suspend(v); return s; }); local r = [t.call(g())]; while (t.getstatus() == \"suspended\")"
     "r.append(t.wakeup(r.top() + 10)); print(r[0] + \",\" + r[1] + \",\" + r[2] + \",\" + r[3]);",
     "0,1,2,33"},
    {"local f = function(...) { return n + vargc; }.bindenv({n = 10}); print(f(1, 2) + \" \" + f.acall([this, 1]));", "12 11"},
    {"function deep(n) { return n == 0 ? suspend(0) : deep(n - 1) + 1; } local t = newthread(deep); t.call(3000); print(t.wakeup(1));",
     "3001"},
    {"g <- null; function self() { yield resume ::g; } g = self(); resume g;", "", "cannot resume a running generator"},
    {"function g() { yield 1; } local x = g(); resume x; resume x; resume x;", "", "cannot resume a dead generator"},
    {"resume 5;", "", "cannot resume a 'integer'"},
};
// A return value reaches the caller through the last resume, as in "12end". In the nested row,
// pairs([0, 5]) skips 0 and yields 1 + 5 = 6, pairs([7]) yields 0 + 7 = 7, and 6 * 10 + 7 is 67.
// In the thread row the wakeup values 10, 11 and 12 become the results of suspend and sum to 33.
// The 3000 nested calls must survive a suspension: waking with 1 returns 3001.
INSTANTIATE_TEST_SUITE_P(Generators, ReferencePrograms, testing::ValuesIn(kGenerators));

// Threads: newthread, call, suspend, wakeup and getstatus.
const Program kThreads[] = {
    {"local t = newthread(function(a) { local b = suspend(a * 2); local c = suspend(b + 1); return a + b + c; });"
     "print(typeof t + \" \" + t.getstatus() + \" \"); print(t.call(5) + \" \" + t.getstatus() + \" \");"
     "print(t.wakeup(10) + \" \"); print(t.wakeup(100) + \" \" + t.getstatus());",
     "thread idle 10 suspended 11 115 idle"},
    {"function deep(n) { if (n == 0) return suspend(\"bottom\"); return deep(n - 1) + 1; }"
     "local t = newthread(deep); print(t.call(3)); print(\" \" + t.wakeup(10));",
     "bottom 13"},
    {"t <- null; t = newthread(function() { print(::t.getstatus() + \" \"); suspend(); print(\"again \"); });"
     "t.call(); t.wakeup(); print(t.getstatus() + \" \" + t.call());",
     "running again running idle null"},
    {"local t = newthread(function() { try { suspend(1); throw \"late\"; } catch (e) { return e; } }); print(t.call() + t.wakeup());",
     "1late"},
    {"suspend(1);", "", "cannot suspend outside a thread"},
    {"local t = newthread(function() { [1, 2].sort(function(a, b) { suspend(); return 0; }); }); t.call();", "",
     "cannot suspend through native calls"},
    {"local t = newthread(function() { suspend(); }); t.wakeup(1);", "", "the thread is not suspended"},
    {"local t = newthread(function() { suspend(); }); t.call(); t.call();", "", "the thread is not idle"},
    {"local t = newthread(function() { throw \"in thread\"; }); try { t.call(); } catch (e) { print(e + \" \" + t.getstatus()); }",
     "in thread idle"},
};
// The value given to suspend is returned by call or wakeup, and the value given to wakeup becomes
// the result of suspend. In the first row a = 5, b = 10 and c = 100, so the thread returns 115 and
// is idle again, ready for another call. A thread that throws also ends up idle, and its error
// surfaces in the caller. Suspending inside a sort comparison fails because the native sort lies
// between the comparison and the thread.
INSTANTIATE_TEST_SUITE_P(Threads, ReferencePrograms, testing::ValuesIn(kThreads));

// The base library beyond the core: collectgarbage, getstackinfos, debug hooks, clear, ...
const Program kBaseLibrary[] = {
    {"local a = {}; local b = {x = a}; a.y <- b; local w = a.weakref(); a = null; b = null;"
     "print(typeof w.ref() + \" \"); print(collectgarbage() + \" \" + w.ref() + \" \" + collectgarbage());",
     "table 2 null 0"},
    {"local kept = {}; kept.self <- kept; local w = kept.weakref(); collectgarbage(); print(w.ref() == kept);", "true"},
    {"function g() { local t = {}; t.me <- t; yield t; } local x = g(); local t = resume x; local w = t.weakref(); t = null;"
     "collectgarbage(); print(typeof w.ref()); x = null; collectgarbage(); print(\" \" + w.ref());",
     "table null"},
    {"function f(a) { local b = a * 2; local i = getstackinfos(1); local c = getstackinfos(2);\n"
     "  print(i.func + \" \" + i.src + \" \" + i.line + \" \" + i.locals.a + \" \" + i.locals.b + \" \" + (\"c\" in i.locals) +"
     "\" \" + c.func + \" \" + c.line + \" \" + getstackinfos(0).src + \" \" + getstackinfos(3)); }\nf(4);",
     "f test 1 4 8 false main 3 NATIVE null"},
    {"local events = []; enabledebuginfo(true);"
     "local f = compilestring(\"function g(x) {\\n  return x + 1;\\n}\\ng(1);\", \"hooked\"); enabledebuginfo(false);"
     "setdebughook(function(type, src, line, name) : (events) { events.append(type + line + name); }); f(); setdebughook(null); f();"
     "local s = \"\"; foreach (e in events) s += e + \" \"; print(s);",
     "c1main l1main l4main c1g l2g r2g r4main "},
    {"local t = {a = 1, b = 2}; local a = [1, 2]; a.extend([3, 4]); print(a.len() + \" \" + a[3] + \" \");"
     "print(t.clear().len() + \" \" + a.clear().len());",
     "4 4 0 0"},
    {"local old = setroottable({print = print, n = 5}); print(n + \" \" + (\"array\" in getroottable()));"
     "setroottable(old); print(\" \" + (\"array\" in getroottable()));",
     "5 false true"},
    {"class A </ name = \"a\", level = 3 /> { </ doc = \"x\" /> x = 1; </ flag /> function f() {} g = 2; }"
     "local c = A.getattributes(null); print(c.name + c.level + \" \" + A.getattributes(\"x\").doc + \" \" +"
     "(\"flag\" in A.getattributes(\"f\")) + \" \" + A.getattributes(\"g\"));"
     "print(\" \" + A.setattributes(\"g\", {k = 1}) + \" \" + A.getattributes(\"g\").k + \" \" + (1 </* c */ 2));",
     "a3 x true null null 1 true"},
    {"class A { x = 1; } A.getattributes(\"y\");", "", "the index 'y' does not exist"},
    {"class A { x = 1; function f() {} } local a = A(); print(A.rawin(\"x\") + \" \" + a.rawin(\"f\") + \" \" + a.rawin(\"len\"));",
     "true true false"},
};
INSTANTIATE_TEST_SUITE_P(BaseLibrary, ReferencePrograms, testing::ValuesIn(kBaseLibrary));

// A native closure registered with a negative parameter count takes at least that many.
SQInteger NativeSum(HSQUIRRELVM v)
{
    SQInteger sum = 0;
    // Index 1 holds this, so the script's arguments start at 2. For sum(1, 2, 3, 4) the top is 5
    // and the loop adds indices 2 to 5.
    for (SQInteger i = 2; i <= sq_gettop(v); ++i)
    {
        SQInteger value = 0;
        sq_getinteger(v, i, &value);
        sum += value;
    }
    sq_pushinteger(v, sum);
    // Returning 1 tells the VM that the value on top of the stack is the result; 0 would mean no
    // result.
    return 1;
}

TEST(NativeVariableArguments, TakeAtLeastTheirMinimum)
{
    ScriptFixture fixture;
    HSQUIRRELVM v = fixture.Vm();
    sq_pushroottable(v);
    sq_pushstring(v, u"sum", -1);
    sq_newclosure(v, NativeSum, 0);
    // The count includes this, so -2 means this and at least one argument. In the mask the dot
    // accepts a this of any type and i demands an integer. The check applies to the closure on top
    // of the stack, so it must be set before sq_newslot takes the closure away.
    ASSERT_EQ(sq_setparamscheck(v, -2, u".i"), SQ_OK);
    // The stack is root table, name, closure, so the table is at -3. The call pops the name and
    // the closure, leaving only the root table for the next pop.
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(fixture.Run("print(sum(1) + \" \" + sum(1, 2, 3, 4));")) << fixture.LastError();
    EXPECT_EQ(fixture.Output(), "1 10");
    EXPECT_FALSE(fixture.Run("sum();"));
    EXPECT_EQ(fixture.LastError(), "wrong number of parameters");
    EXPECT_FALSE(fixture.Run("sum(\"x\");"));
    // The message counts this as parameter 0, so the first script argument is parameter 1.
    EXPECT_EQ(fixture.LastError(), "parameter 1 has an invalid type 'string'");
}

} // namespace
} // namespace Corvanth::Script::Testing
