/*
 * Fixes the behaviour of the script language by running short programs and comparing the text they
 * print. Three tables feed the same parameterised test, LanguageSamples: core rules, further
 * features, and cases where the engine takes a faster path that must not change the result. Each
 * row runs in its own ScriptFixture, so globals, delegates and random seeds set by one program
 * cannot reach another. A program reports only through print, so a row that checks several things
 * joins them into one string, and a single wrong value fails the whole row.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

// Holds programs that must succeed; there is no field for an expected error. The output is
// compared exactly, so spaces between values and a trailing space from a loop count.
struct Sample
{
    const char* program;
    const char* output;
};

// The language's rules, each fixed by the output of a small program.
const Sample kSamples[] = {
    {"print(1 + 2 * 3 - 8 / 3);", "5"},
    {"print(7 / 2.0); print(\" \"); print(-7 / 2); print(\" \"); print(-7 % 2);", "3.5 -3 -1"},
    {"print(2147483647 + 1);", "-2147483648"},
    {"print(\"a\" + 1 + 2.5 + null + true);", "a12.5nulltrue"},
    {"local t = {a = 1, b = 2}; t.c <- 3; local s = 0; foreach (k, v in t) s += v; print(t.len() + \":\" + s);", "3:6"},
    {"local a = [3, 1, 2]; a.append(0); a.sort(); foreach (i, v in a) print(i + \"=\" + v + \" \");", "0=0 1=1 2=2 3=3 "},
    {"function mk(n) { return function(x) : (n) { return x * n; }; } print(mk(3)(5));", "15"},
    {"class A { x = 1; constructor(v) { x = v; } function get() { return x; } } class B extends A { function get() "
     "{ return base.get() * 10; } } local b = B(4); print(b.get() + \" \" + (b instanceof A) + \" \" + typeof b);",
     "40 true instance"},
    {"class V { x = 0; constructor(v) { x = v; } function _add(o) { return V(x + o.x); } function _tostring() { "
     "return \"V\" + x; } } print(V(1) + V(2));",
     "V3"},
    {"local t = {}; t.setdelegate({ _get = function(k) { return k + \"!\"; } }); print(t.hi);", "hi!"},
    {"try { throw \"boom\"; } catch (e) { print(\"caught \" + e); }", "caught boom"},
    {"switch (2) { case 1: print(\"a\"); case 2: print(\"b\"); case 3: print(\"c\"); break; default: print(\"d\"); }",
     "bc"},
    {"local i = 0; while (true) { if (++i > 4) break; if (i % 2) continue; print(i); }", "24"},
    {"local x = 5; x += 2; x *= 3; x -= 1; x /= 4; x %= 3; print(x);", "2"},
    {"print((5 & 3) + \" \" + (5 | 3) + \" \" + (5 ^ 3) + \" \" + (1 << 4) + \" \" + (-16 >> 2) + \" \" + (-16 >>> 28));",
     "1 7 6 16 -4 15"},
    {"local s = \"Hello\"; print(s.len() + s.slice(1, 3) + s.find(\"l\") + s.toupper() + \"5\".tointeger() * 2);",
     "5el2HELLO10"},
    {"print(format(\"%d|%5.2f|%s|%x\", 42, 3.14159, \"s\", 255) + strip(\"  hi \") + \"|\" + rstrip(\" a \") + \"|\");",
     "42| 3.14|s|ffhi| a|"},
    {"print(sqrt(16) + \" \" + abs(-3) + \" \" + floor(2.7) + \" \" + typeof 1.0 + typeof print + typeof null);",
     "4 3 2 floatfunctionnull"},
    {"local t = {a = 1}; delete t.a; local a = [1, 2]; local b = clone a; b.append(3); print((\"a\" in t) + \",\" + "
     "a.len() + \",\" + b.len());",
     "false,2,3"},
    {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } print(fib(20));", "6765"},
};

// The tables share this suite, and the first argument of each INSTANTIATE_TEST_SUITE_P keeps their
// test names apart. A new table needs its own such line with an unused prefix, otherwise its rows
// are never run.
class LanguageSamples : public testing::TestWithParam<Sample>
{
};

TEST_P(LanguageSamples, PrintsTheExpectedOutput)
{
    // Created inside the test body, so the VM and its captured output start empty for each row.
    ScriptFixture fixture;
    const Sample& sample = GetParam();
    // Stops at a compile or runtime error and shows the VM's message, because comparing partial
    // output afterwards would only hide the cause.
    ASSERT_TRUE(fixture.Run(sample.program)) << sample.program << "\n" << fixture.LastError();
    EXPECT_EQ(fixture.Output(), sample.output) << sample.program;
}

// Integer division and remainder truncate towards zero: 8 / 3 is 2, so the first row prints 1 + 6
// - 2 = 5, and -7 / 2 is -3 with remainder -1. Integers have 32 bits, so 2147483647 + 1 wraps to
// -2147483648, and -16 >>> 28 shifts in zeros to give 15 where >> keeps the sign. The compound
// assignments go 5, 7, 21, 20, 5 and end at 5 % 3 = 2. B has no constructor, so B(4) uses A's, and
// get returns 4 * 10. A switch case without break falls through, hence "bc".
INSTANTIATE_TEST_SUITE_P(Samples, LanguageSamples, testing::ValuesIn(kSamples));

// The rest of the language the scripts may use, beyond the samples above.
const Sample kFeatures[] = {
    {"print(0x1F + 'a' + 1.5e1 + 1e3);", "1143"},
    {"print(\"t\\tn\\\\q\\\"s\\'z\" + @\"verbatim \"\"quoted\"\" \\n\");", "t\tn\\q\"s'zverbatim \"quoted\" \\n"},
    {"// line\n/* block\n */ # hash\nprint(1);", "1"},
    {"local i = 5; print(i++ + \" \" + i + \" \" + --i + \" \" + i--  + \" \" + i);", "5 6 5 5 4"},
    {"local t = {n = 1}; t.n++; ++t.n; t.n += 2; print(t.n + \" \" + t.n-- + \" \" + t.n);", "5 5 4"},
    {"print((1 < 2) + \" \" + (2 <= 2) + \" \" + (3 > 4) + \" \" + (4 >= 5) + \" \" + (1 == 1.0) + \" \" + (\"a\" != \"b\"));",
     "true true false false true true"},
    {"print(!0 + \" \" + ~5 + \" \" + -(-3) + \" \" + (null || \"x\") + \" \" + (0 && 1) + \" \" + (2 || 0));",
     "true -6 3 x 0 2"},
    {"print(1 ? \"y\" : \"n\"); print(0 ? \"y\" : null ? \"n\" : \"z\");", "yz"},
    {"g <- 1; function f() { g = g + 1; return ::g; } print(f() + \" \" + ::g);", "2 2"},
    {"local s = 0; for (local i = 0; i < 10; i += 1) { if (i == 7) break; s += i; } print(s);", "21"},
    {"local i = 0; do { i++; } while (i < 3); print(i);", "3"},
    {"local n = 0; do { n++; if (n < 5) continue; break; } while (true); print(n);", "5"},
    {"foreach (i, c in \"ab\") print(i + \":\" + c + \" \"); foreach (v in [7, 8]) print(v);", "0:97 1:98 78"},
    {"switch (\"b\") { case \"a\": print(1); break; default: print(\"d\"); }", "d"},
    {"local r = \"\"; for (local i = 0; i < 3; i++) { switch (i) { case 1: continue; default: r += i; } } print(r);", "02"},
    {"local t = {a = 1, [2] = \"two\", function f() { return a; }}; print(t.f() + t[2] + (2 in t) + (\"z\" in t));",
     "1twotruefalse"},
    {"local t = {x = 1}; local c = clone t; c.x = 2; print(t.x + \" \" + c.x + \" \" + typeof c);", "1 2 table"},
    {"local t = {a = 1}; print(delete t.a); print(t.len());", "10"},
    {"class A { static count = 3; v = null; constructor() { v = []; } } local a = A(); local b = A(); a.v.append(1); "
     "print(A.count + \" \" + a.v.len() + \" \" + b.v.len());",
     "3 1 0"},
    {"class A { x = 1; constructor(v) { x = v; } } class B extends A { y = 2; } local b = B(5); print(b.x + b.y);", "7"},
    {"class A { function who() { return \"A\"; } } class B extends A { function who() { return \"B\" + base.who(); } } "
     "class C extends B { function who() { return \"C\" + base.who(); } } print(C().who());",
     "CBA"},
    {"class P { v = 0; constructor(x) { v = x; } function _cmp(o) { return v - o.v; } function _sub(o) { return v - o.v; } "
     "function _mul(o) { return v * o; } function _div(o) { return v / o; } } local a = P(3); local b = P(5); "
     "print((a < b) + \" \" + (a > b) + \" \" + (b - a) + \" \" + (a * 4) + \" \" + (b / 2));",
     "true false 2 12 2"},
    {"class G { function _get(k) { return \"got \" + k; } function _set(k, v) { print(k + \"=\" + v + \" \"); } "
     "function _call(self, a) { return a * 2; } } local g = G(); g.any = 4; print(g.thing + \" \" + g(21));",
     "any=4 got thing 42"},
    {"class K {} local k = K(); print((k instanceof K) + \" \" + typeof K + \" \" + (k.getclass() == K));", "true class true"},
    {"local t = {}; local d = {_set = function(k, v) { print(\"set \" + k); }}; t.setdelegate(d); t.q = 1; print(t.len());",
     "set q0"},
    {"local a = [5, 3, 9, 1]; a.sort(function(x, y) { return y - x; }); print(a[0] + \",\" + a[3]);", "9,1"},
    {"local a = [1, 2, 3]; a.push(4); a.insert(0, 0); print(a.pop() + \" \" + a.top() + \" \" + a.remove(0) + \" \" + a.len());",
     "4 3 0 3"},
    {"local a = [1, 2, 3, 4]; a.reverse(); local s = a.slice(1, -1); a.resize(6, 9); print(s[0] + \" \" + s.len() + \" \" + a[5]);",
     "3 2 9"},
    {"local a = array(3, 7); print(a.len() + \" \" + a[2] + \" \" + type(a) + \" \" + (typeof getroottable()));",
     "3 7 array table"},
    {"local f = compilestring(\"return 6 * 7;\"); print(f());", "42"},
    {"local t = {}; t.rawset(\"k\", 1); print(t.rawget(\"k\") + \" \" + t.rawin(\"k\") + \" \" + t.rawdelete(\"k\") + \" \" + t.rawin(\"k\"));",
     "1 true 1 false"},
    {"function add(a, b) { return a + b; } print(add.call(this, 2, 3));", "5"},
    {"print(\"12\".tointeger() + \"2.5\".tofloat() + 3.9.tointeger() + 65.tochar() + 7.tostring() + 2.tofloat());", "17.5A72"},
    {"print(\"MiXeD\".tolower() + \"abc\".find(\"z\") + \"abcabc\".find(\"c\", 3) + \"hello\".slice(-3));", "mixednull5llo"},
    {"print(abs(-2.5) + \" \" + fabs(-1) + \" \" + pow(2, 10) + \" \" + ceil(1.2) + \" \" + atan2(0, 1) + \" \" + exp(0) + \" \" + log10(100));",
     "2.5 1 1024 2 0 1 2"},
    {"print((sin(0) + cos(0) + tan(0) + asin(0) + acos(1) + atan(0) + log(1)) + \" \" + (PI > 3.14) + \" \" + RAND_MAX);",
     "1 true 32767"},
    {"srand(1); local a = rand(); srand(1); print((a == rand()) + \" \" + (a >= 0 && a <= RAND_MAX));", "true true"},
    {"print(format(\"[%5s|%-4d|%05.1f|%X|%c|%%|%i]\", \"ab\", 7, 2.25, 255, 65, -3));", "[   ab|7   |002.2|FF|A|%|-3]"},
    {"local p = split(\"a,,b;c\", \",;\"); print(p.len() + p[0] + p[1] + p[2] + \"|\" + lstrip(\"  x \") + \"|\");",
     "3abc|x |"},
    {"local x = 10; local f = function(y) : (x) { return x + y; }; x = 20; print(f(1));", "11"},
    {"local function sq(v) { return v * v; } print(sq(9));", "81"},
    {"print(typeof 1 + typeof \"\" + typeof [] + typeof {} + typeof true + typeof function() {});",
     "integerstringarraytablebool" "function"},
    {"print(-2147483647 - 1 + \" \" + (-2147483647 - 1) / -1 + \" \" + (-2147483647 - 1) % -1 + \" \" + 65536 * 65536);",
     "-2147483648 -2147483648 0 0"},
    {"print(1e20.tointeger() + \" \" + (-1e20).tointeger() + \" \" + format(\"%d\", 3.9e10));", "2147483647 -2147483648 2147483647"},
    {"local a = 0; local b = 5; if (a && b < 2) print(\"x\"); else print(\"y\"); if (b || a < 2) print(\"z\");"
     "local n = 0; while (n < 3 && n >= 0) n++; print(n + (n > 2 ? \"!\" : \"?\") + ((a || 3) > 2 ? 1 : 0));",
     "yz3!1"},
    {"print(0.1 + 0.2 + \" \" + 1.0 / 3 + \" \" + 7 % 2.5 + \" \" + 16777217.0);", "0.3 0.333333 2 1.67772e+07"},
};

INSTANTIATE_TEST_SUITE_P(Features, LanguageSamples, testing::ValuesIn(kFeatures));

// The engine's shortcuts give the results of the plain ways: a text grown in place by += (only
// while nothing else sees it), tables filled 0, 1, 2... without an index until another key
// comes, and name lookups that try the entry where the name was found last.
const Sample kShortcuts[] = {
    // Other holders keep the old text; the hash follows the grown text; the left side is the
    // value read before the operand; numbers, null and bools join as their text forms.
    {"local a = \"x\"; local b = a; a += \"y\"; local t = {}; t[a] <- 1; local s = \"\"; "
     "for (local i = 0; i < 3; i++) s += \"ab\"; t[s] <- 2; print(a + b + t.xy + t.ababab + s.len());",
     "xyx126"},
    {"local s = \"a\"; s += (s = \"b\"); local n = \"\"; n += 1; n += 2.5; n += null; n += true; local k = 3; k += 4; "
     "print(s + \"|\" + n + \"|\" + k);",
     "ab|12.5nulltrue|7"},
    {"local s = \"p\"; s += \"q\"; local w = s.weakref(); s += \"r\"; local t = [s]; s += \"!\"; "
     "print(s + t[0] + w.ref());",
     "pqr!pqrnull"},
    {"class P { function _tostring() { return \"P\"; } } local s = \"<\"; s += P(); local c = \"c\"; c += [1].len(); "
     "print(s + c);",
     "<Pc1"},
    // A sequence table: other keys, removals, clones and iteration keep their order and values.
    {"local t = {}; for (local i = 0; i < 5; i++) t[i] <- i * i; local c = clone t; t.x <- 9; t[7] <- 7; delete t[1]; "
     "t[2] = 22; local s = \"\"; foreach (k, v in t) s += k + \"=\" + v + \" \"; "
     "print(s + (1 in t) + (4 in c) + (5 in c) + (-1 in c) + (\"0\" in c) + c.len() + t.len());",
     "0=0 2=22 3=9 4=16 x=9 7=7 falsetruefalsefalsefalse56"},
    {"local t = {}; t[0] <- \"a\"; t[2] <- \"c\"; t[1] <- \"b\"; local s = \"\"; foreach (k, v in t) s += k + v; "
     "local u = {}; u[1] <- 1; u[0] <- 0; foreach (k, v in u) s += k; print(s + t[1] + u[0]);",
     "0a2c1b10b0"},
    // One lookup instruction meeting other tables, classes and a name removed and added again.
    {"function get() { return v; } local a = {v = 1}; local b = {w = 0, v = 2}; "
     "class A { v = 3; function f() { return v; } } class B { q = 0; v = 4; function f() { return v; } } "
     "local s = \"\"; foreach (o in [a, b, a, A(), B()]) s += (\"f\" in o ? o.f() : get.call(o)); "
     "foreach (o in [a, b, A(), B(), a]) s += o.v; g <- 5; function h() { return g; } s += h(); delete ::g; "
     "::x <- 0; ::g <- 6; s += h(); print(s);",
     "1213412341" "56"},
    // Integers alone sort as numbers; with a float among them the general comparison runs.
    {"local a = [3, -1, 2147483647, -2147483648, 3, 0]; local b = [2, 1.5, -3, 1]; a.sort(); b.sort(); local s = \"\"; "
     "foreach (v in a) s += v + \" \"; foreach (v in b) s += v + \" \"; print(s);",
     "-2147483648 -1 0 3 3 2147483647 -3 1 1.5 2 "},
};

// In the first row b still sees "x" after a grows to "xy", and the grown strings find their slots
// as t.xy and t.ababab, so their hashes must match those of the literals. In the sequence row, t
// loses key 1 and gains x and 7, giving 6 entries, while its clone keeps 5. The lookup row runs
// the same o.v and get code on tables and classes whose v sits in different places, so a
// remembered position must be checked before use. The sort row holds both integer limits, whose
// difference does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Shortcuts, LanguageSamples, testing::ValuesIn(kShortcuts));


} // namespace
} // namespace Corvanth::Script::Testing
