// libFuzzer target of the art database "Data/Art.frc", an SQLite file read from the working folder.
// An input that starts with SQLite's file header is the file itself. Any other input describes
// one: a flags byte (bit 0: columns declared without types, so values keep the storage class they
// were given; bit 1: the table that bits 2-4 pick is left out) and then rows, each a table byte
// (entries, entry_files, entry_special_behaviors, tags, entry_tags) and one value per column:
// a type byte (NULL, small integer, 64-bit integer, text with a length byte (255: a 16-bit length
// follows), real, or one of a list of known texts) and its bytes.
//
// Each input runs in a folder of its own (under /dev/shm when it can). Load must succeed or fail
// with one of the errors it names; what it loaded must keep the store's rules, and every question
// of the store and of the PC1 load-options hook must answer.

#include "core/Exceptions.h"
#include "data/sql/Database.h"
#include "data/sql/SqlException.h"
#include "data/sql/Statement.h"
#include "media/art/ArtDatabase.h"
#include "media/art/PC1Archive.h"
#include "media/image/ImageCodec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace Corvanth;

namespace
{

constexpr char kSqliteHeader[] = "SQLite format 3";

struct Table
{
    const char* name;
    const char* typed;
    const char* untyped;
    int columns;
};

constexpr Table kTables[] = {
    {"entries", "id INTEGER PRIMARY KEY, fixed_id INTEGER, description TEXT", "id, fixed_id, description", 3},
    {"entry_files", "id INTEGER, filename TEXT, width INTEGER, height INTEGER", "id, filename, width, height",
     4},
    {"entry_special_behaviors",
     "entry_id INTEGER, behavior_type TEXT, behavior_properties TEXT, behavior_variants TEXT",
     "entry_id, behavior_type, behavior_properties, behavior_variants", 4},
    {"tags", "id INTEGER, name TEXT, category TEXT, hint TEXT", "id, name, category, hint", 4},
    {"entry_tags", "entry_id INTEGER, tag_id INTEGER", "entry_id, tag_id", 2},
};

// Texts the tables hold, for the known-text value type.
constexpr const char* kTexts[] = {
    "ground-water",
    "ground-lava",
    "ground-mining",
    "ground-bridge",
    "ground-decal",
    "ground-sink-depth",
    "ground-speed",
    "wall-choppable-tree",
    "wall-walk-through",
    "wall-see-through",
    "wall-2state-visual",
    "wall-2state-door",
    "wall-stair",
    "wall-light",
    "{\"depth\": -20}",
    "{\"speed\": 2.5}",
    "{\"b\": 3, \"t\": 4294967295}",
    "{\"radius\": 300, \"r\": 1, \"g\": 0.5, \"b\": 0, \"dir\": 17}",
    "{\"radius\": 1e400, \"r\": -1, \"g\": 2, \"b\": 1e-400}",
    "1, 2 ,+3,8",
    "-1,9,0",
    "all",
    "all,wall,floor",
    "ArtDir/3/5.pc1",
    " Walls/stone.pc1\t",
    "Trees",
};

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "art database: %s %s\n", what, detail);
    std::abort();
}

void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

std::string g_folder;

void RemoveOwnFolder()
{
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
}

void MakeOwnFolder()
{
    if (!g_folder.empty())
        return;
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string folder = (base / "velmor-art-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        Fail("cannot make a working folder in", base.c_str());
    g_folder = folder;
    // The folder goes when the fuzzer exits normally; a crash leaves it for a look.
    std::atexit(RemoveOwnFolder);
    std::filesystem::create_directory(g_folder + "/Data");
}

// The database is read relative to the working folder, so each input runs inside the own folder;
// between inputs the fuzzer's own folder is current again, for its relative corpus paths.
class InOwnFolder
{
public:
    InOwnFolder() : m_previous(open(".", O_RDONLY | O_DIRECTORY))
    {
        MakeOwnFolder();
        if (m_previous < 0 || chdir(g_folder.c_str()) != 0)
            Fail("cannot enter the working folder", g_folder.c_str());
    }
    ~InOwnFolder()
    {
        if (fchdir(m_previous) != 0)
            Fail("cannot leave the working folder");
        close(m_previous);
    }
    InOwnFolder(const InOwnFolder&) = delete;
    InOwnFolder& operator=(const InOwnFolder&) = delete;

private:
    int m_previous;
};

void RemoveFile()
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((std::string(ArtDatabase::kPath) + suffix).c_str());
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;

    bool AtEnd() const { return size == 0; }
    std::uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::uint64_t Bytes(std::size_t count)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint64_t{Byte()} << (8 * i);
        return value;
    }
    // A length byte, or 255 and a 16-bit length.
    std::string Text()
    {
        std::size_t length = Byte();
        if (length == 255)
            length = Bytes(2);
        length = std::min(length, size);
        std::string text(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return text;
    }
};

void BindValue(Statement& statement, int index, Reader& reader)
{
    switch (reader.Byte() % 6)
    {
    case 0:
        statement.BindNull(index);
        break;
    case 1:
        statement.BindInt32(index, static_cast<std::int8_t>(reader.Byte()));
        break;
    case 2:
        statement.BindInt64(index, static_cast<std::int64_t>(reader.Bytes(8)));
        break;
    case 3:
        statement.BindString(index, reader.Text());
        break;
    case 4:
    {
        const std::uint64_t bits = reader.Bytes(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        statement.BindDouble(index, value);
        break;
    }
    default:
        statement.BindString(index, kTexts[reader.Byte() % std::size(kTexts)]);
        break;
    }
}

void WriteRows(const std::uint8_t* data, std::size_t size)
{
    Reader reader{data, size};
    const std::uint8_t flags = reader.Byte();
    const bool typed = (flags & 1) == 0;
    const std::size_t dropped = (flags & 2) ? ((flags >> 2) & 7) % std::size(kTables) : std::size(kTables);
    RefPtr<Database> database = Database::Open(ArtDatabase::kPath, true, true);
    {
        // The journal would only cost time: the file is made anew for every input.
        Statement journal(database, "PRAGMA journal_mode = OFF");
        while (journal.Read())
        {
        }
    }
    std::string schema = "PRAGMA synchronous = OFF;";
    for (std::size_t i = 0; i < std::size(kTables); ++i)
        if (i != dropped)
            schema += std::string("CREATE TABLE ") + kTables[i].name + "(" +
                      (typed ? kTables[i].typed : kTables[i].untyped) + ");";
    database->Execute(schema + "BEGIN;");
    while (!reader.AtEnd())
    {
        const std::size_t table = reader.Byte() % std::size(kTables);
        if (table == dropped)
            continue;
        std::string sql = std::string("INSERT INTO ") + kTables[table].name + " VALUES (?";
        for (int i = 1; i < kTables[table].columns; ++i)
            sql += ", ?";
        Statement insert(database, sql + ")");
        for (int i = 0; i < kTables[table].columns; ++i)
            BindValue(insert, i + 1, reader);
        try
        {
            insert.Execute();
        }
        catch (const SqlException&)
        {
            // A repeated primary key, or a text where only an integer may stand.
        }
    }
    database->Execute("COMMIT;");
}

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(ArtDatabase::kPath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file)
        Fail("cannot write the database file");
}

void CheckStore()
{
    std::set<std::int32_t> ids;
    for (const std::int32_t id : ArtDatabase::GetFixedIds())
    {
        Check(ids.insert(id).second, "a fixed id stored twice");
        const ArtEntry& entry = ArtDatabase::GetEntry(id);
        if (id == 0)
        {
            Check(entry.filename.empty(), "id 0 answers an entry");
            continue;
        }
        Check(!entry.filename.empty(), "a stored entry without a file name");
        Check(&ArtDatabase::GetFilename(id) == &entry.filename, "the file name is not the entry's");
        Check(entry.sinkDepth >= -96 && entry.sinkDepth <= 96, "sink depth out of range");
        Check(!(entry.speed < 0.0f || entry.speed > 4.0f), "speed out of range");
        Check(entry.tagCount >= 0 && (entry.tagCount == 0) == (entry.tags == nullptr), "tag array");
        for (std::size_t i = 0; i < ArtEntry::kVariants; ++i)
        {
            const ArtLight& light = entry.lights[i];
            Check(light.radius >= 0.0f && light.radius <= 250.0f, "light radius out of range");
            std::int32_t first = 0;
            std::int32_t second = 0;
            ArtLight::DecodeDirection(light.direction, first, second);
            Check(std::abs(first) + std::abs(second) <= 1, "light direction");
            volatile float angle = ArtLight::DirectionAngle(light.direction);
            (void)angle;
        }
        // Unsigned, so the sum of any tag ids wraps rather than overflows.
        volatile std::uint32_t sink = 0;
        for (const std::int32_t tag : entry.GetTags())
            sink = sink + static_cast<std::uint32_t>(tag) + ArtDatabase::MatchesTag(entry, tag) +
                   static_cast<std::uint32_t>(ArtDatabase::GetTag(tag).GetText().size());
        for (const char* word : {"all", "wall", ""})
            sink = sink + ArtDatabase::HasTagWithHint(word, entry);
        (void)sink;

        // The PC1 hook of creature art reads the entry's size.
        if (id > 3000 && id <= 3999)
        {
            ImageLoadOptions options;
            PC1Archive::FillOptionsFromArtDatabase("ArtDir/3/" + std::to_string(id - 3000) + ".pc1", options);
            Check((options.cropFlag != 0) == entry.HasSize(), "crop without a size");
            Check(!options.anchorFlag || (options.cropFlag && entry.height > 16), "anchor without height");
        }
    }
    for (const std::int32_t tag : ArtDatabase::GetTagIds())
    {
        const ArtTag& stored = ArtDatabase::GetTag(tag);
        volatile std::size_t sink = stored.GetText().size() + stored.Contains("all");
        (void)sink;
    }
}

} // namespace

// The working folder is made before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeOwnFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InOwnFolder folder;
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
    try
    {
        ArtDatabase::Load();
        CheckStore();
    }
    catch (const FileException&)
    {
        // The file does not open (SQLite's open errors).
    }
    catch (const SqlException&)
    {
        // Malformed files, missing tables or columns.
    }
    catch (const UnicodeException&)
    {
        // A description, tag name or category that is not UTF-8.
    }
    catch (const BadImageFormatException&)
    {
        // Duplicate fixed ids; tag rows that disagree with their count.
    }
    catch (const std::invalid_argument&)
    {
        // A variant list entry that is not a number.
    }
    catch (const std::bad_alloc&)
    {
    }
    ArtDatabase::Clear();
    return 0;
}
