#pragma once
// One prepared SQLite statement with parameters bound by index or by name (with its prefix
// character). Move-only; used by the thread that uses its database.

#include "Database.h"

#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace Corvanth
{

class Statement
{
public:
    Statement(const RefPtr<Database>& database, const char* sql, bool persistent = false);
    Statement(const RefPtr<Database>& database, const std::string& sql, bool persistent = false);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // One step that must finish the statement.
    void Execute();
    // One step: true on a row, false when done.
    bool Read();
    void Reset();
    void ClearBindings();

    void BindNull(int index);
    void BindNull(const std::string& name);
    void BindInt32(int index, std::int32_t value);
    void BindInt32(const std::string& name, std::int32_t value);
    void BindInt64(int index, std::int64_t value);
    void BindInt64(const std::string& name, std::int64_t value);
    void BindDouble(int index, double value);
    void BindDouble(const std::string& name, double value);
    void BindString(int index, const std::string& value);
    void BindString(const std::string& name, const std::string& value);
    void BindBool(int index, bool value);
    void BindBool(const std::string& name, bool value);

    std::int32_t GetInt32(int column);
    std::int64_t GetInt64(int column);
    double GetDouble(int column);
    bool GetBool(int column);
    std::string GetString(int column);
    bool IsNull(int column);
    int ColumnCount();

private:
    friend class Database;

    // Prepares the first statement of byteCount bytes at sql; tail receives where the next begins.
    Statement(const RefPtr<Database>& database, const char* sql, int byteCount, bool persistent,
              const char** tail);

    void Prepare(const char* sql, int byteCount, bool persistent, const char** tail);
    void Check(int result, const char* operation);
    int ParameterIndex(const std::string& name);
    void CheckColumn(int column);
    bool Step(const char* operation);

    RefPtr<Database> m_database;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace Corvanth
