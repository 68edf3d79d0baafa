// One frame of a busy world: 5,000 sprites (half resting static sprites in a space, half animated
// sprites playing a code-built archive) refreshed once, plus 1,000 FindSprite calls, beside a bare
// walk of the same set with one virtual call per sprite, and the linear scan that the id index
// replaces.
#include "world/sprites/StaticSprite.h"
#include "world/support/WorldTestSupport.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

constexpr int kSprites = 5000;
constexpr int kFinds = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct World
{
    World() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        archives = GC::New<ArtArchiveManager>(fileSystem, 1.0f);
        manager = GC::New<SpriteManager>();
        manager->SetArtArchiveManager(archives);
        space = GC::New<TestSpace>();
        // Ten archives shared among the animated sprites, as a crowd of a few kinds would.
        for (int i = 0; i < 10; ++i)
        {
            const std::string name = "bench/anim" + std::to_string(i) + ".pc3";
            archives->AddArchive(
                name, GC::New<FakeArchive>(name, FakeArchive::Options{.createSeconds = 0.4f + 0.05f * i}));
            names.push_back(name);
        }
        std::mt19937 random(5);
        for (int i = 0; i < kSprites; ++i)
        {
            Sprite* sprite = nullptr;
            if (i % 2 == 0)
            {
                auto* item = GC::New<StaticSprite>();
                item->Initialize(manager);
                item->SetPosition(
                    {static_cast<std::int32_t>(random() % 512), static_cast<std::int32_t>(random() % 512), 0},
                    space, MoveMode::Target, true);
                sprite = item;
            }
            else
            {
                auto* animated = GC::New<AnimatedSprite>();
                animated->Initialize(manager);
                animated->SetAnimation(names[random() % names.size()], "create");
                sprite = animated;
            }
            sprite->SetId(i);
            ids.push_back(i);
        }
        std::shuffle(ids.begin(), ids.end(), random);
        ids.resize(kFinds);
        // Past the fade-in, so frames measure the steady state.
        for (int i = 0; i < 120; ++i)
            manager->Refresh(kFrame);
    }

    TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem;
    ArtArchiveManager* archives = nullptr;
    SpriteManager* manager = nullptr;
    TestSpace* space = nullptr;
    std::vector<std::string> names;
    std::vector<std::int32_t> ids;
};

World& TheWorld()
{
    static World world;
    return world;
}

std::string_view TypeOf(std::int32_t id)
{
    return id % 2 == 0 ? "AnimatedSpriteWithEffects" : "AnimatedSprite";
}

void BM_RefreshAndFind(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        world.manager->Refresh(kFrame);
        for (std::int32_t id : world.ids)
            benchmark::DoNotOptimize(world.manager->FindSprite(TypeOf(id), id));
    }
    state.counters["sprites"] = static_cast<double>(world.manager->GetSpriteCount());
}
BENCHMARK(BM_RefreshAndFind)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        world.manager->Refresh(kFrame);
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

void BM_FindSprite(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        for (std::int32_t id : world.ids)
            benchmark::DoNotOptimize(world.manager->FindSprite(TypeOf(id), id));
}
BENCHMARK(BM_FindSprite)->Unit(benchmark::kMillisecond);

// The walk of the set that FindSprite would make without its index.
void BM_FindSpriteByScan(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        for (std::int32_t id : world.ids)
        {
            Sprite* found = nullptr;
            for (Sprite* sprite : world.manager->GetSprites())
                if (sprite->GetId() == id && sprite->GetTypeName() == TypeOf(id))
                {
                    found = sprite;
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
}
BENCHMARK(BM_FindSpriteByScan)->Unit(benchmark::kMillisecond);

void BM_BareVirtualWalk(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (Sprite* sprite : world.manager->GetSprites())
            sum += sprite->GetTargetOpacity();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareVirtualWalk)->Unit(benchmark::kMillisecond);

} // namespace
