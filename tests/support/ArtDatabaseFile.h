#pragma once
// Writes a real SQLite art database in the client's table layout, with the rows given as SQL.
// Shared by the art database tests, the art archive tests and the benchmarks.

#include "data/sql/Database.h"

#include <filesystem>
#include <string>

namespace Corvanth::Testing
{

inline constexpr const char* kArtDatabaseSchema =
    "CREATE TABLE entries(id INTEGER PRIMARY KEY, fixed_id INTEGER, description TEXT);"
    "CREATE TABLE entry_files(id INTEGER, filename TEXT, width INTEGER, height INTEGER);"
    "CREATE TABLE entry_special_behaviors(entry_id INTEGER, behavior_type TEXT, behavior_properties TEXT,"
    " behavior_variants TEXT);"
    "CREATE TABLE tags(id INTEGER, name TEXT, category TEXT, hint TEXT);"
    "CREATE TABLE entry_tags(entry_id INTEGER, tag_id INTEGER);";

// Replaces the file (making its folder) with a database of the schema and the given statements.
inline void WriteArtDatabase(const std::filesystem::path& file, const std::string& rows)
{
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    RefPtr<Database> database = Database::Open(file.string(), true, true);
    database->Execute("PRAGMA synchronous = OFF;" + std::string(kArtDatabaseSchema) + "BEGIN;" + rows +
                      "COMMIT;");
}

} // namespace Corvanth::Testing
