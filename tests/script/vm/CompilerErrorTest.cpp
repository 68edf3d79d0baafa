/*
 * Checks how compile failures are reported and how source text reaches the compiler. Each table
 * row is compiled in a fresh VM, and RecordCompileError copies what the handler receives into the
 * Reported object that g_reported points to, for the test to compare with the row. Two further
 * tests cover compiling with error raising turned off and compiling from a callback that delivers
 * one character at a time.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Script::Testing
{
namespace
{

// Lines and columns start at 1: in "local x = ;" the semicolon is the eleventh character, so the
// error is at 1, 11.
struct CompileErrorCase
{
    const char* source;
    const char* description;
    SQInteger line;
    SQInteger column;
};

struct Reported
{
    int count = 0;
    std::string description;
    std::string source;
    SQInteger line = 0;
    SQInteger column = 0;
};

// The handler's signature has no user pointer, so the record is passed through this global. It
// must be set before a compile that can raise, and it is cleared at the end of each test because
// it points to a local.
Reported* g_reported = nullptr;

// Converts the texts to owned strings during the call, so the record does not depend on how long
// the VM keeps the pointers. The count lets a test detect a missing or repeated report.
void RecordCompileError(HSQUIRRELVM, const SQChar* description, const SQChar* source, SQInteger line, SQInteger column)
{
    ++g_reported->count;
    g_reported->description = ToUtf8(description);
    g_reported->source = ToUtf8(source);
    g_reported->line = line;
    g_reported->column = column;
}

// The position is that of the token the parser had reached, which may follow the offending name:
// vargc starts at column 23, but its error is at 28, the semicolon. An unfinished string or
// comment is reported where it opens. In the last row the second accented letter is at column 17;
// counting UTF-8 bytes would give 18.
const CompileErrorCase kCompileErrors[] = {
    {"local x = ;", "expression expected", 1, 11},
    {"print(\"abc", "unfinished string", 1, 7},
    {"break;", "'break' has to be in a loop block", 1, 1},
    {"continue;", "'continue' has to be in a loop block", 1, 1},
    {"local a = 1 $", "unexpected character '$'", 1, 13},
    {"function f( { }", "expected identifier", 1, 13},
    {"local a = (1 +\n", "expression expected", 2, 1},
    {"enum E { A, B }", "enumerations are not supported", 1, 1},
    {"const K = 1;", "constants are not supported", 1, 1},
    {"function f() { return vargc; }", "'vargc' is only valid in a function with variable arguments", 1, 28},
    {"function f(...) { return vargv; }", "'vargv' must be indexed", 1, 31},
    {"function f(..., a) {}", "expected ')'", 1, 15},
    {"local a = 1 local b = 2;", "end of statement expected (; or lf)", 1, 13},
    {"/* open", "missing \"*/\" in comment", 1, 1},
    {"x <- \"tab\\q\";", "unrecognised escaper char", 1, 6},
    {"local s = '';", "invalid character constant", 1, 11},
    {"local a = 1;\n  local b = [1, 2;", "expected ']'", 2, 18},
    {"1 = 2;", "can't assign expression", 1, 3},
    // Columns count UTF-16 units.
    {"local v = \"\xc3\xa9\" + \xc3\xa9;", "unexpected character '\xc3\xa9'", 1, 17},
};

class CompileErrors : public testing::TestWithParam<CompileErrorCase>
{
};

TEST_P(CompileErrors, ReachTheHandlerWithTheirPosition)
{
    ScriptFixture fixture;
    Reported reported;
    g_reported = &reported;
    sq_setcompilererrorhandler(fixture.Vm(), RecordCompileError);
    const CompileErrorCase& error = GetParam();
    std::u16string text = FromUtf8(error.source);
    SQInteger top = sq_gettop(fixture.Vm());
    // Non-fatal checks are used from here on, so a failure still reaches the line that clears
    // g_reported.
    EXPECT_LT(sq_compilebuffer(fixture.Vm(), text.data(), static_cast<SQInteger>(text.size()), u"errors.nut", SQTrue), 0);
    // A failed compile must not leave a closure or a partial result on the stack.
    EXPECT_EQ(sq_gettop(fixture.Vm()), top);
    EXPECT_EQ(reported.count, 1);
    EXPECT_EQ(reported.description, error.description) << error.source;
    EXPECT_EQ(reported.source, "errors.nut");
    EXPECT_EQ(reported.line, error.line) << error.source;
    EXPECT_EQ(reported.column, error.column) << error.source;
    EXPECT_EQ(fixture.LastError(), error.description);
    g_reported = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Table, CompileErrors, testing::ValuesIn(kCompileErrors));

TEST(CompileErrorsWithoutRaising, DoNotCallTheHandler)
{
    ScriptFixture fixture;
    Reported reported;
    g_reported = &reported;
    sq_setcompilererrorhandler(fixture.Vm(), RecordCompileError);
    EXPECT_LT(sq_compilebuffer(fixture.Vm(), u"local x = ;", -1, u"quiet", SQFalse), 0);
    EXPECT_EQ(reported.count, 0);
    // Passing SQFalse silences only the handler; the message is still kept as the VM's last error.
    EXPECT_EQ(fixture.LastError(), "expression expected");
    g_reported = nullptr;
}

TEST(CompileFromReader, ReadsUntilZero)
{
    ScriptFixture fixture;
    struct Source
    {
        std::u16string text;
        std::size_t position = 0;
    } source{u"print(\"read\");"};
    // The lambda captures nothing, so it converts to the plain function pointer sq_compile takes,
    // and its state travels through the user pointer.
    auto read = [](SQUserPointer pointer) -> SQInteger {
        Source* s = static_cast<Source*>(pointer);
        // The position stops at the end of the text, so further calls after the end keep returning
        // 0.
        return s->position < s->text.size() ? s->text[s->position++] : 0;
    };
    ASSERT_EQ(sq_compile(fixture.Vm(), read, &source, u"reader", SQTrue), SQ_OK);
    sq_pushroottable(fixture.Vm());
    ASSERT_EQ(sq_call(fixture.Vm(), 1, SQFalse, SQTrue), SQ_OK);
    EXPECT_EQ(fixture.Output(), "read");
}

} // namespace
} // namespace Corvanth::Script::Testing
