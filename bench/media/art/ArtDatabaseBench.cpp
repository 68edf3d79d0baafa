// Loading an art database of 10,000 entries (sizes, descriptions, 3,000 behaviours of every kind,
// 40 tags and 15,000 entry tags) through ArtDatabase::Load, beside the sqlite3 command-line
// program reading the same five queries from the same file (started by argv, output discarded).

#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp so that the child gets this process's environment.
extern char** environ;

using namespace Corvanth;

namespace
{

constexpr int kEntries = 10000;

// One string of five statements, so a single sqlite3 process runs them in turn. The fourth counts
// the same entry and tag pairs that the fifth then lists.
const char* const kQueries =
    "SELECT A.fixed_id AS fixed_id, B.filename AS filename, B.width AS width, B.height AS height, "
    "A.description FROM entries AS A INNER JOIN entry_files AS B ON A.id = B.id;"
    "SELECT A.fixed_id AS fixed_id, B.behavior_type AS behavior_type, B.behavior_properties AS "
    "behavior_properties, B.behavior_variants AS behavior_variants FROM entries AS A INNER JOIN "
    "entry_special_behaviors AS B ON A.id = B.entry_id;"
    "SELECT id, name, category, hint FROM tags;"
    "SELECT COUNT(1) FROM (SELECT A.fixed_id, B.tag_id FROM entries AS A INNER JOIN entry_tags AS B ON A.id "
    "= "
    "B.entry_id);"
    "SELECT A.fixed_id, B.tag_id FROM entries AS A INNER JOIN entry_tags AS B ON A.id = B.entry_id ORDER BY "
    "A.fixed_id;";

std::string Rows()
{
    // Each string is the end of a VALUES list, in the order type, properties, variants; the
    // entry's key is put in front of it.
    const char* const behaviors[] = {
        "'ground-water', NULL, NULL",
        "'wall-2state-door', NULL, NULL",
        "'ground-sink-depth', '{\"depth\": 12}', NULL",
        "'ground-speed', '{\"speed\": 0.5}', NULL",
        "'wall-stair', '{\"b\": 1, \"t\": 2}', '1,2'",
        "'wall-light', '{\"r\":1,\"g\":0.8,\"b\":0.5,\"radius\":120,\"dir\":17}', '1, 3, 5'",
    };
    std::string rows;
    for (int id = 1; id <= kEntries; ++id)
    {
        const std::string key = std::to_string(id);
        // The fixed id is offset from the row id, so entry 1 has fixed id 1001.
        rows += "INSERT INTO entries VALUES (" + key + ", " + std::to_string(1000 + id) + ", 'Wall piece " +
                key + "');INSERT INTO entry_files VALUES (" + key + ", 'Art/Walls/wall" + key +
                ".pc1', 64, 96);";
        // Ids ending in 0, 1 or 2 get a behaviour, 3,000 of the 10,000. The kind follows id % 6:
        // entry 12 takes the first, entry 11 the last.
        if (id % 10 < 3)
            rows += "INSERT INTO entry_special_behaviors VALUES (" + key + ", " + behaviors[id % 6] + ");";
        rows += "INSERT INTO entry_tags VALUES (" + key + ", " + std::to_string(1 + id % 40) + ");";
        // Every entry has one tag and even ids get a second, which makes 15,000 rows: entry 6 has
        // tags 7 and 4. The 1 + n % 40 form keeps tag ids within the 1 to 40 written below.
        if (id % 2 == 0)
            rows += "INSERT INTO entry_tags VALUES (" + key + ", " + std::to_string(1 + (id / 2) % 40) + ");";
    }
    // Every fourth tag has no category and every tenth has the hint 'all', so tag 20 has both.
    for (int tag = 1; tag <= 40; ++tag)
        rows += "INSERT INTO tags VALUES (" + std::to_string(tag) + ", 'Tag " + std::to_string(tag) + "', " +
                (tag % 4 == 0 ? "NULL" : "'Category " + std::to_string(tag % 4) + "'") + ", " +
                (tag % 10 == 0 ? "'all'" : "'deprecated,old'") + ");";
    return rows;
}

// A folder holding Data/Art.frc, made once and entered for the whole run.
struct Fixture
{
    Fixture()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char name[] = "/tmp/velmor-artdb-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("mkdtemp failed");
        folder = name;
        Testing::WriteArtDatabase(folder / "Data/Art.frc", Rows());
        // Entering the folder lets the relative path Data/Art.frc reach the file, as the sqlite3
        // arguments need.
        std::filesystem::current_path(folder);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ArtDatabaseLoad(benchmark::State& state)
{
    // Called for its effect alone: the file must exist and the folder be entered before the first
    // Load.
    TheFixture();
    for (auto _ : state)
        ArtDatabase::Load();
    // A load that gives any other number of entries is reported as an error instead of a time.
    if (ArtDatabase::GetFixedIds().size() != kEntries)
        state.SkipWithError("wrong entry count");
    ArtDatabase::Clear();
}

void BM_Sqlite3Cli(benchmark::State& state)
{
    TheFixture();
    std::vector<std::string> arguments{"sqlite3", "-batch", "-readonly", "Data/Art.frc", kQueries};
    // These pointers lead into the strings of arguments, which must stay alive and unchanged while
    // argv is in use. The null pointer added last ends the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard output is discarded; error messages from sqlite3 still reach the terminal.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order matters: a failed spawn leaves no child to wait for, and the exit code means
        // something only after a normal exit. Waiting inside the loop makes each iteration cover
        // the whole process, from start to exit.
        if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
}

} // namespace

// Wall-clock time, since the work of the sqlite3 child does not count towards this process's CPU
// time.
BENCHMARK(BM_ArtDatabaseLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Cli)->Unit(benchmark::kMillisecond)->UseRealTime();
