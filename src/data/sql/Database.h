#pragma once
// One open SQLite connection (art database, chat log, action log). Used by one thread at a time;
// statements keep it open through their references.

#include "core/RefCounted.h"

#include <string>

struct sqlite3;

namespace Corvanth
{

class Database : public RefCounted
{
public:
    ~Database() override;

    // Read-only; read/write; or read/write creating a missing file.
    static RefPtr<Database> Open(const std::string& path, bool writable, bool create);
    static RefPtr<Database> OpenReadOnly(const std::string& path);

    // Runs every statement of the text in turn, each stepped once to completion.
    void Execute(const std::string& sql);
    // Writes dirty cache pages to the file now.
    void Flush();
    // Whether the last failure was another connection holding the file (SQLITE_BUSY or LOCKED).
    bool IsLastErrorBusy() const;

    sqlite3* GetHandle() const { return m_handle; }

private:
    explicit Database(sqlite3* handle);

    sqlite3* m_handle;
};

} // namespace Corvanth
