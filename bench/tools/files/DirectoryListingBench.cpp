// The file selector's listing of a directory of 5,000 entries (4,000 files of the extension and
// of others, 1,000 sub-directories: read, typed, filtered and sorted) beside a bare walk of the
// same directory with std::filesystem::directory_iterator, in the same run.

#include "core/GC.h"
#include "support/TempDir.h"
#include "tools/files/FileSelector.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace Corvanth
{
namespace
{

const Testing::TempDir& Folder()
{
    static const Testing::TempDir folder;
    static const bool made = []
    {
        for (int index = 0; index < 4000; ++index)
            std::ofstream(folder / ("map " + std::to_string(index) + (index % 2 ? ".map" : ".txt")));
        for (int index = 0; index < 1000; ++index)
            std::filesystem::create_directory(folder / ("folder " + std::to_string(index)));
        return true;
    }();
    static_cast<void>(made);
    return folder;
}

void BM_FileSelectorListing(benchmark::State& state)
{
    const std::string path = Folder().Path().string();
    FileSelector* selector = GC::New<FileSelector>();
    selector->SetExtension(".map");
    for (auto _ : state)
        benchmark::DoNotOptimize(selector->ListDirectory(path));
}
BENCHMARK(BM_FileSelectorListing)->Unit(benchmark::kMillisecond);

void BM_BareDirectoryWalk(benchmark::State& state)
{
    const std::filesystem::path path = Folder().Path();
    for (auto _ : state)
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            count += entry.path().filename().native().size();
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BareDirectoryWalk)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
