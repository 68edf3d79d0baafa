/*
 * Runs small functions under the crash filter and checks what is left behind. A function that
 * throws makes RunGuarded return 0 and append a report to the log, while one that returns normally
 * passes its result through and leaves no file. The log name and the facts printed in the report
 * are set through static calls, which have to come before the guarded run. Each test that writes a
 * log points it into its own temporary folder. The exception names and the trimming of the log are
 * checked by direct calls, without a crash.
 */
#include "client/ClientCrashFilter.h"
#include "client/CrashFilter.h"
#include "core/Exceptions.h"
#include "core/system/CrashGuard.h"
#include "game/session/stage/CrashRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace Corvanth
{
namespace
{

// Everything after the banner and up to the call stack's lines, line by line (CR LF or LF kept).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each piece keeps its line feed, so CR LF and LF endings stay distinguishable. Text after the
    // last line feed is dropped: "a\r\nb" gives only "a\r\n".
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

TEST(CrashFilterTest, AnUncaughtEngineExceptionIsReportedInTheLogsFormat)
{
    Testing::TempDir folder;
    const std::string log = (folder / "CRASHES.TXT").string();
    CrashFilter::SetLogFileName(log.c_str());
    CrashContext::SetScreen(1280, 720, 1);
    CrashContext::SetCharacterName("Newcomer");
    // The map comes first here but last in the report: 3, 10, 20, 0 is printed as "10,20,0 on map
    // 3".
    CrashRecord::RecordPosition(3, 10, 20, 0);
    CrashRecord::RecordWeather(5);
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void.
    ClientCrashFilter filter([]() -> int { throw RuntimeException("TEST"); });
    EXPECT_EQ(filter.RunGuarded(), 0);
    EXPECT_TRUE(filter.HasCrashed());
    // The guard must be gone once RunGuarded returns, even after a crash.
    EXPECT_FALSE(CrashGuard::IsInstalled());

    const std::string text = Testing::TempDir::ReadFile(log);
    const std::vector<std::string> lines = Lines(text);
    // The 8 head lines and 33 shapes below are read by index, so a shorter report has to end the
    // test here. At least 46 lines also leaves room for stack frames.
    ASSERT_GT(lines.size(), 45u) << text;
    const std::vector<std::string> head = {
        "//========================================================\r\n",
        "  A crash has occured.                                 \r\n",
        "  Please mail this to the Velmor team (crashes@velmor.invalid).     \r\n",
        "  Be sure to mention system specifications, version,   \r\n",
        "   what caused and what time this crash occured, etc.  \r\n",
        "========================================================//\r\n",
        "\r\n",
        "Exception code: E06D7363 CPP_UNHANDLED_THROW\r\n",
    };
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << i;
    // Line shapes: a regex per line, in order.
    const std::vector<std::string> shapes = {
        R"(Fault address:  [0-9A-F]{16} [0-9A-F]{2}:[0-9A-F]{8} /.*client_tests\r\n)",
        R"(\r\n)",
        R"(Build Date:                [A-Z][a-z]{2} [ 0-9]\d \d{4}\r\n)",
        R"(Build Time:                \d\d:\d\d:\d\d\r\n)",
        R"(Screen:                    1280x720 \(1X\)\n)",
        R"(Character Name:            Newcomer\r\n)",
        R"(Location:                  10,20,0 on map 3\r\n)",
        R"(Weather:                   5\r\n)",
        R"(\r\n)",
        R"(Date:                      \d{4}-\d\d-\d\d\r\n)",
        R"(Time:                      \d\d:\d\d:\d\d\r\n)",
        R"(Working Set Size:          [1-9]\d*\r\n)",
        R"(Pagefile Size:             \d+\r\n)",
        R"(Memory Load:               \d{1,3}\r\n)",
        R"(Available Physical Memory: [1-9]\d*\r\n)",
        R"(Available Virtual  Memory: [1-9]\d*\r\n)",
        R"(Available Pagefile Memory: \d+\r\n)",
        R"(Last Exception Info:       TEST\r\n)",
        R"(\r\n)",
        R"(Registers:\r\n)",
        R"(RAX: [0-9A-F]{16}\r\n)",
        R"(RBX: [0-9A-F]{16}\r\n)",
        R"(RCX: [0-9A-F]{16}\r\n)",
        R"(RDX: [0-9A-F]{16}\r\n)",
        R"(RSI: [0-9A-F]{16}\r\n)",
        R"(RDI: [0-9A-F]{16}\r\n)",
        R"(CS:RIP: [0-9A-F]{4}:[0-9A-F]{16}\r\n)",
        R"(SS:RSP: [0-9A-F]{4}:[0-9A-F]{16}  RBP:[0-9A-F]{16}\r\n)",
        R"(DS:[0-9A-F]{4}  ES:[0-9A-F]{4}  FS:[0-9A-F]{4}  GS:[0-9A-F]{4}\r\n)",
        R"(Flags: [0-9A-F]{8}\r\n)",
        R"(\r\n)",
        R"(Call stack:\r\n)",
        R"(Address           Frame             Logical addr  Module\r\n)",
    };
    // regex_match has to cover the whole line, so the line ending is checked as well. The screen
    // line ends in a bare LF, unlike the others, and its shape says so.
    for (std::size_t i = 0; i < shapes.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[head.size() + i], std::regex(shapes[i])))
            << "line " << head.size() + i << ": " << lines[head.size() + i];
    // The number of frames varies from run to run, so they are counted up to the first empty line
    // instead of being compared with a fixed list.
    std::size_t frames = 0;
    std::size_t at = head.size() + shapes.size();
    for (; at < lines.size() && lines[at] != "\r\n"; ++at, ++frames)
        EXPECT_TRUE(std::regex_match(lines[at], std::regex(R"([0-9A-F]{16}  [0-9A-F]{16}  [0-9A-F]{4}:[0-9A-F]{8} .*\r\n)")))
            << lines[at];
    EXPECT_GT(frames, 2u);
    // The loop stopped at the empty line, so at + 1 equals the line count only if nothing follows
    // it.
    EXPECT_EQ(at + 1, lines.size()) << "the report ends with one empty line";

    // A second crash is appended to the first.
    ClientCrashFilter again([]() -> int { throw RuntimeException("AGAIN"); });
    again.RunGuarded();
    const std::string both = Testing::TempDir::ReadFile(log);
    // The first report must still be there byte for byte. The search for the second one starts
    // behind it, so it cannot match in the old text.
    EXPECT_EQ(both.substr(0, text.size()), text);
    EXPECT_NE(both.find("Last Exception Info:       AGAIN\r\n", text.size()), std::string::npos);
}

TEST(CrashFilterTest, ANormalRunIsNoCrashAndNamesFollowTheTable)
{
    Testing::TempDir folder;
    const std::string log = (folder / "CRASHES.TXT").string();
    CrashFilter::SetLogFileName(log.c_str());
    ClientCrashFilter filter([] { return 5; });
    EXPECT_EQ(filter.RunGuarded(), 5);
    EXPECT_FALSE(filter.HasCrashed());
    // Neither naming the log nor a run without a crash creates the file.
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_THROW(CrashFilter::SetLogFileName(nullptr), NullPointerException);

    struct Case
    {
        std::uint32_t code;
        const char* name;
    };
    // The last row is a code without an entry of its own; it gets a fixed text and not a null
    // pointer.
    const Case cases[] = {
        {0xC0000005, "ACCESS_VIOLATION"},  {0xC000001D, "ILLEGAL_INSTRUCTION"}, {0xC0000094, "INT_DIVIDE_BY_ZERO"},
        {0xC000008E, "FLT_DIVIDE_BY_ZERO"}, {0x80000003, "BREAKPOINT"},         {0xE06D7363, "CPP_UNHANDLED_THROW"},
        {0xC00000FD, "STACK_OVERFLOW"},     {0xE0000006, "Aborted"},            {0x12345678, "Unknown exception"},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(GetExceptionName(test.code), test.name) << std::hex << test.code;
}

TEST(CrashFilterTest, TheLogKeepsItsNewestWholeReportsWithinItsLimit)
{
    Testing::TempDir folder;
    // The same line opens each report the filter writes, so it marks where one report ends and the
    // next begins.
    const std::string banner = "//========================================================\r\n";
    const std::string report1 = banner + std::string(400, 'a') + "\r\n";
    const std::string report2 = banner + std::string(300, 'b') + "\r\n";
    const std::string report3 = banner + std::string(200, 'c') + "\r\n";
    const auto log = folder.WriteFile("CRASHES.TXT", report1 + report2 + report3);
    // The three reports together stay well below 2000 bytes, so the file is left unchanged.
    TrimCrashLog(log.string(), 2000);
    EXPECT_EQ(Testing::TempDir::ReadFile(log), report1 + report2 + report3);
    // The limit is exactly the size of the two newest reports. A log that just fits is kept, so
    // only the oldest report goes.
    TrimCrashLog(log.string(), report2.size() + report3.size());
    EXPECT_EQ(Testing::TempDir::ReadFile(log), report2 + report3);
    // Ten spare bytes are too few for the second report, and no part of it is kept.
    TrimCrashLog(log.string(), report3.size() + 10);
    EXPECT_EQ(Testing::TempDir::ReadFile(log), report3);
    // Not even the newest report fits, so the file is removed and not left empty.
    TrimCrashLog(log.string(), 10);
    EXPECT_FALSE(std::filesystem::exists(log));
}

} // namespace
} // namespace Corvanth
