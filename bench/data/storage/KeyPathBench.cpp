// Listing a float family of 200 own and 200 inherited entries (among as many keys of other
// families), beside a bare prefix and suffix test over vectors of the same keys: the storage's
// key walk should cost at most as much again as the test itself.

#include "core/GC.h"
#include "data/storage/KeyPath.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/storage/ValueType.h"
#include "data/vfs/VirtualFileSystem.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

using namespace Corvanth;

namespace
{

// Times two ways of listing the names of one float family, the storage's own walk and a plain
// string loop, over the same keys. The fixture is built on first use and shared: it fills a child
// object and its parent, then copies the float keys of both into plain vectors. Both benchmarks
// only read it, so either may run first without changing what the other sees.
struct Fixture
{
    Fixture()
    {
        storage = GC::New<ObjectStorage>(MakeRef<VirtualFileSystem>());
        parent = storage->CreateObject(nullptr);
        object = storage->CreateObject(parent);
        for (int entry = 0; entry < 200; ++entry)
        {
            object->SetFloat("Skill[Own" + std::to_string(entry) + "]", 1.0f);
            object->SetFloat("Bonus[Own" + std::to_string(entry) + "]", 1.0f);
            parent->SetFloat("Skill[Inherited" + std::to_string(entry) + "]", 2.0f);
            parent->SetFloat("Bonus[Inherited" + std::to_string(entry) + "]", 2.0f);
        }
        // The child comes before its parent, so the bare loop meets own names ahead of inherited
        // ones. Each level gives 400 keys: 200 of Skill and 200 of Bonus.
        for (StorageObject* level : {object, parent})
        {
            std::vector<std::string>& keys = levels.emplace_back();
            const FloatValueType floats;
            for (std::size_t index = 0; index < floats.GetOwnKeyCount(level); ++index)
                keys.emplace_back(floats.GetOwnKeyAt(level, index));
        }
    }

    ObjectStorage* storage = nullptr;
    StorageObject* parent = nullptr;
    StorageObject* object = nullptr;
    std::vector<std::vector<std::string>> levels;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_GetFloatKeys(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const KeyPath path(fixture.object, {"Skill"});
    for (auto _ : state)
    {
        std::vector<std::string> names = path.GetFloatKeys();
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_GetFloatKeys);

void BM_BarePrefixSuffixLoop(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const std::string_view prefix = "Skill[";
    const std::string_view suffix = "]";
    for (auto _ : state)
    {
        std::vector<std::string> names;
        for (const std::vector<std::string>& keys : fixture.levels)
            for (const std::string& key : keys)
            {
                // The size test must come first, since it keeps the length computed below from
                // wrapping under zero. "Skill[Own12]" has 12 characters, so 12 - 6 - 1 leaves the
                // 5 of "Own12".
                if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) ||
                    !key.ends_with(suffix))
                    continue;
                std::string name = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
                // A name set on both levels is listed once, at its first place. The 400 names here
                // all differ, so each search runs through the whole list gathered so far.
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(std::move(name));
            }
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_BarePrefixSuffixLoop);

} // namespace
