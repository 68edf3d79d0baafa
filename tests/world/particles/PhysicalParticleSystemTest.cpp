/*
 * Checks how effectors, emitters and vector sources act on a PhysicalParticleSystem. An effector
 * takes part once it is registered, and an update then runs in a fixed order: emission, forces,
 * constraints, and last the move. Emitters ask their sources for positions and velocities, and the
 * random sources draw from shared engines. The fixture resets those engines so that expected
 * values can be exact, and a test that compares two runs resets them again in between. Most tests
 * drive Update directly instead of refreshing the manager.
 */
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"
#include "world/particles/ParticleEffector.h"
#include "world/particles/ParticleEmitter.h"
#include "world/particles/ParticleRandom.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/VectorSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::TestSpace;

// Logs the calls the system's events make, by name.
class LoggingEffector : public ParticleEffector
{
public:
    // The list is borrowed, not owned, so it must outlive the updates of the system this effector
    // is registered with.
    LoggingEffector(std::vector<std::string>* lines, std::string name)
        : m_lines(lines), m_name(std::move(name))
    {
    }

    void OnEmit(float timeStep, std::int32_t count) override
    {
        m_lines->push_back(m_name + " emit " + std::to_string(timeStep) + " " + std::to_string(count));
    }
    void OnApplyForces(float) override { m_lines->push_back(m_name + " forces"); }
    void OnConstrain(float) override { m_lines->push_back(m_name + " constrain"); }

    std::string_view GetTypeName() const override { return "LoggingEffector"; }

protected:
    // Subscribes to all three events of an update, so that the log shows their order as well as
    // the order of the effectors within each.
    void OnRegistered() override
    {
        SubscribeEmitting();
        SubscribeUpdating();
        SubscribeUpdated();
    }

private:
    std::vector<std::string>* m_lines;
    std::string m_name;
};

class PhysicalParticleSystemTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ParticleRandom::ResetAll();
        space = GC::New<TestSpace>();
        system = GC::New<PhysicalParticleSystem>();
        system->Initialize(manager);
        // A position away from the origin shows whether emitted particles start at the system's
        // place, and the space supplies the ground height.
        system->MoveTo({3, 4, 0}, space);
    }

    // A rate emitter of long-lived particles with no sources, registered with the system.
    RateEmitter* AddEmitter(float rate)
    {
        RateEmitter* emitter = GC::New<RateEmitter>();
        emitter->SetRate(rate);
        emitter->SetLifetime(1000.0f);
        emitter->Register(system);
        return emitter;
    }

    TestSpace* space = nullptr;
    PhysicalParticleSystem* system = nullptr;
};

TEST_F(PhysicalParticleSystemTest, EventsRunEmitForcesAndConstraintsInOrderUntilStarted)
{
    std::vector<std::string> lines;
    GC::New<LoggingEffector>(&lines, "a")->Register(system);
    ParticleEffector::Register(GC::New<LoggingEffector>(&lines, "b"), system);
    // Each phase finishes for both effectors before the next begins, so constraints see the forces
    // of every effector and not just of those registered earlier.
    system->Update(0.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{"a emit 0.500000 0", "b emit 0.500000 0", "a forces",
                                               "b forces", "a constrain", "b constrain"}));
    lines.clear();
    // Start asks for a fixed number of particles in one go, with a time step of 0. It then ends
    // regular emission and leaves the system 0.1 s to live, so later updates log only forces and
    // constraints.
    ParticleSystem::Start(3, system);
    EXPECT_EQ(lines, (std::vector<std::string>{"a emit 0.000000 3", "b emit 0.000000 3"}));
    EXPECT_TRUE(system->IsStarted());
    EXPECT_FLOAT_EQ(system->GetRemainingLifetime(), 0.1f);
    lines.clear();
    system->Update(0.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{"a forces", "b forces", "a constrain", "b constrain"}));

    // A null system is accepted here and must change nothing.
    ParticleSystem::Start(0, nullptr);
    EXPECT_EQ(system->GetEffectors().size(), 2u);
    // The fixture's manager and archives too: the fixture's tear-down still asks them.
    Testing::CollectWithRoots(system, manager, archives);
    lines.clear();
    // The effectors were not among the roots of the collection, so these four lines show that the
    // system itself keeps them reachable.
    system->Update(0.5f);
    EXPECT_EQ(lines.size(), 4u) << "the system keeps its effectors alive";
}

TEST_F(PhysicalParticleSystemTest, RegistrationRefusesASecondSystemAndNulls)
{
    GravityEffector* gravity = GC::New<GravityEffector>();
    gravity->Register(system);
    EXPECT_EQ(gravity->GetSystem(), system);
    ExpectThrowText<InvalidOperationException>([&] { gravity->Register(GC::New<PhysicalParticleSystem>()); },
                                               "Effector already registered.");
    EXPECT_THROW(GC::New<PlaneCollider>()->Register(nullptr), NullPointerException);
    EXPECT_THROW(ParticleEffector::Register(nullptr, system), NullPointerException);
    RateEmitter* emitter = GC::New<RateEmitter>();
    EXPECT_THROW(emitter->AddPositionSource(nullptr), NullPointerException);
    EXPECT_THROW(emitter->AddVelocitySource(nullptr), NullPointerException);
    EXPECT_THROW(emitter->EmitOne(), NullPointerException) << "an unregistered emitter has no system";
}

TEST_F(PhysicalParticleSystemTest, FreeFallEndsAtTheTerminalSpeedAndTheGroundStopsIt)
{
    GC::New<GravityEffector>()->Register(system);
    system->Emit(100.0f, 0.001f, {0.0f, 0.0f, 50.0f}, {1.5f, -3.0f, 0.0f});
    // The first step gives the speed after one application of gravity, before the limit takes
    // hold. By the fifth step the unlimited speed would be 2.57, so the remaining updates stay at
    // the terminal speed.
    system->Update(0.1f);
    EXPECT_FLOAT_EQ(system->GetVelocities().Get(0).z, -0.514403f) << "g x t";
    for (int i = 0; i < 20; ++i)
        system->Update(0.1f);
    EXPECT_EQ(system->GetVelocities().Get(0).z, -2.0833299f);
    EXPECT_EQ(system->GetVelocities().Get(0).x, 1.5f) << "horizontal speeds are not limited";
    EXPECT_EQ(system->GetVelocities().Get(0).y, -3.0f);
    EXPECT_EQ(system->GetForces().Get(0).z, 0.0f) << "forces are cleared after each update";

    GC::New<PlaneCollider>()->Register(system);
    system->Emit(100.0f, 0.001f, {1.0f, 1.0f, 0.05f}, {0.0f, 0.0f, -1.0f});
    // Speed changes before position: -1 - 0.514403 = -1.514403, and 0.05 - 0.1514403 = -0.1014403.
    // The constraint saw the particle still at 0.05 and left it alone.
    system->Update(0.1f);
    const Vector3f position = system->GetPositions().Get(1);
    EXPECT_FLOAT_EQ(position.z, -0.1014403f) << "moved below after the constraint ran";
    system->Update(0.1f);
    EXPECT_EQ(system->GetPositions().Get(1).z, 0.0f) << "put back on the ground";
    EXPECT_EQ(system->GetVelocities().Get(1).z, 0.0f) << "the downward speed removed";
    // Gravity pulls again on a particle lying exactly on the plane. The collider has to cancel
    // that speed at distance 0 too, or the particle would sink by about 0.051 in this step.
    system->Update(0.1f);
    EXPECT_EQ(system->GetPositions().Get(1).z, 0.0f);
    EXPECT_GT(system->GetPositions().Get(0).z, 0.0f) << "above the plane nothing changes";
}

TEST_F(PhysicalParticleSystemTest, PlaneReflectsWithRestitutionAndNormalisesItsNormal)
{
    PlaneCollider* wall = GC::New<PlaneCollider>();
    // Both values are divided by the normal's length: {2, 0, 0} with -4 becomes {1, 0, 0} with -2.
    // Scaling only the normal would move the plane to x = 4.
    wall->SetPlane({2.0f, 0.0f, 0.0f}, -4.0f); // x = 2
    EXPECT_EQ(wall->GetNormal(), (Vector3f{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(wall->GetDistance(), -2.0f);
    wall->SetRestitution(0.5f);
    wall->Register(system);
    system->Emit(10.0f, 1.0f, {1.5f, 0.0f, 0.0f}, {-2.0f, 1.0f, 0.0f});
    // A step of 0 runs the constraint without moving the particle afterwards. It starts 0.5 behind
    // the plane and is pushed out to x = 2. The speed of -2 into the plane comes back as 2 x 0.5 =
    // 1, and the speed along the plane is kept.
    system->Update(0.0f);
    EXPECT_EQ(system->GetPositions().Get(0).x, 2.0f);
    EXPECT_EQ(system->GetVelocities().Get(0).x, 1.0f);
    EXPECT_EQ(system->GetVelocities().Get(0).y, 1.0f);
}

TEST_F(PhysicalParticleSystemTest, RateEmitterEmitsOnePerIntervalAtTheSystemsPosition)
{
    RateEmitter* emitter = AddEmitter(4.0f);
    emitter->SetColor({0.5f, 0.25f, 1.0f, 0.75f});
    emitter->SetMass(0.25f);
    emitter->AddPositionSource(GC::New<ConstantVector>(0.0f, 0.0f, 0.5f));
    emitter->AddVelocitySource(GC::New<ConstantVector>(1.0f, 0.0f, 0.0f));
    emitter->AddVelocitySource(GC::New<ConstantVector>(0.0f, 2.0f, 0.0f));
    space->groundHeight = 0.25f;
    // The interval is 0.25 s, so particles appear at 0.25, 0.5, 0.75 and 1 s, and the ninth update
    // only moves them. Index 3 thus has one step behind it: x = 3 + 1 x 0.125, y = 4 + 2 x 0.125,
    // and z = 0.25 ground + 0.5 offset. The two velocity sources add up.
    for (int i = 0; i < 9; ++i)
        system->Update(0.125f);
    ASSERT_EQ(system->GetLiveCount(), 4u) << "1.125 s at 4 per second";
    EXPECT_EQ(system->GetColors().Get(3), (ColorF{0.5f, 0.25f, 1.0f, 0.125f}))
        << "emitted at 1 s, one step of fade-in";
    EXPECT_EQ(system->GetTargetAlphas()[3], 0.75f);
    EXPECT_EQ(system->GetMasses()[3], 0.25f);
    EXPECT_EQ(system->GetVelocities().Get(3), (Vector3f{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(system->GetPositions().Get(3), (Vector3f{3.125f, 4.25f, 0.75f}))
        << "tile, ground, offset, then one step: the update that emits a particle does not move it";
}

TEST_F(PhysicalParticleSystemTest, DutyCycleAndTheLowestRate)
{
    struct Case
    {
        const char* what;
        float rate;
        float window;
        float phase;
        float period;
        float seconds;
        std::uint32_t expected;
    };
    // Window and phase are fractions of the period. With window 0.5 and phase 0.75 the cycle
    // starts at 0.75, outside the window, and wraps to 0 after 0.25 s. It is then open for 0.5 s,
    // which gives 5 particles at 10 per second. A rate of 0 is raised to the lowest rate, so one
    // particle still comes about once a minute.
    const Case cases[] = {
        {"always on", 10.0f, 1.0f, 0.0f, 1.0f, 2.0f, 20},
        {"first half of each period", 10.0f, 0.5f, 0.0f, 1.0f, 2.0f, 10},
        {"silent for the first quarter", 10.0f, 0.5f, 0.75f, 1.0f, 0.25f, 0},
        {"then open", 10.0f, 0.5f, 0.75f, 1.0f, 0.75f, 5},
        {"rate 0 before a minute", 0.0f, 1.0f, 0.0f, 1.0f, 59.9f, 0},
        {"rate 0 after 59.9988 s", 0.0f, 1.0f, 0.0f, 1.0f, 60.1f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PhysicalParticleSystem* pool = GC::New<PhysicalParticleSystem>();
        pool->Initialize(manager);
        RateEmitter* emitter = GC::New<RateEmitter>();
        emitter->SetRate(c.rate);
        emitter->SetWindow(c.window);
        emitter->SetPhase(c.phase);
        emitter->SetPeriod(c.period);
        emitter->SetLifetime(1000.0f);
        emitter->Register(pool);
        // Rounded, because a float quotient can fall just below the whole number and a plain cast
        // would then lose a step.
        const int steps = static_cast<int>(std::lround(c.seconds / 0.05f));
        for (int i = 0; i < steps; ++i)
            pool->Update(0.05f);
        EXPECT_EQ(pool->GetLiveCount(), c.expected);
    }
    EXPECT_EQ(RateEmitter::kMinimumRate, 0.016666999f);
    EXPECT_NEAR(1.0 / RateEmitter::kMinimumRate, 59.9988, 0.0001);
}

TEST_F(PhysicalParticleSystemTest, ARateTooHighForItsIntervalEndsTheUpdate)
{
    // The interval is about 1e-30 s. Taking that from 0.05 leaves the float unchanged, so a loop
    // counting off intervals would never finish. The update has to return, here without emitting.
    AddEmitter(1e30f);
    system->Update(0.05f);
    EXPECT_EQ(system->GetLiveCount(), 0u);
}

TEST_F(PhysicalParticleSystemTest, LifetimesAreDrawnBetweenTheBounds)
{
    RateEmitter* emitter = AddEmitter(100.0f);
    emitter->SetLifetimeRange(2.0f, 3.0f);
    for (int i = 0; i < 10; ++i)
        system->Update(0.1f);
    ASSERT_GT(system->GetLiveCount(), 90u);
    float low = 10.0f;
    float high = 0.0f;
    for (std::uint32_t i = 0; i < system->GetLiveCount(); ++i)
    {
        low = std::min(low, system->GetLifetimes()[i]);
        high = std::max(high, system->GetLifetimes()[i]);
    }
    // Lifetimes start between 2 and 3 s and the run lasts 1 s, so even the oldest particle keeps
    // at least 1 s.
    EXPECT_GE(low, 1.0f);
    EXPECT_LT(high, 3.0f);
    EXPECT_GT(high - low, 0.5f) << "not all alike";
}

TEST_F(PhysicalParticleSystemTest, DroppedEmissionsDrawTheSameNumbersAsBuiltOnes)
{
    // Two systems fed by alike emitters, one of them with a full pool: the engines advance alike,
    // so the next particles of a third system match either way.
    auto build = [&](PhysicalParticleSystem* pool)
    {
        RateEmitter* emitter = GC::New<RateEmitter>();
        emitter->SetRate(60.0f);
        emitter->SetLifetimeRange(1.0f, 2.0f);
        emitter->AddVelocitySource(GC::New<ScaledRandomVector>(0.0f, 0.0f, 1.0f));
        RandomDirection* direction = GC::New<RandomDirection>();
        direction->SetSpeed(1.0f);
        emitter->AddVelocitySource(direction);
        emitter->AddPositionSource(GC::New<ScaledRandomVector>(1.0f, 0.0f, 0.0f));
        emitter->Register(pool);
    };
    auto probe = [&]
    {
        PhysicalParticleSystem* pool = GC::New<PhysicalParticleSystem>();
        build(pool);
        // At 60 per second the interval is about 0.0167 s, so this step emits exactly one
        // particle. Its lifetime, velocity and position reveal where the shared engines stand.
        pool->Update(0.02f);
        return std::vector<float>{pool->GetLifetimes()[0], pool->GetVelocities().Get(0).x,
                                  pool->GetVelocities().Get(0).z, pool->GetPositions().Get(0).x};
    };
    PhysicalParticleSystem* full = GC::New<PhysicalParticleSystem>();
    // Fills the pool first, so that the six emissions due in 0.1 s are dropped. They must still
    // make their draws, otherwise a full pool would change what other systems emit next.
    for (std::uint32_t i = 0; i < ParticleSystem::kCapacity; ++i)
        full->Emit(1000.0f, 1.0f, {});
    build(full);
    full->Update(0.1f);
    const std::vector<float> afterDropped = probe();

    // Puts the engines back to where the first run began. The second run then builds its six
    // particles, and the probe must match the earlier one.
    ParticleRandom::ResetAll();
    PhysicalParticleSystem* empty = GC::New<PhysicalParticleSystem>();
    build(empty);
    empty->Update(0.1f);
    EXPECT_EQ(empty->GetLiveCount(), 6u);
    EXPECT_EQ(probe(), afterDropped);
}

TEST_F(PhysicalParticleSystemTest, VectorSources)
{
    ParticleRandom& scales = ParticleRandom::Scales();
    ParticleRandom reference;
    // The factors are powers of two, so multiplying by them is exact and it makes no difference
    // whether u is rounded to float before or after.
    ScaledRandomVector* scaled = GC::New<ScaledRandomVector>(2.0f, -4.0f, 8.0f);
    const double u = reference.NextUniform();
    EXPECT_EQ(scaled->Get(),
              (Vector3f{static_cast<float>(2 * u), static_cast<float>(-4 * u), static_cast<float>(8 * u)}));
    EXPECT_EQ(scales.Next(), reference.Next()) << "one draw per vector";

    RandomDirection* fixed = GC::New<RandomDirection>();
    fixed->SetSpeed(0.5f);
    // Equal bounds leave nothing to chance: a quarter turn points along +y. The cosine of a
    // rounded quarter turn is not exactly 0, hence the tolerance on x.
    fixed->SetRange(0.25f, 0.25f);
    const Vector3f north = fixed->Get();
    EXPECT_NEAR(north.x, 0.0f, 1e-7f);
    EXPECT_EQ(north.y, 0.5f);
    EXPECT_EQ(north.z, 0.0f);
    ExpectThrowText<ArgumentOutOfRangeException>([&] { fixed->SetSpeed(-1.0f); },
                                                 "velocity: Must be non-negative.");

    RotatingDirection* rotating = GC::New<RotatingDirection>();
    rotating->SetRate(-0.5f);
    // A small turn backwards from 0 must wrap to just under a full turn.
    rotating->Update(0.001f);
    EXPECT_LT(rotating->GetAngle(), VectorSource::kTwoPi);
    EXPECT_GT(rotating->GetAngle(), 6.27f) << "just below a full turn, never negative";
    rotating->SetRate(1.0f);
    rotating->Update(0.75f);
    EXPECT_GE(rotating->GetAngle(), 0.0f);
    EXPECT_LT(rotating->GetAngle(), VectorSource::kTwoPi);
    // Subtracting one turn at a time would never end here, because at 1e30 a float does not change
    // when 2 pi is taken away.
    rotating->SetRate(1e30f);
    rotating->Update(1.0f);
    EXPECT_GE(rotating->GetAngle(), 0.0f) << "a huge turn ends";
    EXPECT_LT(rotating->GetAngle(), VectorSource::kTwoPi);

    struct AngleCase
    {
        float fraction;
        float angle;
    };
    // SetAngle takes a fraction of a turn and clamps it to 0 to 1, unlike Update, which wraps. So
    // 2 gives a full turn, not 0, and NaN, which fails every comparison, must end at 0.
    const AngleCase angles[] = {
        {0.5f, 3.14159274f}, {2.0f, VectorSource::kTwoPi}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const AngleCase& c : angles)
    {
        rotating->SetAngle(c.fraction);
        EXPECT_FLOAT_EQ(rotating->GetAngle(), c.angle) << c.fraction;
    }
}

TEST_F(PhysicalParticleSystemTest, Rand48FromItsDefaultSeed)
{
    ParticleRandom engine;
    EXPECT_EQ(engine.Next(), 89400484u);
    EXPECT_EQ(engine.Next(), 976015093u);
    EXPECT_EQ(engine.Next(), 1792756325u);
    // Seed 1 leads back to the default start: 89400484 / 2^31 is 0.0416303, the first value above
    // as a fraction.
    engine.Seed(1);
    EXPECT_NEAR(engine.NextUniform(), 0.0416303, 1e-7);
}

} // namespace
} // namespace Corvanth
