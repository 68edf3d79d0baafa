/*
 * Owns one sqlite3_stmt from preparation to finalisation and turns SQLite's result codes into
 * SqlException. The constructors compile through Prepare, binding and resetting report through
 * Check, and Execute and Read share Step. The usual order is to bind, call Read until it returns
 * false with the getters in between, then Reset before binding again, since SQLite refuses to bind
 * on a statement that is still running. The database reference keeps open the connection from
 * which the error texts are read.
 */
#include "Statement.h"

#include "SqlException.h"

#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace Corvanth
{

Statement::Statement(const RefPtr<Database>& database, const char* sql, bool persistent)
    : m_database(database)
{
    if (!database)
        ThrowNullPointerException("database");
    if (!sql)
        ThrowNullPointerException("sql");
    Prepare(sql, static_cast<int>(std::strlen(sql) + 1), persistent, nullptr);
}

Statement::Statement(const RefPtr<Database>& database, const std::string& sql, bool persistent)
    : m_database(database)
{
    if (!database)
        ThrowNullPointerException("database");
    Prepare(sql.c_str(), static_cast<int>(sql.size() + 1), persistent, nullptr);
}

// Leaves out the null checks: it is private, and Database::Execute passes itself and a pointer
// into its own text.
Statement::Statement(const RefPtr<Database>& database, const char* sql, int byteCount, bool persistent,
                     const char** tail)
    : m_database(database)
{
    Prepare(sql, byteCount, persistent, tail);
}

// The source keeps a null statement, which sqlite3_finalize ignores, so its destructor does no
// harm.
Statement::Statement(Statement&& other) noexcept
    : m_database(std::move(other.m_database)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other)
    {
        // The old statement goes before the old database reference, which may be the last one and
        // close the connection.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_database = std::move(other.m_database);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::Prepare(const char* sql, int byteCount, bool persistent, const char** tail)
{
    const char* next = nullptr;
    // Compiles only the first statement of the text; the public constructors pass no tail, so they
    // ignore whatever follows it. On an error SQLite leaves m_statement null, so the throw below
    // leaks nothing although the destructor will not run.
    int result = sqlite3_prepare_v3(m_database->GetHandle(), sql, byteCount,
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, &next);
    std::string text(sql, std::strlen(sql));
    if (result != SQLITE_OK)
        throw SqlException("New ('" + text + "'): " + sqlite3_errmsg(m_database->GetHandle()));
    // Empty text or a lone comment compiles with SQLITE_OK but yields no statement.
    if (!m_statement)
        throw SqlException("New ('" + text + "'): No statement.");
    if (tail)
        *tail = next;
}

void Statement::Check(int result, const char* operation)
{
    if (result != SQLITE_OK)
        throw SqlException(std::string(operation) + ": " + sqlite3_errmsg(m_database->GetHandle()));
}

bool Statement::Step(const char* operation)
{
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw SqlException(std::string(operation) + ": " + sqlite3_errmsg(m_database->GetHandle()));
}

void Statement::Execute()
{
    // A row counts as a failure here, so a SELECT that finds something must go through Read.
    if (Step("Execute"))
        throw SqlException(std::string("Execute: ") + sqlite3_errmsg(m_database->GetHandle()));
}

bool Statement::Read()
{
    return Step("Read");
}

void Statement::Reset()
{
    // sqlite3_reset returns the error of the last step again, so Reset also throws after a failed
    // Read or Execute, although the statement has been reset. Bound values survive it.
    Check(sqlite3_reset(m_statement), "Reset");
}

void Statement::ClearBindings()
{
    Check(sqlite3_clear_bindings(m_statement), "ClearBindings");
}

int Statement::ParameterIndex(const std::string& name)
{
    int index = sqlite3_bind_parameter_index(m_statement, name.c_str());
    // Parameters count from 1, so 0 can only mean that the name is unknown.
    if (index == 0)
        throw SqlException("Parameter name '" + name + "' not found.");
    return index;
}

void Statement::BindNull(int index)
{
    Check(sqlite3_bind_null(m_statement, index), "BindNull");
}

void Statement::BindNull(const std::string& name)
{
    BindNull(ParameterIndex(name));
}

void Statement::BindInt32(int index, std::int32_t value)
{
    Check(sqlite3_bind_int(m_statement, index, value), "BindInt32");
}

void Statement::BindInt32(const std::string& name, std::int32_t value)
{
    BindInt32(ParameterIndex(name), value);
}

void Statement::BindInt64(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(m_statement, index, value), "BindInt64");
}

void Statement::BindInt64(const std::string& name, std::int64_t value)
{
    BindInt64(ParameterIndex(name), value);
}

void Statement::BindDouble(int index, double value)
{
    Check(sqlite3_bind_double(m_statement, index, value), "BindDouble");
}

void Statement::BindDouble(const std::string& name, double value)
{
    BindDouble(ParameterIndex(name), value);
}

void Statement::BindString(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be a temporary. The explicit size
    // keeps embedded zero bytes.
    Check(sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "BindString");
}

void Statement::BindString(const std::string& name, const std::string& value)
{
    BindString(ParameterIndex(name), value);
}

void Statement::BindBool(int index, bool value)
{
    BindInt32(index, value ? 1 : 0);
}

void Statement::BindBool(const std::string& name, bool value)
{
    BindInt32(ParameterIndex(name), value ? 1 : 0);
}

void Statement::CheckColumn(int column)
{
    // sqlite3_data_count is 0 without a current row, so this also catches a getter called before
    // the first Read or after Read returned false. In a row of three columns, 0 to 2 pass.
    if (column < 0 || column >= sqlite3_data_count(m_statement))
        throw SqlException("Column out of range or past the end of the result set.");
}

std::int32_t Statement::GetInt32(int column)
{
    CheckColumn(column);
    // SQLite converts instead of failing: NULL and non-numeric text read as 0, and larger integers
    // lose their upper bits.
    return sqlite3_column_int(m_statement, column);
}

std::int64_t Statement::GetInt64(int column)
{
    CheckColumn(column);
    return sqlite3_column_int64(m_statement, column);
}

double Statement::GetDouble(int column)
{
    CheckColumn(column);
    return sqlite3_column_double(m_statement, column);
}

bool Statement::GetBool(int column)
{
    return GetInt32(column) != 0;
}

std::string Statement::GetString(int column)
{
    CheckColumn(column);
    // The text call comes first because it may convert the value to UTF-8, and the byte count must
    // be that of the converted text. NULL comes back as an empty string; only IsNull tells the two
    // apart.
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    int length = sqlite3_column_bytes(m_statement, column);
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

bool Statement::IsNull(int column)
{
    CheckColumn(column);
    // Ask before the other getters: after a type conversion SQLite no longer defines the reported
    // type.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int Statement::ColumnCount()
{
    return sqlite3_column_count(m_statement);
}

} // namespace Corvanth
