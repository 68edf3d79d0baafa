// One tick of 5,000 animated objects: the player's Advance by a 60 Hz step and the frame track's
// Update, per object, with the heap allocations per tick after warm-up. Beside it, in the same
// run, a plain loop over the same objects' frame arithmetic (progress, frame and fraction). The
// art has no chain members, so the tracks show no layers and no OpenGL is needed; the frame, the
// colour matrix, the events and the request checks run as in the game.

#include "CountingAllocator.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/animation/AnimationPlayer.h"
#include "media/art/ArtArchiveManager.h"
#include "media/animation/KeyframeTrack.h"
#include "media/image/programs/InputFileSystem.h"
#include "support/art/PC3Writer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

constexpr std::size_t kObjects = 5000;
constexpr float kTick = 1.0f / 60.0f;

// The archive's container bytes, served under every name.
RefPtr<InputFileSystem> ContainerFileSystem(const std::string& bytes)
{
    return MakeRef<InputFileSystem>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// A walking loop of 8 frames, a step event on frame 4 and a tint that blends over frames 0-2;
// an idle loop for every fourth object.
std::string BuildArchive()
{
    PC3Animations animations;
    animations.matrices = {{0x0421, {0.5f, 0.5f, 0.5f}}};
    PC3AnimationRecord walk{"walk", "Body", 0.1f, 2 | 8, std::vector<PC3AnimationFrame>(8)};
    walk.frames[1].matrix = 1;
    walk.frames[4].event = "step";
    PC3AnimationRecord idle{"idle", "Body", 0.125f, 0, std::vector<PC3AnimationFrame>(6)};
    animations.animations = {walk, idle};
    animations.states = {"walking", "animate"};
    animations.transitions = {{{"walk"}, 0, 0, 0}, {{"idle"}, 0, 1, 1}, {{}, 0, 0, 1}, {{}, 0, 1, 0}};
    animations.automatic = {1, 2};
    animations.records = {{"step", "Sound/step.wav", "", 0}};
    PC3Index index;
    index.chains = {{"Body", 8}};
    return BuildContainer({{"index.pc3i", WriteIndex(index)}, {"anims.pc3a", WriteAnimations(animations)}});
}

struct Scene
{
    Scene()
    {
        auto files = MakeRef<VirtualFileSystem>();
        files->Mount(ContainerFileSystem(BuildArchive()));
        manager = GC::New<ArtArchiveManager>(files, 1.0f);
        manager->OpenArchive("Art/walker.pc3");
        std::mt19937 random(7);
        for (std::size_t i = 0; i < kObjects; ++i)
        {
            auto* player = GC::New<AnimationPlayer>();
            player->SetArchiveManager(manager);
            player->SetAnimation("Art/walker.pc3", i % 4 ? "walking" : "animate");
            player->Advance(static_cast<float>(random() % 1000) / 1000.0f);
            auto* track = GC::New<KeyframeTrack>();
            track->SetPlayer(player);
            players.push_back(player);
            tracks.push_back(track);
            plain.push_back(
                {static_cast<float>(random() % 1000) / 1000.0f, i % 4 ? 0.8f : 0.75f, i % 4 ? 8u : 6u});
        }
    }

    struct PlainObject
    {
        float progress;
        float duration;
        std::uint32_t frames;
    };

    ArtArchiveManager* manager;
    std::vector<AnimationPlayer*> players;
    std::vector<KeyframeTrack*> tracks;
    std::vector<PlainObject> plain;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void Tick(Scene& scene)
{
    for (std::size_t i = 0; i < kObjects; ++i)
    {
        scene.players[i]->Advance(kTick);
        scene.tracks[i]->Update(false);
    }
}

void BM_AdvanceAndUpdate(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Warm-up: every track has made its request and every object has played a few rounds.
    for (int tick = 0; tick < 120; ++tick)
        Tick(scene);
    TaskQueue::GetMainThreadQueue()->RunPending();
    const std::size_t objects = GC::GetObjectCount();
    const std::uint64_t before = Bench::AllocationCount();
    for (auto _ : state)
        Tick(scene);
    state.counters["allocs_per_tick"] =
        static_cast<double>(Bench::AllocationCount() - before + (GC::GetObjectCount() - objects)) /
        static_cast<double>(state.iterations());
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceAndUpdate)->Unit(benchmark::kMicrosecond);

// The arithmetic the player and the track do per object, without the graph or the hooks.
void BM_PlainFrameArithmetic(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        std::uint32_t sum = 0;
        for (Scene::PlainObject& object : scene.plain)
        {
            object.progress += kTick / object.duration;
            if (object.progress >= 1.0f)
                object.progress -= 1.0f;
            const float position = static_cast<float>(object.frames) * object.progress;
            std::uint32_t frame = static_cast<std::uint32_t>(position);
            if (frame > object.frames - 1)
                frame = object.frames - 1;
            const float fraction = position - std::floor(position);
            sum += frame + (fraction > 0.5f ? 1u : 0u);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainFrameArithmetic)->Unit(benchmark::kMicrosecond);

} // namespace
