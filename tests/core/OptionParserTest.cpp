/*
 * Checks how command-line arguments become a map from option name to parameter, and how the
 * process-wide copy of that map answers Has and Get. An argument with a leading dash opens an
 * option, and one without a dash becomes the parameter of the option just before it. Parsing
 * errors and failed lookups throw CommandLineException, while an empty lookup name is an invalid
 * argument.
 */
#include "core/OptionParser.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

// Puts a program name in front, since the parser skips the first argument; the cases then list
// only real arguments.
OptionParser Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "Velmor.Client");
    return OptionParser(static_cast<int>(arguments.size()), arguments.data());
}

// One row of the parsing table: either the expected options or, with a non-null error, the exact
// exception text.
struct ParseCase
{
    std::vector<const char*> arguments;
    std::map<std::string, std::string> options; // expected when error is null
    const char* error;
};

// Resets the process-wide options after each test, even a failed one, so they cannot leak into
// other tests.
class GlobalOptionsTest : public testing::Test
{
protected:
    ~GlobalOptionsTest() override { OptionParser::InitGlobal(); }
};

} // namespace

TEST(OptionParserTest, ParsesArgumentsAfterTheProgramName)
{
    const ParseCase cases[] = {
        {{}, {}, nullptr},
        {{"-windowed", "-datadir", "C:\\Data"}, {{"windowed", ""}, {"datadir", "C:\\Data"}}, nullptr},
        // A parameter never begins with a dash, so a negative number becomes an option.
        {{"-x", "-5"}, {{"x", ""}, {"5", ""}}, nullptr},
        // Only the first dash is removed.
        {{"--force"}, {{"-force", ""}}, nullptr},
        {{"-name", "", "-safe"}, {{"name", ""}, {"safe", ""}}, nullptr},
        {{"-name", "a b; c"}, {{"name", "a b; c"}}, nullptr},
        {{"windowed"}, {}, "Parameter not associated with an option."},
        {{""}, {}, "Parameter not associated with an option."},
        {{"-a", "1", "2"}, {}, "Parameter not associated with an option."},
        {{"-"}, {}, "Parameter name must not be empty."},
        {{"-a", "1", "-a", "2"}, {}, "Duplicate parameter name."},
    };
    for (const ParseCase& c : cases)
    {
        // Brackets make empty arguments visible in a failure message: {"-name", "", "-safe"}
        // prints as [-name][][-safe].
        std::string trace;
        for (const char* argument : c.arguments)
            trace += std::string("[") + argument + "]";
        SCOPED_TRACE(trace);
        if (c.error)
        {
            try
            {
                Parse(c.arguments);
                ADD_FAILURE() << "no exception";
            }
            catch (const CommandLineException& e)
            {
                EXPECT_STREQ(e.what(), c.error);
                // The message must also be readable afterwards through the last-error text, not
                // just from the exception.
                EXPECT_EQ(GetLastErrorMessage(), c.error);
            }
        }
        else
        {
            EXPECT_EQ(Parse(c.arguments).GetOptions(), c.options);
        }
    }
}

TEST_F(GlobalOptionsTest, HasAndGetAnswerFromTheProcessWideOptions)
{
    OptionParser::SetGlobal(Parse({"-windowed", "-datadir", "/srv/velmor"}));
    EXPECT_TRUE(OptionParser::Has("windowed"));
    EXPECT_TRUE(OptionParser::Has("datadir"));
    EXPECT_FALSE(OptionParser::Has("fullscreen"));
    EXPECT_EQ(OptionParser::Get("datadir"), "/srv/velmor");

    try
    {
        // An option that is present without a parameter fails with a different message than one
        // that is absent.
        OptionParser::Get("windowed");
        ADD_FAILURE() << "no exception";
    }
    catch (const CommandLineException& e)
    {
        EXPECT_STREQ(e.what(), "Option has no parameter.");
    }
    try
    {
        OptionParser::Get("fullscreen");
        ADD_FAILURE() << "no exception";
    }
    catch (const CommandLineException& e)
    {
        EXPECT_STREQ(e.what(), "Option 'fullscreen' not set.");
    }
    // The unary plus turns each lambda into a plain function pointer, giving both the one type
    // that the list needs.
    for (auto check : {+[] { OptionParser::Has(""); }, +[] { OptionParser::Get(""); }})
    {
        try
        {
            check();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "name: Must not be empty.");
        }
    }

    OptionParser::InitGlobal();
    EXPECT_FALSE(OptionParser::Has("windowed"));
}
