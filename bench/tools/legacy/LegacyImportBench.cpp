// The converters' own cost beside the storage work they cause: ImportObjectsDat over 5,000 items
// against the same storage calls replayed from the converted values (goal: at most 1.5 times),
// and IniFile::Load of 1 MiB against a std::getline split at "=" (goal: at most 3 times).

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/FileOperations.h"
#include "data/vfs/Path.h"
#include "tools/legacy/IniFile.h"
#include "tools/legacy/ObjectsImporter.h"
#include "tools/support/LegacyRecord.h"

#include <benchmark/benchmark.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

// Items are numbered 0 to 4999. The number picks a record's contents, its place in the table and
// the object path read back after the import, and both object benchmarks report this count per
// pass so that their rates compare directly.
constexpr int kItems = 5000;

// What the converter left on one item: its parent and its own values.
struct ConvertedItem
{
    std::string path;
    std::string parent;
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::string, std::int32_t>> integers;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, bool>> booleans;
};

// Items of every kind with the values that make each step of the converter write.
Testing::LegacyRecord BenchItem(int number)
{
    // The item number modulo the 14 entries picks the type, so item 15 takes index 1, which is
    // type 2.
    static constexpr std::uint8_t kTypes[] = {1, 2, 3, 4, 5, 8, 9, 14, 15, 16, 20, 22, 23, 42};
    const std::uint8_t type = kTypes[number % std::size(kTypes)];
    Testing::LegacyRecord record(Testing::kObjectRecord);
    // Both 25-byte text fields are filled with spaces before the text goes in, so the bytes after
    // a short name such as "Item 7" are blanks.
    record.Fill(0, 25, ' ').Text(0, 25, "Item " + std::to_string(number)).Fill(25, 25, ' ').Text(25, 25, "Items");
    record.U8(54, type).U8(71, static_cast<std::uint8_t>(number % 6)).U8(52, 7).U8(53, 9).U16(50, 3);
    record.U16(67, type == 8 ? 1 : 20).U16(69, 25).U8(75, 3).U8(76, 9).U8(77, 4).U8(87, 40).U8(88, 50);
    // The fill covers bytes 81 to 86, and the write to 81 must follow it or 130 would be
    // overwritten by 127.
    record.Fill(81, 6, static_cast<char>(127)).U8(81, 130).U16(106, 2).U16(108, 3).U32(157, 120);
    record.I16(163, -20).U16(55, 10).U16(151, 4).U8(78, 116).U8(79, 108).U8(80, 100);
    // As 14 is a multiple of 7, this holds only at type indexes 0 and 7, so only items of types 1
    // and 14 get these fields.
    if (number % 7 == 0)
        record.U8(175, 1).U16(176, 300).U16(178, 255);
    return record;
}

// Runs the importer once, untimed, and records what it stored, so that the replay can make the
// storage calls without any conversion. The table stays in the data folder for the timed imports.
struct ObjectsFixture
{
    ObjectsFixture()
    {
        std::vector<Testing::LegacyRecord> records;
        for (int number = 0; number < kItems; ++number)
            records.push_back(BenchItem(number));
        data.WriteTable("objects.dat", records);

        ObjectStorage* storage = data.NewStorage();
        Tools::ImportObjectsDat(storage, data.FileSystem());
        for (int number = 0; number < kItems; ++number)
        {
            ConvertedItem& item = items.emplace_back();
            item.path = "Data/Objects/" + std::to_string(number) + ".xml";
            StorageObject* object = storage->Get(item.path);
            // Each imported object must have a parent. Its name is kept rather than the pointer,
            // because the replay looks the parent up again in its own storage.
            item.parent = object->GetParent()->GetName();
            for (std::size_t index = 0; index < object->GetStringCount(); ++index)
            {
                const std::string key = object->GetStringKeyAt(index);
                // The value is copied into the item, which outlives this storage: the fixture
                // keeps no pointer to it after the constructor.
                item.strings.emplace_back(key, std::string(object->GetOwnString(key)));
            }
            for (std::size_t index = 0; index < object->GetIntegerCount(); ++index)
            {
                const std::string key = object->GetIntegerKeyAt(index);
                item.integers.emplace_back(key, object->GetOwnInteger(key));
            }
            for (std::size_t index = 0; index < object->GetFloatCount(); ++index)
            {
                const std::string key = object->GetFloatKeyAt(index);
                item.floats.emplace_back(key, object->GetOwnFloat(key));
            }
            for (std::size_t index = 0; index < object->GetBooleanCount(); ++index)
            {
                const std::string key = object->GetBooleanKeyAt(index);
                item.booleans.emplace_back(key, object->GetOwnBoolean(key));
            }
        }
        Collect();
    }

    // The shared queues are added as roots before the collection, so that objects reachable only
    // through them are not taken for garbage. Being static, it also serves the INI benchmark
    // without building the object fixture.
    static void Collect()
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::Collect();
    }

    Testing::LegacyDataFolder data;
    std::vector<ConvertedItem> items;
};

ObjectsFixture& GetObjectsFixture()
{
    static ObjectsFixture fixture;
    return fixture;
}

void BM_ImportObjectsDat(benchmark::State& state)
{
    ObjectsFixture& fixture = GetObjectsFixture();
    for (auto _ : state)
    {
        // Each pass imports into a new storage, so no pass finds the objects of an earlier one.
        ObjectStorage* storage = fixture.data.NewStorage();
        Tools::ImportObjectsDat(storage, fixture.data.FileSystem());
        benchmark::DoNotOptimize(storage);
        // The garbage of a pass is collected off the clock, so its cost neither counts here nor
        // falls into a later pass.
        state.PauseTiming();
        ObjectsFixture::Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ImportObjectsDat)->Unit(benchmark::kMillisecond);

// Repeats the import's result with storage calls alone, so the time above this one is the
// converter's own. Only the final value of each key is replayed: a key the converter set twice is
// set once here.
void BM_ReplayObjectStorageCalls(benchmark::State& state)
{
    ObjectsFixture& fixture = GetObjectsFixture();
    for (auto _ : state)
    {
        ObjectStorage* storage = fixture.data.NewStorage();
        for (const ConvertedItem& item : fixture.items)
        {
            StorageObject* object = storage->GetWithFlags(item.path, true);
            object->ChangeParent(storage->Get(item.parent));
            for (const auto& [key, value] : item.strings)
                object->SetString(key, value);
            for (const auto& [key, value] : item.integers)
                object->SetInteger(key, value);
            for (const auto& [key, value] : item.floats)
                object->SetFloat(key, value);
            for (const auto& [key, value] : item.booleans)
                object->SetBoolean(key, value);
        }
        benchmark::DoNotOptimize(storage);
        state.PauseTiming();
        ObjectsFixture::Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ReplayObjectStorageCalls)->Unit(benchmark::kMillisecond);

struct IniFixture
{
    IniFixture()
    {
        std::string text = "[Descriptions]\r\n";
        // Stops at the first whole line that reaches 1,048,576 bytes, so the text runs slightly
        // over and the real size is kept for the throughput. The number in each key keeps the keys
        // distinct.
        for (int number = 0; text.size() < 1024 * 1024; ++number)
            text += "Spell Name " + std::to_string(number) +
                    "=A description of the spell, with (some) words and 25% more.\r\n";
        data.WriteFile("spelldb2.dat", text);
        path = MakeRef<Path>(RefPtr<VirtualFileSystem>(data.FileSystem()), "spelldb2.dat");
        bytes = static_cast<std::int64_t>(text.size());
    }

    Testing::LegacyDataFolder data;
    RefPtr<Path> path;
    std::int64_t bytes = 0;
};

IniFixture& GetIniFixture()
{
    static IniFixture fixture;
    return fixture;
}

void BM_IniFileLoad(benchmark::State& state)
{
    IniFixture& fixture = GetIniFixture();
    for (auto _ : state)
    {
        // A new object each pass keeps sections loaded earlier out of the measurement.
        Tools::IniFile* ini = GC::New<Tools::IniFile>(fixture.path);
        ini->Load();
        benchmark::DoNotOptimize(ini->GetSections().size());
        state.PauseTiming();
        ObjectsFixture::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fixture.bytes);
}
BENCHMARK(BM_IniFileLoad)->Unit(benchmark::kMillisecond);

// The baseline reads the same file inside the timed loop, and its maps are also built and freed
// there.
void BM_GetlineSplit(benchmark::State& state)
{
    IniFixture& fixture = GetIniFixture();
    for (auto _ : state)
    {
        std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections;
        std::istringstream lines(ReadAllText(*fixture.data.FileSystem(), "spelldb2.dat"));
        std::string line;
        std::string section;
        while (std::getline(lines, line))
        {
            // std::getline removes only the line feed. A carriage return left on "[Descriptions]"
            // would make the section name "Descriptions]" and would also end every value.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.front() == '[')
            {
                // Drops both brackets: the 14 characters of "[Descriptions]" give substr(1, 12),
                // "Descriptions".
                section = line.substr(1, line.size() - 2);
                continue;
            }
            // Splits at the first equals sign, so later ones stay in the value. Lines without one
            // are skipped, and a repeated key keeps its last value.
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos)
                sections[section][line.substr(0, equals)] = line.substr(equals + 1);
        }
        benchmark::DoNotOptimize(sections.size());
    }
    state.SetBytesProcessed(state.iterations() * fixture.bytes);
}
BENCHMARK(BM_GetlineSplit)->Unit(benchmark::kMillisecond);

} // namespace
