// One frame of particles: 100 legacy fountain systems kept at 500 live particles each, plus one
// legacy 113 ring (320 emitters at 355.5 per second feeding a pool that stays full), beside a bare
// Euler loop (position += velocity x dt, age += dt) over the same arrays.
#include "world/particles/LegacyParticleSystem.h"
#include "world/particles/ParticleSystem.h"
#include "world/support/WorldTestSupport.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

constexpr int kSystems = 100;
constexpr float kFrame = 1.0f / 60.0f;

PhysicalParticleSystem* MakeSystem(SpriteManager* manager, TestSpace* space, std::int32_t number,
                                   std::int32_t x)
{
    std::int32_t burst = 0;
    auto* system = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, number, burst));
    system->Initialize(manager);
    system->MoveTo({x, 7, 0}, space);
    system->AddViewer();
    return system;
}

struct Particles
{
    Particles()
    {
        manager = GC::New<SpriteManager>();
        space = GC::New<TestSpace>();
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
        for (int i = 0; i < kSystems; ++i)
        {
            PhysicalParticleSystem* system = MakeSystem(manager, space, 0, i);
            // Lifetimes long enough that the pool stays full for every frame measured.
            while (system->CanAllocate())
                system->Emit(
                    {0.0f, 0.25f, 1.0f, 1.0f}, 1.0e6f, 0.001f,
                    {static_cast<float>(i) + spread(random), 7.0f + spread(random), 1.0f + spread(random)},
                    {spread(random), spread(random), 2.0f * spread(random)});
            systems.push_back(system);
        }
        ring = MakeSystem(manager, space, 113, 200);
        // Past the fade-in and the first fill, so frames measure the steady state.
        for (int frame = 0; frame < 240; ++frame)
            Frame();
    }

    void Frame()
    {
        for (PhysicalParticleSystem* system : systems)
            system->Update(kFrame);
        ring->Update(kFrame);
    }

    SpriteManager* manager = nullptr;
    TestSpace* space = nullptr;
    std::vector<PhysicalParticleSystem*> systems;
    PhysicalParticleSystem* ring = nullptr;
};

Particles& TheParticles()
{
    static Particles particles;
    return particles;
}

void BM_ParticleFrame(benchmark::State& state)
{
    Particles& world = TheParticles();
    for (auto _ : state)
        world.Frame();
    std::uint32_t live = 0;
    for (PhysicalParticleSystem* system : world.systems)
        live += system->GetLiveCount();
    state.counters["live"] = live;
    state.counters["ring_live"] = world.ring->GetLiveCount();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

void BM_HundredSystems(benchmark::State& state)
{
    Particles& world = TheParticles();
    for (auto _ : state)
        for (PhysicalParticleSystem* system : world.systems)
            system->Update(kFrame);
}
BENCHMARK(BM_HundredSystems)->Unit(benchmark::kMicrosecond);

// The floor: the same arrays moved and aged with nothing else.
void BM_BareEuler(benchmark::State& state)
{
    Particles& world = TheParticles();
    for (auto _ : state)
    {
        for (PhysicalParticleSystem* system : world.systems)
        {
            const std::uint32_t count = system->GetLiveCount();
            ParticleVectors& positions = system->GetPositions();
            const ParticleVectors& velocities = system->GetVelocities();
            auto* ages = const_cast<float*>(system->GetLifetimes());
            for (std::uint32_t i = 0; i < count; ++i)
            {
                positions.x[i] += velocities.x[i] * kFrame;
                positions.y[i] += velocities.y[i] * kFrame;
                positions.z[i] += velocities.z[i] * kFrame;
                ages[i] += kFrame;
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareEuler)->Unit(benchmark::kMicrosecond);

// The ring alone: nearly all of its 320 x 5.9 emissions a frame are dropped by the full pool.
void BM_Ring113(benchmark::State& state)
{
    Particles& world = TheParticles();
    for (auto _ : state)
        world.ring->Update(kFrame);
    state.counters["dropped_per_frame"] = 320.0 * 355.552 * kFrame - 500.0 / 2.52 * kFrame;
}
BENCHMARK(BM_Ring113)->Unit(benchmark::kMicrosecond);

} // namespace
