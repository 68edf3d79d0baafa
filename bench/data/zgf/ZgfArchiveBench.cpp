// Archive against loose files: opening and reading every member of a 10,000-member archive
// (1-64 KiB each) beside the same files through NativeFileSystem, and name lookups per second.

#include "data/vfs/FileOperations.h"
#include "data/stream/NativeFileStream.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/zgf/Zgf.h"
#include "data/zgf/ZgfArchive.h"
#include "data/zgf/ZgfEntryStream.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Corvanth;
namespace fs = std::filesystem;

namespace
{

// Writes the same generated contents once as loose files and once as members of an archive, then
// times reading them all back both ways and looking up names in the archive. The shared fixture is
// built on first use, in a temporary folder that its destructor removes at program exit. It also
// keeps the names written, a list of names that were not, and the byte total from which both read
// benchmarks report their throughput.
constexpr int kMembers = 10000;

// The fixture: a folder of loose files and an archive of the same files, built once.
struct Fixture
{
    Fixture()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/velmor-zgf-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        // The fixed seed gives the same sizes on each run with the same standard library, so that
        // results can be compared.
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> size(1024, 65536);
        std::string data;
        std::FILE* file = std::fopen((root / "bench.zgf").c_str(), "w+b");
        ZgfContext* context = nullptr;
        zgf_create(&context);
        zgf_use_stdio(context, file);
        // The count given here has to agree with the number of zgf_write_add calls in the loop.
        zgf_write_begin(context, kMembers);
        for (int i = 0; i < kMembers; ++i)
        {
            // The remainder spreads the members over 50 folders of 200 each: number 123 becomes
            // "Art/Dir23/item123.bin".
            const std::string name =
                "Art/Dir" + std::to_string(i % 50) + "/item" + std::to_string(i) + ".bin";
            // Each member repeats a single byte, the low eight bits of its number: member 257 is
            // filled with 1.
            data.assign(static_cast<std::size_t>(size(random)), static_cast<char>(i));
            fs::create_directories((root / "loose" / name).parent_path());
            std::ofstream(root / "loose" / name, std::ios::binary)
                .write(data.data(), static_cast<std::streamsize>(data.size()));
            zgf_write_add(context, name.c_str(), data.data(), static_cast<std::uint32_t>(data.size()));
            names.push_back(name);
            // An absent name shares its folder with present ones, so it differs from them only in
            // its last part.
            absent.push_back("Art/Dir" + std::to_string(i % 50) + "/missing" + std::to_string(i) + ".bin");
            totalBytes += data.size();
        }
        // The context writes through the file, so it is finished and destroyed before the file is
        // closed. Closing flushes what stdio still buffers, which has to happen before OpenArchive
        // reads the file by its path.
        zgf_write_finish(context);
        zgf_destroy(&context);
        std::fclose(file);
    }
    ~Fixture() { fs::remove_all(root); }

    fs::path root;
    std::vector<std::string> names;
    std::vector<std::string> absent;
    std::int64_t totalBytes = 0;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

RefPtr<ZgfArchive> OpenArchive(const Fixture& fixture)
{
    return MakeRef<ZgfArchive>(
        MakeRef<NativeFileStream>(fixture.root / "bench.zgf", FileAccess::Read, "bench.zgf"));
}

void BM_ArchiveOpenAndReadAllMembers(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        // Opening sits inside the timed loop, so each run pays for a new stream and archive as
        // well as for the reads.
        RefPtr<ZgfArchive> archive = OpenArchive(fixture);
        for (const std::string& name : fixture.names)
            benchmark::DoNotOptimize(Stream::ReadAll(*archive->OpenEntry(name)));
    }
    state.SetBytesProcessed(state.iterations() * fixture.totalBytes);
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_ArchiveOpenAndReadAllMembers)->Unit(benchmark::kMillisecond);

void BM_LooseFilesReadAll(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    // The file system is mounted before the loop, so only finding and reading the files is timed.
    auto vfs = MakeRef<VirtualFileSystem>();
    vfs->Mount(MakeRef<NativeFileSystem>((fixture.root / "loose").string()));
    for (auto _ : state)
    {
        for (const std::string& name : fixture.names)
            benchmark::DoNotOptimize(ReadAllBytes(*vfs, name));
    }
    state.SetBytesProcessed(state.iterations() * fixture.totalBytes);
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_LooseFilesReadAll)->Unit(benchmark::kMillisecond);

void Lookups(benchmark::State& state, const std::vector<std::string>& names)
{
    RefPtr<ZgfArchive> archive = OpenArchive(GetFixture());
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state)
    {
        std::uint32_t index = 0;
        // A result of zero counts as a hit; the comparison binds tighter than the addition, so
        // each lookup adds 0 or 1.
        found += zgf_find(archive->GetContext(), names[i].c_str(), &index) == 0;
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
    // The share of lookups that hit: 1 if all names were found, 0 if none was. It shows that the
    // two benchmarks really take the different paths they are meant to time.
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_LookupPresent(benchmark::State& state)
{
    Lookups(state, GetFixture().names);
}
BENCHMARK(BM_LookupPresent);

void BM_LookupAbsent(benchmark::State& state)
{
    Lookups(state, GetFixture().absent);
}
BENCHMARK(BM_LookupAbsent);

} // namespace
