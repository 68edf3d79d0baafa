// The chat log of a whole client run: the character login opens its session, lines logged in
// the game are written before the run ends, and leaving the game ends the session.

#include "LoginTestSupport.h"
#include "client/ChatLogDatabase.h"
#include "core/system/RegistryKey.h"
#include "gui/GuiManager.h"
#include "support/SqliteTool.h"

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

} // namespace
} // namespace Corvanth
