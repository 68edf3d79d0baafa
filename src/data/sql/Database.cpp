/*
 * Opens and owns one SQLite connection and runs whole SQL scripts on it. Open is the way to get an
 * instance; Execute cuts a text into statements and gives each to a temporary Statement, which
 * holds a reference back to the database. Failures surface as exceptions, and IsLastErrorBusy then
 * reads the code still stored in the connection, so it must be asked before another call on that
 * connection.
 */
#include "Database.h"

#include "SqlException.h"
#include "Statement.h"

#include <cstring>
#include <sqlite3.h>

namespace Corvanth
{

Database::Database(sqlite3* handle) : m_handle(handle) {}

Database::~Database()
{
    sqlite3_close_v2(m_handle);
}

RefPtr<Database> Database::Open(const std::string& path, bool writable, bool create)
{
    int flags = SQLITE_OPEN_READONLY;
    // create has an effect only together with writable.
    if (writable)
        flags = create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READWRITE;
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (!handle)
        ThrowNullPointerException("database");
    if (result != SQLITE_OK)
    {
        // SQLite usually hands out a handle even when opening fails, and it must be closed all the
        // same.
        sqlite3_close_v2(handle);
        throw FileException("SQLite file exception for file " + path + ".");
    }
    return RefPtr<Database>(new Database(handle));
}

RefPtr<Database> Database::OpenReadOnly(const std::string& path)
{
    return Open(path, false, false);
}

void Database::Execute(const std::string& sql)
{
    RefPtr<Database> self(this);
    const char* begin = sql.c_str();
    const char* end = begin + sql.size();
    const char* tail = nullptr;
    // The first statement must exist; once one has run, a tail of only white space or comments
    // simply ends the text.
    Statement first(self, begin, static_cast<int>(sql.size() + 1), false, &tail);
    first.Execute();
    while (tail && tail < end)
    {
        const char* next = nullptr;
        sqlite3_stmt* probe = nullptr;
        // A trial run, because Statement throws on a text without a statement. For "CREATE TABLE
        // a(x); -- done" the rest after the first statement gives SQLITE_OK and no probe, which
        // ends the loop. A syntax error falls through, and the Statement below throws it with its
        // message.
        int result = sqlite3_prepare_v3(m_handle, tail, static_cast<int>(end - tail + 1), 0, &probe, &next);
        if (result == SQLITE_OK && !probe)
            break;
        sqlite3_finalize(probe);
        Statement statement(self, tail, static_cast<int>(end - tail + 1), false, &next);
        statement.Execute();
        tail = next;
    }
}

bool Database::IsLastErrorBusy() const
{
    // The low byte is the primary code: the extended code 517 (SQLITE_BUSY_SNAPSHOT) gives 5,
    // SQLITE_BUSY.
    const int code = sqlite3_errcode(m_handle) & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void Database::Flush()
{
    if (sqlite3_db_cacheflush(m_handle) != SQLITE_OK)
        throw SqlException(std::string("Failed to flush database: ") + sqlite3_errmsg(m_handle));
}

} // namespace Corvanth
