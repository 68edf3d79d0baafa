// libFuzzer target of the chat log "Chat.log", the SQLite file the client opens at start in the
// settings folder. An input that starts with SQLite's file header is the file itself. Any other
// input describes one in the client's schema: a flags byte (bit 0: the tables are made without
// their NOT NULL and key rules, so any value may stand anywhere) and then rows, each a table byte
// (even: sessions, odd: actions), a small integer (session id or action session), a type byte
// for actions ("chat", "say" or another) and a text with a length byte.
//
// Each input opens the file the way the client does, reads every session and its lines, starts
// a session, logs a line and ends the session. A file the client cannot use must be left as it
// was: the chat log never writes over a file it could not open.

#include "client/ChatLogDatabase.h"
#include "core/GC.h"
#include "data/sql/Database.h"
#include "data/sql/SqlException.h"
#include "data/sql/Statement.h"
#include "platform/color/ColorSpans.h"
#include "support/fuzz/FuzzWorkFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace Corvanth;

namespace
{

constexpr char kSqliteHeader[] = "SQLite format 3";
// Sessions read back per input: enough to reach every kind of row the seeds hold.
constexpr std::size_t kMaximumSessions = 64;

[[noreturn]] void Fail(const char* what, const std::string& detail = "")
{
    Testing::FuzzFail("chat log", what, detail);
}

std::filesystem::path g_folder;
std::string g_path;

void MakeOwnFolder()
{
    g_folder = Testing::FuzzWorkFolder("chatlog-fuzz");
    g_path = (g_folder / ChatLogDatabase::kFileName).string();
}

void RemoveFile()
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((g_path + suffix).c_str());
}

std::string ReadFile()
{
    std::ifstream file(g_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(g_path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file)
        Fail("cannot write the chat log file");
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string Text()
    {
        const std::size_t length = std::min<std::size_t>(Byte(), size);
        std::string text(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return text;
    }
};

void WriteRows(const std::uint8_t* data, std::size_t size)
{
    Reader reader{data, size};
    const bool loose = (reader.Byte() & 1) != 0;
    RefPtr<Database> database = Database::Open(g_path, true, true);
    if (loose)
        database->Execute("CREATE TABLE sessions (id, ts, ts_end, name, args);"
                          "CREATE TABLE actions (id, session, ts, type, args);");
    else
        database->Execute("CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, "
                          "ts_end INTEGER, name TEXT NOT NULL, args TEXT NOT NULL);"
                          "CREATE TABLE actions (id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL "
                          "REFERENCES sessions (id) ON UPDATE CASCADE ON DELETE CASCADE, ts INTEGER NOT NULL, "
                          "type TEXT NOT NULL, args TEXT NOT NULL);");
    database->Execute("BEGIN");
    static constexpr const char* kTypes[] = {"chat", "say", "emote", ""};
    while (reader.size > 0)
    {
        const bool session = (reader.Byte() & 1) == 0;
        const std::int32_t number = static_cast<std::int8_t>(reader.Byte());
        Statement insert(database, session ? "INSERT INTO sessions (id, ts, ts_end, name, args) VALUES "
                                             "(?, 1700000000, ?, ?, '{ }')"
                                           : "INSERT INTO actions (session, ts, type, args) VALUES "
                                             "(?, 1700000000, ?, ?)");
        insert.BindInt32(1, number);
        if (session)
            insert.BindInt32(2, reader.Byte() < 128 ? 1700000100 : -1);
        else
            insert.BindString(2, kTypes[reader.Byte() % std::size(kTypes)]);
        insert.BindString(3, reader.Text());
        try
        {
            insert.Execute();
        }
        catch (const SqlException&)
        {
            // A repeated session id.
        }
    }
    database->Execute("COMMIT");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeOwnFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RemoveFile();
    try
    {
        if (size >= sizeof kSqliteHeader && std::memcmp(data, kSqliteHeader, sizeof kSqliteHeader) == 0)
            WriteFile(data, size);
        else
            WriteRows(data, size);
    }
    catch (const SqlException& error)
    {
        Fail("the rows did not write:", error.what());
    }
    const std::string before = ReadFile();

    ChatLogDatabase* chatLog = ChatLogDatabase::Open(g_path);
    if (!chatLog->HasDatabase())
    {
        if (ReadFile() != before)
            Fail("a chat log the client could not open was changed");
    }
    std::size_t sessions = 0;
    for (const ChatLogSession& session : chatLog->ReadSessions())
    {
        if (++sessions > kMaximumSessions)
            break;
        for (const ChatLogEntry& entry : chatLog->ReadActions(session.id))
            if (entry.kind != 1 && entry.kind != 2)
                Fail("a line of an unknown kind was read");
    }
    chatLog->StartSession(u"Fuzz");
    ColorSpans spans;
    chatLog->LogChat(u"a line", spans);
    chatLog->LogSay(u"said");
    chatLog->WaitForPendingActions();
    if (chatLog->GetSessionId() != -1)
        chatLog->ReadActions(chatLog->GetSessionId());
    chatLog->EndSession();
    chatLog->WaitForPendingActions();
    // Every input's objects go before the next: a run that ends with more allocations than frees
    // sends libFuzzer's leak check over the whole heap.
    GC::Collect();
    return 0;
}
