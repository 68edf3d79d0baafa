// The art filter's apply over 50,000 entries with 5 tags each, a search text and a selected tag,
// beside a bare loop doing the same substring tests (each entry's lowered tag texts, then its
// lowered description) over the same database. Times are for one whole pass.

#include "core/GC.h"
#include "core/Text.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"
#include "tools/art/ArtFilter.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace Corvanth
{
namespace
{

constexpr int kEntries = 50000;
constexpr int kTagsPerEntry = 5;
constexpr int kTags = 40;
const std::u16string kText = u"Stone";

// Loads the database once for the process; 40 tags in 8 categories, one entry in ten described
// as stone.
void LoadDatabase()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::string rows;
    for (int tag = 1; tag <= kTags; ++tag)
        rows += "INSERT INTO tags VALUES (" + std::to_string(tag) + ", 'Tag " + std::to_string(tag) +
                "', 'Category " + std::to_string(tag % 8) + "', '" +
                (tag == kTags ? "deprecated" : "in-game") + "');";
    // The entries come from SQL itself: one statement per table rather than 300,000.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(kEntries) + ") ";
    rows += numbers + "INSERT INTO entries SELECT i, i, CASE WHEN i % 10 = 0 THEN 'Mossy stone ' ELSE 'Piece "
                      "' END || i FROM n;";
    rows += numbers + "INSERT INTO entry_files SELECT i, 'a.pc1', 64, 32 FROM n;";
    rows += numbers + ", k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < " +
            std::to_string(kTagsPerEntry - 1) + ") INSERT INTO entry_tags SELECT i, 1 + (i * 7 + j * 3) % " +
            std::to_string(kTags) + " FROM n, k ORDER BY i, j;";
    Testing::TempDir folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    Testing::WriteArtDatabase(folder / "Data/Art.frc", rows);
    ArtDatabase::Load();
    std::filesystem::current_path(previous);
}

void BM_ArtFilterApply(benchmark::State& state)
{
    LoadDatabase();
    ArtFilter* filter = GC::New<ArtFilter>();
    filter->RequireKeyword("in-game");
    filter->AddTag(4);
    filter->SetText(kText);
    std::vector<std::int32_t> matches;
    std::vector<ArtTagGroup> groups;
    for (auto _ : state)
    {
        filter->Apply(matches, groups, std::nullopt);
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_ArtFilterApply)->Unit(benchmark::kMillisecond);

void BM_BareSubstringLoop(benchmark::State& state)
{
    LoadDatabase();
    const std::u16string lowered = ToLowerAscii(kText);
    std::vector<std::int32_t> matches;
    for (auto _ : state)
    {
        matches.clear();
        for (std::int32_t artId : ArtDatabase::GetFixedIds())
        {
            const ArtEntry& entry = ArtDatabase::GetEntry(artId);
            bool found = false;
            for (std::int32_t tagId : entry.GetTags())
                if (ToLowerAscii(ArtDatabase::GetTag(tagId).GetText()).find(lowered) != std::u16string::npos)
                {
                    found = true;
                    break;
                }
            if (found || ToLowerAscii(entry.description).find(lowered) != std::u16string::npos)
                matches.push_back(artId);
        }
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_BareSubstringLoop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
