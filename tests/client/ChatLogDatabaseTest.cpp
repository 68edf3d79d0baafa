// The chat log on a real SQLite file; the fixtures are read and changed with the sqlite3 tool.

#include "client/ChatLogDatabase.h"
#include "support/SqliteTool.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Sqlite;

// Widens byte by byte, which is right only because the text is plain ASCII.
std::u16string Numbered(int i)
{
    const std::string digits = "line " + std::to_string(i);
    return std::u16string(digits.begin(), digits.end());
}

// Gives each test its own temporary folder. The Velmor subfolder does not exist at first, so Open
// has to create it unless the test has already done so.
class ChatLogDatabaseTest : public ::testing::Test
{
protected:
    std::filesystem::path File() const { return m_folder / "Velmor" / "Chat.log"; }
    ChatLogDatabase* Open() { return ChatLogDatabase::Open(File().string()); }

    Testing::TempDir m_folder;
};

TEST_F(ChatLogDatabaseTest, AFirstStartCreatesTheSchemaAndASecondKeepsTheRows)
{
    ChatLogDatabase* log = Open();
    ASSERT_TRUE(log->HasDatabase());
    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT columns; it is not part of the log's
    // own schema.
    EXPECT_EQ(Sqlite(File(), "SELECT type, name FROM sqlite_master ORDER BY name"),
              "table|actions\nindex|actions_session_index\ntable|sessions\ntable|sqlite_sequence\n");
    EXPECT_EQ(Sqlite(File(), "SELECT sql FROM sqlite_master WHERE name = 'sessions'"),
              "CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, ts_end INTEGER, "
              "name TEXT NOT NULL, args TEXT NOT NULL)\n");
    EXPECT_EQ(Sqlite(File(), "SELECT sql FROM sqlite_master WHERE name = 'actions_session_index'"),
              "CREATE INDEX actions_session_index ON actions (session)\n");
    // No session is open yet, so this line is dropped: the actions table below holds only "kept".
    log->LogSay(u"before any login");
    log->StartSession(u"Newcomer");
    log->LogSay(u"kept");
    // Waiting before the file is read keeps the row check independent of when the line is written.
    log->WaitForPendingActions();
    log->EndSession();

    ChatLogDatabase* again = Open();
    // The times vary from run to run, so the query returns comparisons, which SQLite prints as 1
    // when true: the end time is set and the start time is above a lower bound.
    EXPECT_EQ(Sqlite(File(), "SELECT id, name, args, ts_end IS NOT NULL, ts > 1700000000 FROM sessions"),
              "1|Newcomer|{ }|1|1\n");
    // The stored arguments end in a newline of their own and the sqlite3 tool adds one per row,
    // hence the two at the end.
    EXPECT_EQ(Sqlite(File(), "SELECT session, type, args FROM actions"), "1|say|{\"m\":\"kept\"}\n\n");
    ASSERT_EQ(again->ReadSessions().size(), 1u);
    EXPECT_EQ(again->ReadSessions()[0].name, u"Newcomer");
}

TEST_F(ChatLogDatabaseTest, EachLoginOpensASessionAndEndsTheOneBefore)
{
    ChatLogDatabase* log = Open();
    // -1 stands for "no session". It is the id before the first login and again after EndSession,
    // and lines logged in that state are not stored.
    EXPECT_EQ(log->GetSessionId(), -1);
    log->StartSession(u"Newcomer");
    const std::int64_t first = log->GetSessionId();
    // Starting a session without ending the previous one is allowed: the earlier row gets its end
    // time here, while the new one reads back with tsEnd -1 until it is ended.
    log->StartSession(u"Zoë");
    EXPECT_GT(log->GetSessionId(), first);
    const std::vector<ChatLogSession> sessions = log->ReadSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_NE(sessions[0].tsEnd, -1);
    EXPECT_EQ(sessions[1].tsEnd, -1) << "still open";
    EXPECT_EQ(sessions[1].name, u"Zoë");
    log->EndSession();
    EXPECT_EQ(log->GetSessionId(), -1);
    log->LogSay(u"after the end");
    log->WaitForPendingActions();
    EXPECT_EQ(Sqlite(File(), "SELECT count(*) FROM actions"), "0\n");
}

TEST_F(ChatLogDatabaseTest, LinesAreStoredAsCompactJsonAndReadBack)
{
    ChatLogDatabase* log = Open();
    log->StartSession(u"Newcomer");
    ColorSpans white;
    // The span covers two characters from position 0, the whole of "hi". In the JSON these become
    // l and s, and the colour is written as an unsigned number: four bytes of 255 make 4294967295.
    white.Add(Color::FromArgb(255, 255, 255, 255), 2, 0);
    log->LogChat(u"hi", white);
    log->LogSay(u"say \"é€\"");
    log->WaitForPendingActions();
    EXPECT_EQ(Sqlite(File(), "SELECT args FROM actions WHERE type = 'chat'"),
              "{\"c\":[{\"c\":4294967295,\"l\":2,\"s\":0}],\"m\":\"hi\"}\n\n");
    const std::string session = std::to_string(log->GetSessionId());
    // These two rows bypass the log to test the reader. The unknown type 'foo' is skipped, while
    // the 'chat' row with broken arguments is kept with empty text, so four rows give three
    // entries. Their ts of 1 does not move them ahead of the logged lines.
    Sqlite(File(), "INSERT INTO actions (ts, session, type, args) VALUES (1, " + session + ", 'foo', '{\"m\":\"x\"}')");
    Sqlite(File(), "INSERT INTO actions (ts, session, type, args) VALUES (1, " + session + ", 'chat', 'not json')");

    const std::vector<ChatLogEntry> entries = log->ReadActions(log->GetSessionId());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[0].text, u"hi");
    EXPECT_EQ(entries[0].spans, white);
    EXPECT_EQ(entries[1].kind, 2);
    EXPECT_EQ(entries[1].text, u"say \"é€\"");
    EXPECT_TRUE(entries[1].spans.GetSpans().empty());
    EXPECT_EQ(entries[2].text, u"") << "unreadable arguments show an empty line";
}

TEST_F(ChatLogDatabaseTest, AThousandLinesKeepTheirOrder)
{
    ChatLogDatabase* log = Open();
    log->StartSession(u"Newcomer");
    for (int i = 0; i < 1000; ++i)
        log->LogSay(Numbered(i));
    // One wait covers the thousand lines queued above; the comparison by index then shows that
    // none was lost, doubled or swapped.
    log->WaitForPendingActions();
    const std::vector<ChatLogEntry> entries = log->ReadActions(log->GetSessionId());
    ASSERT_EQ(entries.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(entries[static_cast<std::size_t>(i)].text, Numbered(i));
}

TEST_F(ChatLogDatabaseTest, AFileThatCannotBeOpenedLeavesTheLogEmpty)
{
    // A directory at the log's own path cannot be opened as a database, even by a user whom file
    // permissions would not stop.
    std::filesystem::create_directories(File());
    testing::internal::CaptureStderr();
    ChatLogDatabase* log = Open();
    log->StartSession(u"Newcomer");
    log->LogSay(u"lost");
    log->WaitForPendingActions();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log->HasDatabase());
    // One newline means one message: the failed open is reported once, and the session and line
    // that follow add nothing.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(log->ReadSessions().empty());
    EXPECT_TRUE(log->ReadActions(1).empty());
}

// A file that is not a chat log (damaged, or some other file of that name) is reported by name,
// the log works without it, and the file keeps every byte.
TEST_F(ChatLogDatabaseTest, AFileThatIsNoDatabaseIsNamedAndKept)
{
    // The first 16 bytes are a valid SQLite header string, so a look at those alone would accept
    // the file. The zero byte is added as a character because a C string literal would end at it.
    const std::string bytes = std::string("SQLite format 3") + '\0' + std::string(4000, 'x');
    m_folder.WriteFile("Velmor/Chat.log", bytes);
    testing::internal::CaptureStderr();
    ChatLogDatabase* log = Open();
    log->StartSession(u"Newcomer");
    log->LogChat(u"lost", ColorSpans());
    log->WaitForPendingActions();
    log->EndSession();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log->HasDatabase());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file's name.
    EXPECT_EQ(errors.rfind("Chat log '" + File().string() + "': ", 0), 0u) << errors;
    EXPECT_NE(errors.find("file is not a database"), std::string::npos) << errors;
    EXPECT_EQ(Testing::TempDir::ReadFile(File()), bytes);
}

// Another program's "actions" table makes the insert fail to prepare: the failure is reported,
// the transaction does not stay open, and once the table is right again later lines are written.
TEST_F(ChatLogDatabaseTest, AnInsertThatCannotBePreparedIsReportedAndLaterLinesAreWritten)
{
    // Creates the Velmor folder, which the sqlite3 tool needs because SQLite does not make missing
    // folders.
    m_folder.WriteFile("Velmor/.keep", "");
    // Open accepts this existing table, and its session column is enough for the index. The
    // missing columns matter only when a line is inserted.
    Sqlite(File(), "CREATE TABLE actions (session INTEGER, note TEXT)");
    ChatLogDatabase* log = Open();
    ASSERT_TRUE(log->HasDatabase());
    log->StartSession(u"Newcomer");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW({
        log->LogSay(u"lost");
        log->WaitForPendingActions();
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("no column named ts"), std::string::npos) << errors;

    // Another connection can write at once: nothing holds the file.
    EXPECT_EQ(Sqlite(File(), "DROP TABLE actions; CREATE TABLE actions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "session INTEGER NOT NULL, ts INTEGER NOT NULL, type TEXT NOT NULL, args TEXT NOT NULL)"),
              "");
    // The same log object and session are used again without reopening. The lost line is not
    // retried: only "kept" is in the new table.
    EXPECT_NO_THROW({
        log->LogSay(u"kept");
        log->WaitForPendingActions();
    });
    EXPECT_EQ(Sqlite(File(), "SELECT type, args FROM actions"), "say|{\"m\":\"kept\"}\n\n");
    log->EndSession();
}

} // namespace
} // namespace Corvanth
