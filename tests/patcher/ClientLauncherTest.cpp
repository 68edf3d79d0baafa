/*
 * Checks how the launcher splits and builds command lines, and that it really starts a program.
 * The pure string functions are compared with tables of expected results, while the start test
 * copies a helper program into a temporary folder and reads back the record it writes.
 */
#include "patcher/ClientLauncher.h"

#include "support/TempDir.h"
#include "support/Patience.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace Corvanth::Patcher
{
namespace
{

TEST(ClientLauncherSplit, FollowsTheWindowsRules)
{
    // Backslashes matter only before a quote: a pair becomes one backslash, and an odd one makes
    // the quote literal. Two quotes in a row inside a quoted part give one literal quote, so
    // "a""b" becomes a"b.
    struct Case
    {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-a b\tc", {"-a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"back\\slash", {"back\\slash"}},
        {"\"ends\\\\\" next", {"ends\\", "next"}},
        {"\"\"", {""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"-server=\"127.0.0.1 5000\" -x", {"-server=127.0.0.1 5000", "-x"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ClientLauncher::SplitCommandLine(test.text), test.arguments) << test.text;
}

TEST(ClientLauncherCommandLine, QuotesPatcherArgumentsWithBlanks)
{
    EXPECT_EQ(ClientLauncher::BuildCommandLine("", {}), "Velmor.Client.exe");
    // The first string goes in as it stands, and list entries get quotes when they contain a
    // blank.
    EXPECT_EQ(ClientLauncher::BuildCommandLine("-s 1", {"-f", "my folder"}),
              "Velmor.Client.exe -s 1 -f \"my folder\"");
    EXPECT_EQ(ClientLauncher::BuildCommandLine("", {"x"}), "Velmor.Client.exe x");
    // Here the first string is split by the same rules, while a list entry stays one argument even
    // with a blank in it.
    EXPECT_EQ(ClientLauncher::BuildArguments("-s \"a b\"", {"my folder"}),
              (std::vector<std::string>{"Velmor.Client.exe", "-s", "a b", "my folder"}));
}

TEST(ClientLauncherStart, StartsByPathWithArgvInTheGivenFolder)
{
    Corvanth::Testing::TempDir folder;
    std::filesystem::path program = folder / "Velmor.Client.exe";
    std::filesystem::copy_file(VELMOR_BINARY_DIR "/tests/support/velmor_record_arguments", program);
    // The last argument is full of shell characters, so it arrives unchanged only if no shell
    // handles the start.
    ASSERT_TRUE(ClientLauncher::Launch(program, folder.Path(), {"Velmor.Client.exe", "a b", "$HOME;|x"}));
    std::filesystem::path record = folder / "launched.txt";
    std::string text;
    // Launch doesn't wait for the program, so the test polls until the end of the last argument is
    // in the record.
    Corvanth::Testing::PollUntil(
        [&]
        {
            text = std::filesystem::exists(record) ? Corvanth::Testing::TempDir::ReadFile(record) : std::string();
            return text.find("|x\n") != std::string::npos;
        },
        [] {});
    EXPECT_EQ(text, folder.Path().string() + "\nVelmor.Client.exe\na b\n$HOME;|x\n");
    EXPECT_FALSE(ClientLauncher::Launch(folder / "missing.exe", folder.Path(), {"missing.exe"}));
}

} // namespace
} // namespace Corvanth::Patcher
