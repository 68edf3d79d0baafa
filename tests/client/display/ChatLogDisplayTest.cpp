// The chat log of a whole client run: the character login opens its session, lines logged in
// the game are written before the run ends, and leaving the game ends the session; the chat log
// window opened from the login menu lists what earlier runs stored and searches through it.

#include "LoginTestSupport.h"
#include "client/ChatLogDatabase.h"
#include "client/RelativeDateTime.h"
#include "client/forms/menus/ChatLogForm.h"
#include "client/forms/menus/LoginMenuForm.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "gui/GuiManager.h"
#include "support/SqliteTool.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

TEST(ChatLogDisplayTest, TheCharacterLoginOpensASessionThatTheEndOfTheRunCloses)
{
    std::error_code error;
    std::filesystem::remove(RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName, error);
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    // Before a login the log is there, and a line has no session to go to.
    harness.Call(
        [](GuiManager* manager)
        {
            ChatLogDatabase* log = GetChatLogDatabase(manager);
            ASSERT_NE(log, nullptr);
            EXPECT_TRUE(log->HasDatabase());
            EXPECT_EQ(log->GetSessionId(), -1);
            log->LogSay(u"nobody hears this");
        });
    ASSERT_TRUE(LogInAsNewcomer(harness));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return GetChatLogDatabase(manager)->GetSessionId() != -1; }));
    harness.Call(
        [](GuiManager* manager)
        {
            ChatLogDatabase* log = GetChatLogDatabase(manager);
            const std::vector<ChatLogSession> sessions = log->ReadSessions();
            ASSERT_EQ(sessions.size(), 1u);
            EXPECT_EQ(sessions[0].name, u"Newcomer");
            EXPECT_EQ(sessions[0].tsEnd, -1);
            ColorSpans spans;
            spans.Add(Color::FromArgb(255, 255, 255, 255), 5, 0);
            for (int i = 0; i < 50; ++i)
                log->LogChat(u"hello", spans);
        });
    EXPECT_EQ(harness.Stop(), 0);

    // What the run left in the file.
    const std::filesystem::path file = RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName;
    EXPECT_EQ(Sqlite(file, "SELECT name, ts_end IS NOT NULL FROM sessions"), "Newcomer|1\n")
        << "ended as the run left the game";
    EXPECT_EQ(Sqlite(file, "SELECT count(*), min(args) = max(args) FROM actions WHERE type = 'chat'"), "50|1\n")
        << "every queued line was written before the run ended";
    EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM actions WHERE type = 'say'"), "0\n");
}

// Three sessions of earlier runs, written by the sqlite3 tool into the file the client opened:
// Ann long ago, Bob some weeks ago, Cid a minute ago. Colours as stored: R in the low byte.
constexpr std::int64_t kAnnAge = 400 * 24 * 3600;
constexpr std::int64_t kBobAge = 40 * 24 * 3600;
constexpr std::int64_t kCidAge = 60;

void StoreEarlierSessions(const std::filesystem::path& file, std::int64_t now)
{
    const auto at = [now](std::int64_t age) { return std::to_string(now - age); };
    const std::string sql =
        "INSERT INTO sessions (id, ts, ts_end, name, args) VALUES (1, " + at(kAnnAge) + ", " + at(kAnnAge - 600) +
        ", 'Ann', '{}'), (2, " + at(kBobAge) + ", " + at(kBobAge - 600) + ", 'Bob', '{}'), (3, " + at(kCidAge) +
        ", NULL, 'Cid', '{}');"
        "INSERT INTO actions (session, ts, type, args) VALUES "
        "(1, 0, 'say', '{\"m\":\"\u00e9 small\"}'), (1, 0, 'chat', '{\"m\":\"hello Ann\"}'), "
        "(2, 0, 'chat', '{\"m\":\"nothing here\"}'), (2, 0, 'foo', '{\"m\":\"hello never shown\"}'), "
        "(2, 0, 'chat', '{\"c\":[{\"c\":4278231295,\"l\":3,\"s\":0}],\"m\":\"Bob said hello\"}'), "
        "(3, 0, 'chat', '{\"c\":[{\"c\":4278255360,\"l\":7,\"s\":0},{\"c\":4294967295,\"l\":5,\"s\":7}],"
        "\"m\":\"Welcome, Cid\"}'), "
        "(3, 0, 'say', '{\"m\":\"\u00c9 capital\"}'), (3, 0, 'chat', '{\"c\":[{\"c\":4278190335,\"l\":9,\"s\":0}],"
        "\"m\":\"last line\"}');";
    ASSERT_EQ(Sqlite(file, sql), "");
}

struct Shown
{
    std::vector<std::u16string> sessions;
    std::int32_t session = -1;
    std::vector<std::u16string> lines;
    std::int32_t line = -1;
};

Shown WhatTheWindowShows(ClientHarness& harness)
{
    return harness.Call(
        [](GuiManager* manager)
        {
            Shown shown;
            auto* sessions = Find<ListBox>(manager, "Sessions");
            auto* log = Find<ListBox>(manager, "Log");
            if (sessions == nullptr || log == nullptr)
                return shown;
            for (std::size_t i = 0; i < sessions->GetItemCount(); ++i)
                shown.sessions.push_back(sessions->GetItemText(i));
            for (std::size_t i = 0; i < log->GetItemCount(); ++i)
                shown.lines.push_back(log->GetItemText(i));
            shown.session = sessions->GetSelectedIndex();
            shown.line = log->GetSelectedIndex();
            return shown;
        });
}

// Runs the search box as the player does: the text in the box, then Enter.
void Search(ClientHarness& harness, const std::u16string& text)
{
    // Typed characters reach the box one byte at a time, so texts beyond ASCII are set directly.
    harness.Call([text](GuiManager* manager) { Find<TextBox>(manager, "Search")->SetText(text); });
    harness.Press(SDLK_RETURN);
}

void OpenChatLogFromLoginMenu(ClientHarness& harness)
{
    harness.Click("Menu");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
    harness.Click("Chat Log");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return GetChatLogMonitor(manager)->IsOpen() && !GetLoginMenuMonitor(manager)->IsOpen(); }));
}

TEST(ChatLogDisplayTest, TheWindowListsEarlierSessionsNewestFirstAndSearchesAcrossThem)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    const std::int64_t now = std::time(nullptr);
    ASSERT_NO_FATAL_FAILURE(StoreEarlierSessions(RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName, now));

    ASSERT_NO_FATAL_FAILURE(OpenChatLogFromLoginMenu(harness));
    Shown shown = WhatTheWindowShows(harness);
    const std::vector<std::u16string> sessions{u"Cid\n" + FormatTimeValue(now - kCidAge),
                                               u"Bob\n" + FormatTimeValue(now - kBobAge),
                                               u"Ann\n" + FormatTimeValue(now - kAnnAge)};
    EXPECT_EQ(shown.sessions, sessions);
    EXPECT_EQ(shown.session, 0);
    EXPECT_EQ(shown.lines, (std::vector<std::u16string>{u"Welcome, Cid", u"\u00c9 capital", u"last line"}));
    // A second open brings the same window forward.
    harness.Call(
        [](GuiManager* manager)
        {
            ChatLogMonitor* monitor = GetChatLogMonitor(manager);
            Form* window = monitor->GetWindow();
            monitor->Open();
            EXPECT_EQ(monitor->GetWindow(), window);
            EXPECT_EQ(WindowMonitor::Find(manager, "Chat Log"), monitor);
        });

    // From the last line of the newest session into the next one, found in capitals; the row of
    // an unknown type is not there to match.
    harness.ClickListItem("Log", 2);
    harness.Click("Search");
    harness.Type("  HELLO ");
    harness.Press(SDLK_RETURN);
    shown = WhatTheWindowShows(harness);
    EXPECT_EQ(shown.session, 1);
    EXPECT_EQ(shown.lines, (std::vector<std::u16string>{u"nothing here", u"Bob said hello"}));
    EXPECT_EQ(shown.line, 1);
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return Find<TextBox>(manager, "Search")->GetText(); }),
              u"  HELLO ")
        << "the text stays, selected for the next typing";

    // An accented capital is not its small letter: Ann's line is passed over and the search goes
    // round to the newest session.
    Search(harness, u"\u00c9");
    shown = WhatTheWindowShows(harness);
    EXPECT_EQ(shown.session, 0);
    EXPECT_EQ(shown.line, 1);
    harness.SaveFrame("chat-log");

    // No line holds the text: after passing every session the selection is where it was.
    Search(harness, u"no such words");
    shown = WhatTheWindowShows(harness);
    EXPECT_EQ(shown.session, 0);
    EXPECT_EQ(shown.line, 1);
    // Enter in an empty box moves one line on.
    Search(harness, u"   ");
    shown = WhatTheWindowShows(harness);
    EXPECT_EQ(shown.line, 2);
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return Find<TextBox>(manager, "Search")->GetText(); }),
              u"");
    // With no line selected the search does nothing.
    harness.Call(
        [](GuiManager* manager)
        {
            Find<ListBox>(manager, "Log")->SetSelectedIndex(-1);
            GetChatLogMonitor(manager)->GetController()->FindNext(u"hello");
            EXPECT_EQ(Find<ListBox>(manager, "Sessions")->GetSelectedIndex(), 0);
            EXPECT_EQ(Find<ListBox>(manager, "Log")->GetSelectedIndex(), -1);
        });

    // Escape closes it; the monitor forgets the window, and the next open reads again. A start
    // time the C library cannot write (before 1970) leaves the item's second line empty.
    harness.Click("Search");
    harness.Press(SDLK_ESCAPE);
    EXPECT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetChatLogMonitor(manager)->IsOpen(); }));
    ASSERT_EQ(Sqlite(RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName,
                     "INSERT INTO sessions (id, ts, name, args) VALUES (0, -100, 'Eve', '{}')"),
              "");
    harness.Call([](GuiManager* manager) { GetChatLogMonitor(manager)->Open(); });
    shown = WhatTheWindowShows(harness);
    ASSERT_EQ(shown.sessions.size(), 4u);
    EXPECT_EQ(shown.sessions[3], u"Eve\n");
    EXPECT_EQ(shown.session, 0);
    EXPECT_EQ(harness.Stop(), 0);
}

// The selected session's lines vanish from the file while the window shows them: the search
// reads that session back short, ends once round, and the window shows what it read.
TEST(ChatLogDisplayTest, ASearchEndsWhenTheStartingSessionReadsBackShort)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    const std::filesystem::path file = RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName;
    StoreEarlierSessions(file, std::time(nullptr));
    OpenChatLogFromLoginMenu(harness);
    harness.ClickListItem("Log", 2);
    ASSERT_EQ(Sqlite(file, "DELETE FROM actions WHERE session = 3"), "");
    const std::vector<std::uint32_t> before = harness.SaveFrame("chat-log-before-short-read");
    // The rows of "Log" in frame pixels, short of its scroll bar.
    const auto [left, top, right, bottom] = harness.Call(
        [&harness](GuiManager* manager)
        {
            auto* log = Find<ListBox>(manager, "Log");
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const PointF origin = log->ClientToScreen(PointF{0.0f, 0.0f});
            return std::array<int, 4>{static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
                                      static_cast<int>((origin.x + log->GetClientWidth() - 24.0f) * scale),
                                      static_cast<int>((origin.y + 60.0f) * scale)};
        });
    // Glyphs are the only bright pixels there: the background and the selection are dark.
    const auto brightPixels = [&, left = left, top = top, right = right, bottom = bottom](
                                  const std::vector<std::uint32_t>& frame)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const std::uint32_t colour = frame[static_cast<std::size_t>(y * harness.GetFrameWidth() + x)];
                count += std::max({colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}) > 180u;
            }
        return count;
    };
    EXPECT_GT(brightPixels(before), 50);
    harness.Click("Search");
    Search(harness, u"no such words");
    const Shown shown = WhatTheWindowShows(harness);
    EXPECT_EQ(shown.session, 0);
    EXPECT_TRUE(shown.lines.empty());
    EXPECT_EQ(shown.line, -1);
    EXPECT_EQ(brightPixels(harness.SaveFrame("chat-log-short-read")), 0);
    EXPECT_EQ(harness.Stop(), 0);
}

TEST(ChatLogDisplayTest, AChatLogThatCannotBeOpenedLeavesTheWindowEmpty)
{
    ClientHarness harness;
    const std::filesystem::path file = RegistryKey::DefaultRoot() / ChatLogDatabase::kFileName;
    std::filesystem::remove_all(file);
    std::filesystem::create_directories(file);
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    ASSERT_NO_FATAL_FAILURE(OpenChatLogFromLoginMenu(harness));
    const Shown shown = WhatTheWindowShows(harness);
    EXPECT_TRUE(shown.sessions.empty());
    EXPECT_TRUE(shown.lines.empty());
    EXPECT_EQ(shown.session, -1);
    EXPECT_EQ(harness.Stop(), 0);
    std::filesystem::remove_all(file);
}

} // namespace
} // namespace Corvanth
