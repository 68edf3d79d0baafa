// Velmor.Client as its own process: what its command line does before and without a window.

#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

struct ProgramResult
{
    int exitCode = -1;
    std::string errors;
};

// Runs the program with the arguments (no shell word is ever taken from them: each is quoted).
ProgramResult RunProgram(const std::string& arguments, const std::filesystem::path& config)
{
    const std::string command = "cd '" + std::string(VELMOR_SOURCE_DIR) + "' && XDG_CONFIG_HOME='" +
                                config.string() + "' ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy '" +
                                VELMOR_CLIENT_PROGRAM + "' " + arguments + " 2>&1 >/dev/null";
    const Testing::CommandOutput output = Testing::RunCommandLine(command);
    return {output.exitCode, output.output};
}

TEST(ClientProgramTest, CommandLineErrorsEndWithExitCodeOne)
{
    struct Case
    {
        const char* arguments;
        const char* error;
    };
    const Case cases[] = {
        {"-service Corvanth", "Parsing error: Invalid service.\n"},
        {"", "Parsing error: Option 'service' not set.\n"},
        {"-datadir data", "Parsing error: Option 'service' not set.\n"},
        {"-service corvanth -datadir data -name", "Parsing error: Option has no parameter.\n"},
        // Malformed lines are caught while main parses.
        {"-service corvanth stray", "Parsing error: Parameter not associated with an option.\n"},
        {"-service corvanth -service steam", "Parsing error: Duplicate parameter name.\n"},
        {"-service corvanth -datadir", "Parsing error: Option has no parameter.\n"},
    };
    Testing::TempDir config;
    for (const Case& test : cases)
    {
        const ProgramResult result = RunProgram(test.arguments, config.Path());
        EXPECT_EQ(result.exitCode, 1) << test.arguments;
        EXPECT_NE(result.errors.find(test.error), std::string::npos)
            << test.arguments << ": " << result.errors;
    }
}

// Convert mode runs the converters of the tools library: its test lives with them
// (tests/tools/legacy/ConvertModeTest.cpp), on a data folder of old files.

} // namespace
} // namespace Corvanth
