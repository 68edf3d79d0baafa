#include "ChatLogDatabase.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "data/sql/SqlException.h"
#include "data/sql/Statement.h"
#include "gui/GuiManager.h"
#include "platform/color/Json.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace Corvanth
{
namespace
{

// A wait longer than this means a use of the connection hangs: the waiter gives up rather than
// freeze the frame loop.
constexpr std::chrono::seconds kMutexPatience{5};

std::timed_mutex& ChatLogMutex()
{
    static std::timed_mutex mutex;
    return mutex;
}

class ChatLogLock
{
public:
    explicit ChatLogLock(const char* what) : m_lock(ChatLogMutex(), kMutexPatience)
    {
        if (!m_lock.owns_lock())
            Console::WriteLine(("Chat log busy for over 5 seconds; " + std::string(what) + " skipped.").c_str());
    }
    bool Held() const { return m_lock.owns_lock(); }

private:
    std::unique_lock<std::timed_mutex> m_lock;
};

void Report(const std::exception& error)
{
    Console::WriteLine(error.what());
}

// SQLite's texts ("file is not a database") do not say which file: the player has to find it.
void ReportFile(const std::string& path, const std::exception& error)
{
    Console::WriteLine(("Chat log '" + path + "': " + error.what()).c_str());
}

// Runs the work once more when another connection held the file the first time.
template <typename Work>
void WithBusyRetry(Database& database, Work work)
{
    try
    {
        work();
    }
    catch (const SqlException&)
    {
        if (!database.IsLastErrorBusy())
            throw;
        work();
    }
}

} // namespace

// The lines queued and not yet written, shared by the database and its insert job.
struct ChatLogDatabase::PendingLines
{
    struct Line
    {
        std::int64_t session;
        std::string type;
        std::string args;
    };

    std::mutex lock;
    std::vector<Line> lines;
    // An insert job is posted and has not yet taken the lines.
    bool scheduled = false;
};

namespace
{

// A burst of lines arriving faster than they are written keeps one transaction open for this
// long at most, so that a line is on disk within about this time of being queued.
constexpr std::chrono::milliseconds kLongestTransaction{250};

// Writes the queued lines in queueing order, in one transaction for as long as more keep
// arriving while it writes (up to the longest transaction): one disk sync for a burst of lines
// instead of one per line or per share of the burst the worker happened to take.
class ChatLogActionJob final : public Task
{
public:
    ChatLogActionJob(RefPtr<Database> database, std::shared_ptr<ChatLogDatabase::PendingLines> pending)
        : m_database(std::move(database)), m_pending(std::move(pending))
    {
    }

    void Run() override
    {
        for (;;)
        {
            std::vector<ChatLogDatabase::PendingLines::Line> lines = Take();
            if (lines.empty())
                break;
            if (m_database.Get() != nullptr)
                Write(std::move(lines));
        }
        m_database = nullptr;
    }

    std::size_t GetSize() const override { return sizeof(ChatLogActionJob); }

private:
    // The lines queued so far, without those of no session. Finding none ends the job's claim:
    // the next line queued posts a new job.
    std::vector<ChatLogDatabase::PendingLines::Line> Take()
    {
        std::vector<ChatLogDatabase::PendingLines::Line> lines;
        for (;;)
        {
            {
                std::lock_guard guard(m_pending->lock);
                lines.swap(m_pending->lines);
                if (lines.empty())
                    m_pending->scheduled = false;
            }
            std::erase_if(lines, [](const auto& line) { return line.session == -1; });
            if (!lines.empty())
                return lines;
            std::lock_guard guard(m_pending->lock);
            if (!m_pending->scheduled)
                return lines;
        }
    }

    // One transaction: these lines, then those queued meanwhile until none are waiting or the
    // transaction has been open for the longest time.
    void Write(std::vector<ChatLogDatabase::PendingLines::Line> lines)
    {
        const ChatLogLock lock("chat lines");
        if (!lock.Held())
            return;
        try
        {
            WithBusyRetry(*m_database, [&] { m_database->Execute("BEGIN IMMEDIATE"); });
        }
        catch (const std::exception& error)
        {
            Report(error);
            return;
        }
        std::optional<Statement> insert;
        try
        {
            insert.emplace(m_database, "INSERT INTO actions (ts, session, type, args) VALUES "
                                       "(unixepoch(), :session, :type, :args)");
        }
        catch (const std::exception& error)
        {
            // Another program's "actions" table or a disk error: these lines are lost, and the
            // file is left free for the next lines.
            Report(error);
            Rollback();
            return;
        }
        const auto opened = std::chrono::steady_clock::now();
        for (;;)
        {
            for (const auto& line : lines)
                InsertLine(*insert, line);
            if (std::chrono::steady_clock::now() - opened >= kLongestTransaction)
                break;
            lines = TakeIfClaimed();
            if (lines.empty())
                break;
        }
        try
        {
            WithBusyRetry(*m_database, [&] { m_database->Execute("COMMIT"); });
        }
        catch (const std::exception& error)
        {
            Report(error);
            Rollback();
        }
    }

    // The lines queued meanwhile, while this job still holds the claim; none once it gave it up.
    std::vector<ChatLogDatabase::PendingLines::Line> TakeIfClaimed()
    {
        std::vector<ChatLogDatabase::PendingLines::Line> lines;
        {
            std::lock_guard guard(m_pending->lock);
            if (!m_pending->scheduled)
                return lines;
            lines.swap(m_pending->lines);
            if (lines.empty())
                m_pending->scheduled = false;
        }
        std::erase_if(lines, [](const auto& line) { return line.session == -1; });
        return lines;
    }

    void InsertLine(Statement& insert, const ChatLogDatabase::PendingLines::Line& line)
    {
        try
        {
            insert.Reset();
            insert.BindInt64(":session", line.session);
            insert.BindString(":type", line.type);
            insert.BindString(":args", line.args);
            insert.Execute();
        }
        catch (const std::exception& error)
        {
            Report(error);
        }
    }

    void Rollback()
    {
        try
        {
            m_database->Execute("ROLLBACK");
        }
        catch (const std::exception&)
        {
        }
    }

    RefPtr<Database> m_database;
    std::shared_ptr<ChatLogDatabase::PendingLines> m_pending;
};

// Runs after every job posted before it: tells the waiter that they are done.
class DrainMarker final : public Task
{
public:
    void Run() override
    {
        std::lock_guard guard(lock);
        done = true;
        wake.notify_all();
    }
    std::size_t GetSize() const override { return sizeof(DrainMarker); }

    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
};

} // namespace

ChatLogDatabase* ChatLogDatabase::Open()
{
    return Open((RegistryKey::DefaultRoot() / kFileName).string());
}

ChatLogDatabase* ChatLogDatabase::Open(const std::string& path)
{
    return GC::New<ChatLogDatabase>(path);
}

ChatLogDatabase::ChatLogDatabase(const std::string& path)
    : m_queue(GC::New<TaskQueue>(1, false)), m_pending(std::make_shared<PendingLines>())
{
    try
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        m_database = Database::Open(path, true, true);
    }
    catch (const std::exception& error)
    {
        ReportFile(path, error);
        return;
    }
    try
    {
        m_database->Execute("CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER "
                            "NOT NULL, ts_end INTEGER, name TEXT NOT NULL, args TEXT NOT NULL)");
        m_database->Execute("CREATE TABLE IF NOT EXISTS actions (id INTEGER PRIMARY KEY AUTOINCREMENT, session "
                            "INTEGER NOT NULL REFERENCES sessions (id) ON UPDATE CASCADE ON DELETE CASCADE, ts "
                            "INTEGER NOT NULL, type TEXT NOT NULL, args TEXT NOT NULL)");
        m_database->Execute("CREATE INDEX IF NOT EXISTS actions_session_index ON actions (session)");
    }
    catch (const std::exception& error)
    {
        // A file that is no database, or another program's, is left as it is.
        ReportFile(path, error);
        m_database = nullptr;
    }
}

void ChatLogDatabase::Trace()
{
    GC::AddRoot(m_queue);
}

void ChatLogDatabase::StartSession(const std::u16string& character)
{
    const ChatLogLock lock("a session start");
    if (!lock.Held())
        return;
    EndSessionLocked();
    if (m_database.Get() == nullptr)
        return;
    try
    {
        std::int64_t id = -1;
        WithBusyRetry(*m_database,
                      [&]
                      {
                          Statement insert(m_database, "INSERT INTO sessions (ts, name, args) VALUES (unixepoch(), "
                                                       ":name, :args) RETURNING id");
                          insert.BindString(":name", ToUtf8(character));
                          insert.BindString(":args", "{ }");
                          if (insert.Read())
                              id = insert.GetInt64(0);
                      });
        if (id == -1)
        {
            Console::WriteLine("Failed to insert session.");
            return;
        }
        try
        {
            m_database->Flush();
        }
        catch (const std::exception& error)
        {
            Report(error);
        }
        m_session = id;
    }
    catch (const std::exception& error)
    {
        Report(error);
        Console::WriteLine("Failed to insert session.");
    }
}

void ChatLogDatabase::EndSession()
{
    const ChatLogLock lock("a session end");
    if (lock.Held())
        EndSessionLocked();
    else
        m_session = -1;
}

void ChatLogDatabase::EndSessionLocked()
{
    if (m_database.Get() != nullptr && m_session != -1)
    {
        try
        {
            WithBusyRetry(*m_database,
                          [&]
                          {
                              Statement update(m_database, "UPDATE sessions SET ts_end = unixepoch() WHERE id = :id");
                              update.BindInt64(":id", m_session);
                              update.Execute();
                          });
            m_database->Flush();
        }
        catch (const std::exception& error)
        {
            Report(error);
        }
    }
    m_session = -1;
}

void ChatLogDatabase::LogChat(std::u16string_view text, const ColorSpans& spans)
{
    QueueAction("chat", WriteChatLogArgs(ToUtf8(text), &spans));
}

void ChatLogDatabase::LogSay(std::u16string_view text)
{
    QueueAction("say", WriteChatLogArgs(ToUtf8(text), nullptr));
}

void ChatLogDatabase::QueueAction(const std::string& type, const std::string& args)
{
    // The session is the one current now: a line queued before a login or after its end has none.
    bool post = false;
    {
        std::lock_guard guard(m_pending->lock);
        m_pending->lines.push_back({m_session, type, args});
        post = !m_pending->scheduled;
        m_pending->scheduled = true;
    }
    if (post)
        m_queue->Post(GC::New<ChatLogActionJob>(m_database, m_pending));
}

void ChatLogDatabase::WaitForPendingActions()
{
    // The queue holds the marker until it ran, and no collection runs while this thread waits:
    // collections run on the main thread, between frames. A collection pause requested before the
    // call holds the worker, so the wait ends after its limit.
    auto* marker = GC::New<DrainMarker>();
    m_queue->Post(marker);
    std::unique_lock guard(marker->lock);
    marker->wake.wait_for(guard, std::chrono::minutes(1), [marker] { return marker->done; });
}

std::vector<ChatLogSession> ChatLogDatabase::ReadSessions()
{
    std::vector<ChatLogSession> sessions;
    if (m_database.Get() == nullptr)
        return sessions;
    const ChatLogLock lock("a read of the sessions");
    if (!lock.Held())
        return sessions;
    try
    {
        Statement select(m_database, "SELECT id, ts, ts_end, name FROM sessions ORDER BY id");
        while (select.Read())
        {
            ChatLogSession session;
            session.id = select.GetInt64(0);
            session.ts = select.GetInt64(1);
            session.tsEnd = select.IsNull(2) ? -1 : select.GetInt64(2);
            session.name = FromUtf8Lenient(select.GetString(3), true);
            sessions.push_back(std::move(session));
        }
    }
    catch (const std::exception& error)
    {
        Report(error);
    }
    return sessions;
}

std::vector<ChatLogEntry> ChatLogDatabase::ReadActions(std::int64_t session)
{
    std::vector<ChatLogEntry> entries;
    if (m_database.Get() == nullptr)
        return entries;
    const ChatLogLock lock("a read of a session");
    if (!lock.Held())
        return entries;
    try
    {
        Statement select(m_database, "SELECT type, args FROM actions WHERE session = :session ORDER BY id");
        select.BindInt64(":session", session);
        while (select.Read())
        {
            const std::string type = select.GetString(0);
            ChatLogEntry entry;
            if (type == "chat")
                entry.kind = 1;
            else if (type == "say")
                entry.kind = 2;
            else
                continue;
            std::string text;
            ReadChatLogArgs(select.GetString(1), text, entry.spans);
            entry.text = FromUtf8Lenient(text, true);
            entries.push_back(std::move(entry));
        }
    }
    catch (const std::exception& error)
    {
        Report(error);
    }
    return entries;
}

void RegisterChatLogDatabase(ChatLogDatabase* database, GuiManager* manager)
{
    (*manager)[ChatLogDatabase::kObjectName] = database;
}

ChatLogDatabase* GetChatLogDatabase(GuiManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    const auto& objects = manager->GetNamedObjects();
    const auto found = objects.find(ChatLogDatabase::kObjectName);
    return found != objects.end() ? dynamic_cast<ChatLogDatabase*>(found->second) : nullptr;
}

} // namespace Corvanth
