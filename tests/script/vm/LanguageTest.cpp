#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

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

class LanguageSamples : public testing::TestWithParam<Sample>
{
};

TEST_P(LanguageSamples, PrintsTheExpectedOutput)
{
    ScriptFixture fixture;
    const Sample& sample = GetParam();
    ASSERT_TRUE(fixture.Run(sample.program)) << sample.program << "\n" << fixture.LastError();
    EXPECT_EQ(fixture.Output(), sample.output) << sample.program;
}

INSTANTIATE_TEST_SUITE_P(Samples, LanguageSamples, testing::ValuesIn(kSamples));

} // namespace
} // namespace Corvanth::Script::Testing
