// Loading a 5 MB storage document, beside a bare parse of the same bytes by the XML library
// under it: the storage's own work (values, maps, embedded objects) should stay below half the
// parse time. And a new instance of a template beside many live ones: it should cost the same as
// one of a template with none.

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>
#include <string>
#include <tinyxml.h>

using namespace Corvanth;

namespace
{

struct Fixture
{
    Fixture()
    {
        RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        ObjectStorage* storage = GC::New<ObjectStorage>(fileSystem);
        StorageObject* root = storage->GetWithFlags("big.xml", true);
        // Templates of a game data set: many embedded records with a few values of each kind.
        for (int record = 0; bytes.size() < 5u * 1024 * 1024; ++record)
        {
            StorageObject* item = storage->CreateObject(nullptr);
            for (int value = 0; value < 8; ++value)
            {
                const std::string key = "Value" + std::to_string(value);
                item->SetInteger(key, record * 8 + value);
                item->SetFloat(key, static_cast<float>(record) * 0.37f + value);
                item->SetString(key, "Text of record " + std::to_string(record));
            }
            item->SetBoolean("Enabled", record % 2 == 0);
            root->SetEmbed("Item[" + std::to_string(record) + "]", item);
            if (record % 1000 == 999)
            {
                root->Save();
                bytes = Testing::TempDir::ReadFile(folder / "big.xml");
            }
        }
        root->Save();
        bytes = Testing::TempDir::ReadFile(folder / "big.xml");
        fileSystemRef = fileSystem;
    }

    Testing::TempDir folder;
    std::string bytes;
    RefPtr<VirtualFileSystem> fileSystemRef;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BareXmlParse(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const std::string path = (fixture.folder / "big.xml").string();
    for (auto _ : state)
    {
        const std::string bytes = ReadFileBytes(path);
        TiXmlDocument document;
        document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}

void StorageLoad(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        ObjectStorage* storage = GC::New<ObjectStorage>(fixture.fileSystemRef);
        benchmark::DoNotOptimize(storage->Get("big.xml"));
        state.PauseTiming();
        GC::Collect();
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(fixture.bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}

// Instances of one template with range(0) live instances beside them (kept alive by an embedding
// document, as an inventory keeps its items).
void CreateInstance(benchmark::State& state)
{
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = GC::New<ObjectStorage>(fileSystem);
    StorageObject* templateObject = storage->CreateObject(nullptr);
    StorageObject* holder = storage->CreateObject(nullptr);
    for (std::int64_t index = 0; index < state.range(0); ++index)
        holder->SetEmbed("Item[" + std::to_string(index) + "]", storage->CreateObject(templateObject));
    for (auto _ : state)
        benchmark::DoNotOptimize(storage->CreateObject(templateObject));
    GC::AddRoot(storage);
    GC::Collect();
}

} // namespace

BENCHMARK(CreateInstance)->Arg(0)->Arg(20000)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageLoad)->Unit(benchmark::kMillisecond);
