/*
 * Checks the factory that turns an effect number into a particle system or a light: which
 * emitters, vector sources and rates a number gets, and how the result behaves once it runs. The
 * factory returns an unbound sprite, or null for an unknown number, and writes a burst count.
 * Tests that run a sprite first bind and move it with Place, then step time with the manager's
 * Refresh; ParticleSystem::Start takes the burst count and begins the limited life of a one-shot
 * effect.
 */
#include "world/particles/LegacyParticleSystem.h"

#include "world/support/WorldTestSupport.h"
#include "world/particles/FreeStandingLight.h"
#include "world/particles/ParticleEffector.h"
#include "world/particles/ParticleEmitter.h"
#include "world/particles/ParticleRandom.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/VectorSource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::TestSpace;

// Keeps the order of the effector list, so tests can address emitters by index, and leaves out
// effectors that emit nothing, such as gravity and the plane.
std::vector<RateEmitter*> EmittersOf(PhysicalParticleSystem* system)
{
    std::vector<RateEmitter*> emitters;
    for (ParticleEffector* effector : system->GetEffectors())
        if (auto* emitter = dynamic_cast<RateEmitter*>(effector))
            emitters.push_back(emitter);
    return emitters;
}

class LegacyParticleSystemTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Phases are drawn at random, and one test compares such a phase with the first number of
        // a new generator, so draws made by earlier tests must not carry over.
        ParticleRandom::ResetAll();
        space = GC::New<TestSpace>();
    }

    // Binds and places the sprite as the callers do.
    template <typename T>
    T* Place(T* sprite)
    {
        // The factory leaves the sprite unbound, so it is bound to the manager before it is moved
        // into the space.
        sprite->Initialize(manager);
        sprite->MoveTo({10, 10, 0}, space);
        return sprite;
    }

    TestSpace* space = nullptr;
};

TEST_F(LegacyParticleSystemTest, NumbersBuildTheirSystems)
{
    struct Case
    {
        std::int32_t number;
        std::size_t emitters;
        float rate;
        float minimumLifetime;
        float maximumLifetime;
        std::int32_t artId;
        float scaleFactor;
        std::int32_t burstWhenOneShot;
    };
    // 99 gives the same values as 0. 199 and 101 match 99 and 1 at sixteen times the rate: 24.6911
    // * 16 = 395.058 and 29.6293 * 16 = 474.069. Their one-shot burst is 16 instead of 1, while
    // lifetimes, art and scale stay the same.
    const Case cases[] = {
        {0, 1, 24.6911f, 0.675007f, 0.675007f, 31201, 0.4375f, 1},
        {99, 1, 24.6911f, 0.675007f, 0.675007f, 31201, 0.4375f, 1},
        {199, 1, 395.058f, 0.675007f, 0.675007f, 31201, 0.4375f, 16},
        {1, 2, 29.6293f, 0.675007f, 0.675007f, 31201, 0.4375f, 1},
        {101, 2, 474.069f, 0.675007f, 0.675007f, 31201, 0.4375f, 16},
        {2, 3, 37.0367f, 0.675007f, 0.675007f, 31201, 0.4375f, 1},
        {3, 2, 44.444f, 1.12501f, 1.12501f, 31201, 0.4375f, 1},
        {5, 2, 44.444f, 1.35001f, 1.35001f, 31201, 0.4375f, 1},
        {8, 1, 22.222f, 0.675007f, 0.675007f, 31202, 0.4375f, 1},
        {9, 2, 44.444f, 1.35001f, 1.35001f, 31201, 0.4375f, 1},
        {10, 16, 22.222f, 0.720007f, 1.170011f, 31202, 0.6875f, 1},
        {12, 16, 22.222f, 0.720007f, 1.170011f, 31203, 0.375f, 1},
        {13, 320, 22.222f, 2.16002f, 2.880027f, 31202, 0.875f, 1},
        {113, 320, 355.552f, 2.16002f, 2.880027f, 31202, 0.875f, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        // Starts at -1 so that the 0 expected below must have been written by the factory.
        std::int32_t burst = -1;
        auto* system =
            dynamic_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, c.number, burst));
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(burst, 0);
        EXPECT_FALSE(system->IsInitialized()) << "the caller binds it";
        const std::vector<RateEmitter*> emitters = EmittersOf(system);
        ASSERT_EQ(emitters.size(), c.emitters);
        // The table holds rates rounded to six figures, so the tolerance grows with the rate:
        // about 0.00012 for 24.6911. The rate is read from the first emitter and the lifetimes
        // from the last.
        EXPECT_NEAR(emitters.front()->GetRate(), c.rate, c.rate * 5e-6) << "to six figures";
        EXPECT_FLOAT_EQ(emitters.back()->GetMinimumLifetime(), c.minimumLifetime);
        EXPECT_FLOAT_EQ(emitters.back()->GetMaximumLifetime(), c.maximumLifetime);
        EXPECT_EQ(system->GetArtId(), c.artId);
        EXPECT_EQ(system->GetScaleFactor(), c.scaleFactor);
        EXPECT_EQ(system->GetFadeInTime(), 0.090000898f);
        EXPECT_EQ(system->GetFadeOutTime(), 0.36000359f);
        const auto& effectors = system->GetEffectors();
        // Gravity and the plane follow the emitters, so with 16 emitters they are at indices 16
        // and 17.
        ASSERT_EQ(effectors.size(), c.emitters + 2);
        EXPECT_NE(dynamic_cast<GravityEffector*>(effectors[c.emitters]), nullptr)
            << "gravity, then the plane";
        EXPECT_NE(dynamic_cast<PlaneCollider*>(effectors[c.emitters + 1]), nullptr);

        CreateLegacyParticleSystem(true, c.number, burst);
        EXPECT_EQ(burst, c.burstWhenOneShot);
    }
}

TEST_F(LegacyParticleSystemTest, EmittersTakeTheirSourcesInOrder)
{
    std::int32_t burst = 0;
    auto* fountain = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 1, burst));
    const std::vector<RateEmitter*> pair = EmittersOf(fountain);
    for (RateEmitter* emitter : pair)
    {
        // The order is the upward velocity, the rotating direction, then the random spread; the
        // indexed casts in this test depend on it.
        const auto& sources = emitter->GetVelocitySources();
        ASSERT_EQ(sources.size(), 3u);
        EXPECT_EQ(static_cast<ConstantVector*>(sources[0])->GetVector(), (Vector3f{0.0f, 0.0f, 1.48148f}));
        EXPECT_NE(dynamic_cast<ScaledRandomVector*>(sources[0]), nullptr) << "rising";
        auto* rotating = dynamic_cast<RotatingDirection*>(sources[1]);
        ASSERT_NE(rotating, nullptr);
        EXPECT_EQ(rotating->GetSpeed(), 2.08333f);
        EXPECT_EQ(rotating->GetRate(), 0.565931f);
        auto* spread = dynamic_cast<RandomDirection*>(sources[2]);
        ASSERT_NE(spread, nullptr);
        EXPECT_EQ(spread->GetSpeed(), 0.347222f);
        EXPECT_TRUE(emitter->GetPositionSources().empty());
    }
    // The pair shares its speed and rate but starts half a turn apart, at 0 and pi.
    EXPECT_EQ(static_cast<RotatingDirection*>(pair[0]->GetVelocitySources()[1])->GetAngle(), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<RotatingDirection*>(pair[1]->GetVelocitySources()[1])->GetAngle(),
                    3.14159274f);

    auto* ring = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 11, burst));
    const std::vector<RateEmitter*> sixteen = EmittersOf(ring);
    // Emitter 4 of 16 is centred on 4 / 16 = 0.25, and its range reaches 0.02 to either side, from
    // 0.23 to 0.27.
    auto* arc = dynamic_cast<RandomDirection*>(sixteen[4]->GetVelocitySources().at(2));
    ASSERT_NE(arc, nullptr);
    EXPECT_FLOAT_EQ(arc->GetMinimum(), 0.23f);
    EXPECT_FLOAT_EQ(arc->GetMaximum(), 0.27f);
    EXPECT_EQ(static_cast<ConstantVector*>(sixteen[4]->GetVelocitySources()[1])->GetVector().z, 1.15741f)
        << "lift";
    ASSERT_EQ(sixteen[4]->GetPositionSources().size(), 1u);
    EXPECT_EQ(static_cast<ConstantVector*>(sixteen[4]->GetPositionSources()[0])->GetVector().z, 0.0833333f);

    auto* flares = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 7, burst));
    for (RateEmitter* emitter : EmittersOf(flares))
    {
        EXPECT_EQ(emitter->GetWindow(), 0.5f);
        EXPECT_EQ(emitter->GetPhase(), 0.75f);
        EXPECT_FLOAT_EQ(emitter->GetPhaseRate(), 1.0f / 2.25035f);
        // A random direction can be compared exactly here only because its angle is fixed at 0,
        // which puts the whole speed on x.
        const Vector3f spread = emitter->GetVelocitySources()[2]->Get();
        EXPECT_EQ(spread, (Vector3f{0.347222f, 0.0f, 0.0f})) << "always at angle 0";
    }

    auto* smoke = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 8, burst));
    const auto& spawn = EmittersOf(smoke)[0]->GetPositionSources();
    ASSERT_EQ(spawn.size(), 2u);
    EXPECT_EQ(static_cast<RandomDirection*>(spawn[0])->GetSpeed(), 0.0625f);
    EXPECT_EQ(static_cast<ConstantVector*>(spawn[1])->GetVector(), (Vector3f{0.0f, 0.0f, 0.0416667f}));
}

TEST_F(LegacyParticleSystemTest, NumbersWithoutAnEntrySayWhichAndGiveNone)
{
    // 114 is reported as 14, so the hundred comes off before the lookup. 100 and 200 are reported
    // in full and have no entry, so 100 is not a faster form of 0.
    const std::int32_t numbers[] = {100, 14, 19, 24, 98, 200, -1, 114};
    const char* shown[] = {"100", "14", "19", "24", "98", "200", "-1", "14"};
    for (std::size_t i = 0; i < std::size(numbers); ++i)
    {
        std::int32_t burst = -1;
        // GoogleTest allows one stderr capture at a time, so each one is ended by
        // GetCapturedStderr before the next number starts another.
        testing::internal::CaptureStderr();
        EffectSprite* sprite = CreateLegacyParticleSystem(true, numbers[i], burst);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Unimplemented particle system #") + shown[i] + "\n");
        EXPECT_EQ(sprite, nullptr);
    }
}

TEST_F(LegacyParticleSystemTest, OneShotMakesOneParticlePerEmitterAndLeavesWhenTheyDie)
{
    std::int32_t burst = 0;
    auto* system = Place(static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(true, 3, burst)));
    ASSERT_EQ(burst, 1);
    system->AddViewer();
    ParticleSystem::Start(burst, system);
    // Number 3 has two emitters with one particle each. The system's own lifetime is only 0.1 s,
    // far below the particles' 1.12501 s, so its removal has to wait for them.
    EXPECT_EQ(system->GetLiveCount(), 2u);
    EXPECT_FLOAT_EQ(system->GetRemainingLifetime(), 0.1f);
    float lived = 0.0f;
    // The 5 s limit ends the loop if the system is never removed. Steps of 1/60 s first pass
    // 1.12501 s at step 68, about 1.133 s, so the tolerance of 0.02 leaves room for one step of
    // overshoot.
    while (manager->Contains(system) && lived < 5.0f)
    {
        manager->Refresh(1.0f / 60.0f);
        lived += 1.0f / 60.0f;
        if (manager->Contains(system))
        {
            EXPECT_LE(system->GetLiveCount(), 2u);
        }
    }
    EXPECT_FALSE(manager->Contains(system));
    EXPECT_NEAR(lived, 1.12501f, 0.02f) << "gone with its two particles";
}

TEST_F(LegacyParticleSystemTest, BurstOf16FromEachEmitter)
{
    std::int32_t burst = 0;
    auto* system = Place(static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(true, 101, burst)));
    ParticleSystem::Start(burst, system);
    // Two emitters times 16 particles give 32, so index 31 is the last one. The emitters of number
    // 1 have no position sources, so it starts exactly where Place put the system.
    EXPECT_EQ(system->GetLiveCount(), 32u);
    const ParticleVectors& positions = system->GetPositions();
    EXPECT_EQ(positions.Get(31), (Vector3f{10.0f, 10.0f, 0.0f})) << "at the system's tile";
}

TEST_F(LegacyParticleSystemTest, EachNumberNineDrawsItsOwnPhase)
{
    std::int32_t burst = 0;
    auto* first = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 9, burst));
    auto* second = static_cast<PhysicalParticleSystem*>(CreateLegacyParticleSystem(false, 9, burst));
    const std::vector<RateEmitter*> a = EmittersOf(first);
    const std::vector<RateEmitter*> b = EmittersOf(second);
    EXPECT_EQ(a[0]->GetPhase(), a[1]->GetPhase()) << "one phase per system";
    EXPECT_NE(a[0]->GetPhase(), b[0]->GetPhase());
    EXPECT_EQ(a[0]->GetWindow(), 0.04f);
    EXPECT_FLOAT_EQ(a[0]->GetPhaseRate(), 1.0f / 28.1294f);
    // The first system's phase equals the first number of a new generator. This holds only while
    // nothing draws from that sequence before the phase, so an added draw while building number 9
    // would break it.
    ParticleRandom reference;
    EXPECT_EQ(a[0]->GetPhase(), static_cast<float>(reference.NextUniform()));
}

TEST_F(LegacyParticleSystemTest, BeaconsTurnAndBlinkInPairs)
{
    struct Case
    {
        std::int32_t number;
        ColorF color;
        float rotationSpeed;
        bool blinkPhase;
    };
    // Even numbers turn at 2 with blink phase false, odd ones at -2 with true. 121 matches 21
    // exactly: the added hundred changes nothing for a light.
    const Case cases[] = {
        {20, {1.0f, 0.0f, 0.0f, 1.0f}, 2.0f, false},  {21, {0.0f, 1.0f, 0.0f, 1.0f}, -2.0f, true},
        {22, {0.0f, 0.0f, 1.0f, 1.0f}, 2.0f, false},  {23, {1.0f, 1.0f, 0.0f, 1.0f}, -2.0f, true},
        {121, {0.0f, 1.0f, 0.0f, 1.0f}, -2.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        std::int32_t burst = 0;
        auto* light = dynamic_cast<FreeStandingLight*>(CreateLegacyParticleSystem(false, c.number, burst));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetColor(), c.color);
        EXPECT_EQ(light->GetRadius(), 9.0f);
        EXPECT_TRUE(light->IsRotating());
        EXPECT_TRUE(light->IsBlinking());
        EXPECT_EQ(light->GetRotationSpeed(), c.rotationSpeed);
        EXPECT_EQ(light->GetBlinkPhase(), c.blinkPhase);
    }

    std::int32_t burst = 0;
    auto* red = Place(static_cast<FreeStandingLight*>(CreateLegacyParticleSystem(false, 20, burst)));
    auto* green = Place(static_cast<FreeStandingLight*>(CreateLegacyParticleSystem(false, 21, burst)));
    int redShown = 0;
    int greenShown = 0;
    // 200 steps of 0.0071 s cover 1.42 s. The two lights may never show in the same frame, but
    // frames with neither would pass, so the counts after the loop make sure that each was on for
    // more than 50.
    for (int frame = 0; frame < 200; ++frame)
    {
        manager->Refresh(0.0071f);
        LightEntry redEntry;
        LightEntry greenEntry;
        const bool redOn = red->TakeLightEntry(redEntry);
        const bool greenOn = green->TakeLightEntry(greenEntry);
        EXPECT_FALSE(redOn && greenOn) << "frame " << frame;
        redShown += redOn;
        greenShown += greenOn;
        if (redOn)
        {
            // A rotation speed of 2 is two turns per unit of phase, 2 * 360 = 720 degrees.
            EXPECT_FLOAT_EQ(redEntry.angle, manager->GetPhaseA() * 720.0f);
        }
        if (greenOn)
        {
            EXPECT_FLOAT_EQ(greenEntry.angle, manager->GetPhaseA() * -720.0f) << "turns the other way";
        }
    }
    EXPECT_GT(redShown, 50);
    EXPECT_GT(greenShown, 50);

    // Neither light was started until now, so both outlasted the loop. Two steps of 0.05 s reach
    // 0.1 s with the light still held, and the third removes it.
    ParticleSystem::Start(1, red);
    manager->Refresh(0.05f);
    manager->Refresh(0.05f);
    EXPECT_TRUE(manager->Contains(red));
    manager->Refresh(0.05f);
    EXPECT_FALSE(manager->Contains(red)) << "a started light goes after 0.1 s";
}

} // namespace
} // namespace Corvanth
