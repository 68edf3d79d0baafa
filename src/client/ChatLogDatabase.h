#pragma once
// The player's chat history: one SQLite file, "Chat.log" in the settings store's folder, with a
// session per game login and an action per chat line or spoken line. Lines are inserted in
// posting order by the database's own one-worker queue (the lines waiting when it runs in one
// transaction), so the frame loop never waits for the
// disk; sessions and the chat log window's reads run on the main thread. Every use of the
// connection holds one process-wide timed mutex. Failures are written as one line to standard
// error and never reach the caller. Registered in the GUI manager as "Chat Log".

#include "core/GCObject.h"
#include "data/sql/Database.h"
#include "platform/color/ColorSpans.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{

class GuiManager;
class TaskQueue;

struct ChatLogSession
{
    std::int64_t id = 0;
    std::int64_t ts = 0;
    // -1 while open, or when the client ended without closing it.
    std::int64_t tsEnd = -1;
    std::u16string name;
};

struct ChatLogEntry
{
    // 1 chat, 2 say.
    int kind = 1;
    std::u16string text;
    ColorSpans spans;
};

class ChatLogDatabase final : public virtual GCObject
{
public:
    static constexpr const char* kFileName = "Chat.log";
    static constexpr const char* kObjectName = "Chat Log";

    // Opens (or creates) the file and its schema; without them the object works without a
    // database: nothing is stored and every read is empty. The path defaults to the store's.
    static ChatLogDatabase* Open();
    static ChatLogDatabase* Open(const std::string& path);

    // Ends any current session and opens one for the character.
    void StartSession(const std::u16string& character);
    void EndSession();
    std::int64_t GetSessionId() const { return m_session; }

    // Queue a line under the current session (one queued with no session is dropped).
    void LogChat(std::u16string_view text, const ColorSpans& spans);
    void LogSay(std::u16string_view text);
    void QueueAction(const std::string& type, const std::string& args);
    // Waits until every line queued so far has been written (or dropped).
    void WaitForPendingActions();

    std::vector<ChatLogSession> ReadSessions();
    std::vector<ChatLogEntry> ReadActions(std::int64_t session);

    bool HasDatabase() const { return m_database.Get() != nullptr; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ChatLogDatabase); }

    // Public for GC::New; use Open.
    explicit ChatLogDatabase(const std::string& path);

    struct PendingLines;

private:
    void EndSessionLocked();

    RefPtr<Database> m_database;
    TaskQueue* m_queue = nullptr;
    std::shared_ptr<PendingLines> m_pending;
    std::int64_t m_session = -1;
};

void RegisterChatLogDatabase(ChatLogDatabase* database, GuiManager* manager);
// The object registered as "Chat Log", or null.
ChatLogDatabase* GetChatLogDatabase(GuiManager* manager);

} // namespace Corvanth
