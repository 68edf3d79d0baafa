/*
 * Checks the particle pool behind a particle system: fading, slot reuse, refusal of new particles,
 * and the rules for ageing and removal. Some tests call Update directly, which ages particles by
 * the whole step whether or not a view shows them. Others go through the manager's Refresh, where
 * viewers, the step cap and the system's own lifetime come into play. The fixture binds one
 * PhysicalParticleSystem to the manager, and the fade-in test uses unbound pools of the base type.
 */
#include "world/particles/ParticleSystem.h"

#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"
#include "world/particles/ParticleRandom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class ParticleSystemTest : public Testing::WorldTest
{
protected:
    // The base set-up runs first because Initialize needs its manager. The random engines are
    // shared between tests, so resetting them keeps one test's draws from depending on those made
    // before it.
    void SetUp() override
    {
        WorldTest::SetUp();
        ParticleRandom::ResetAll();
        system = GC::New<PhysicalParticleSystem>();
        system->Initialize(manager);
    }

    // One particle of the lifetime at the origin with the target alpha.
    std::uint32_t AddParticle(float lifetime, float targetAlpha = 1.0f)
    {
        // Allocate only picks the slot and sets its lifetime. SetParticle then needs that index to
        // fill in the rest, and the alpha given there is the target, not the starting value.
        const std::uint32_t index = system->Allocate(lifetime);
        system->SetParticle(index, {}, {1.0f, 0.5f, 0.25f, targetAlpha});
        return index;
    }

    PhysicalParticleSystem* system = nullptr;
};

TEST_F(ParticleSystemTest, NewParticleStartsInvisibleAndFadesInToItsTarget)
{
    struct Case
    {
        float fadeIn;
        float target;
        float step;
        int stepsToTarget;
    };
    // The fade-in time is the time for a rise from 0 to 1, so a lower target is reached sooner.
    // With a time of 2 s alpha rises by 0.5 per second and meets the target 0.5 after 1 s, which
    // is four steps of 0.25 s. A time of 0 jumps to the target in the first update.
    const Case cases[] = {
        {1.0f, 1.0f, 0.25f, 4},  // fade-in x target = 1 s
        {1.0f, 0.5f, 0.125f, 4}, // 0.5 s
        {2.0f, 0.5f, 0.25f, 4},  // 1 s
        {0.0f, 0.75f, 0.01f, 1}, // at once
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fadeIn);
        ParticleSystem* pool = GC::New<ParticleSystem>();
        pool->SetFadeInTime(c.fadeIn);
        pool->SetFadeOutTime(0.5f);
        // A lifetime of 100 s keeps the 0.5 s fade-out far away, so only the fade-in acts on alpha
        // here.
        const std::uint32_t index = pool->Allocate(100.0f);
        pool->SetParticle(index, {1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f, c.target});
        EXPECT_EQ(pool->GetColors().Get(index), (ColorF{0.1f, 0.2f, 0.3f, 0.0f}));
        EXPECT_EQ(pool->GetTargetAlphas()[index], c.target);
        for (int i = 1; i < c.stepsToTarget; ++i)
        {
            pool->Update(c.step);
            EXPECT_LT(pool->GetColors().Get(index).alpha, c.target) << "step " << i;
        }
        pool->Update(c.step);
        EXPECT_FLOAT_EQ(pool->GetColors().Get(index).alpha, c.target);
        pool->Update(c.step);
        EXPECT_FLOAT_EQ(pool->GetColors().Get(index).alpha, c.target) << "held at the target";
    }
}

TEST_F(ParticleSystemTest, FadesOutDuringTheLastFadeOutSecondsAndNeverInWhenShorterThanThat)
{
    system->SetFadeInTime(0.0f);
    system->SetFadeOutTime(1.0f);
    const std::uint32_t longLived = AddParticle(3.0f);
    // This one lives 0.75 s, less than the fade-out time of 1 s, so it is already fading out when
    // it is born and alpha never leaves 0.
    const std::uint32_t shortLived = AddParticle(0.75f);

    system->Update(0.25f);
    EXPECT_EQ(system->GetColors().Get(longLived).alpha, 1.0f);
    EXPECT_EQ(system->GetColors().Get(shortLived).alpha, 0.0f) << "target 0 from its first update";
    system->Update(1.5f);
    EXPECT_EQ(system->GetColors().Get(longLived).alpha, 1.0f) << "1.25 s left";
    // The lifetime goes from 1.25 s to 0.75 s, crossing the 1 s mark halfway through the step. The
    // fall still covers the whole 0.5 s, so alpha ends at 0.5 and not at 0.75.
    system->Update(0.5f);
    EXPECT_FLOAT_EQ(system->GetColors().Get(longLived).alpha, 0.5f) << "0.75 s left, falling at 1 per s";
    EXPECT_EQ(system->GetLifetimes()[shortLived], 0.0f);
    EXPECT_EQ(system->GetColors().Get(shortLived).alpha, 0.0f);
}

TEST_F(ParticleSystemTest, LiveCountShrinksToOneAboveTheHighestLiveIndexAndSlotsAreReusedLowestFirst)
{
    const std::uint32_t a = AddParticle(1.0f);
    const std::uint32_t b = AddParticle(3.0f);
    const std::uint32_t c = AddParticle(2.0f);
    EXPECT_EQ((std::vector<std::uint32_t>{a, b, c}), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(system->GetLiveCount(), 3u);

    // The live count is an upper bound for loops over the slots, not the number of living
    // particles. With index 0 dead and 1 and 2 alive it stays 3, while the free count already
    // includes the hole at 0.
    system->Update(1.5f);
    EXPECT_EQ(system->GetLiveCount(), 3u) << "index 0 died, 2 lives";
    EXPECT_EQ(system->GetFreeCount(), ParticleSystem::kCapacity - 2);
    // Now index 2 has died as well, so the bound drops to 2. The next two particles take the hole
    // at 0 and then index 2, because index 1 is still alive.
    system->Update(1.0f);
    EXPECT_EQ(system->GetLiveCount(), 2u) << "the highest live index is 1";
    EXPECT_EQ(AddParticle(1.0f), 0u) << "the lowest free index first";
    EXPECT_EQ(AddParticle(1.0f), 2u);
    system->Update(5.0f);
    EXPECT_EQ(system->GetLiveCount(), 0u);
    EXPECT_EQ(system->GetFreeCount(), ParticleSystem::kCapacity);
}

TEST_F(ParticleSystemTest, FullPoolDropsEmissionsSilentlyAndRefusesDirectAllocation)
{
    for (std::uint32_t i = 0; i < ParticleSystem::kCapacity; ++i)
        system->Emit(10.0f, 1.0f, {}, {});
    EXPECT_EQ(system->GetLiveCount(), ParticleSystem::kCapacity);
    EXPECT_FALSE(system->CanAllocate());
    // Emit checks for room itself and drops the particle without an error, whereas Allocate
    // throws.
    system->Emit(10.0f, 1.0f, {5.0f, 5.0f, 5.0f});
    EXPECT_EQ(system->GetFreeCount(), 0u);

    ExpectThrowText<InvalidOperationException>([&] { system->Allocate(1.0f); },
                                               "Cannot allocate any more particles!");
    // The lifetime is invalid too, but the message is the one for a full pool: room is checked
    // before the argument.
    ExpectThrowText<InvalidOperationException>([&] { system->Allocate(-1.0f); },
                                               "Cannot allocate any more particles!");
}

TEST_F(ParticleSystemTest, AllocationIsRefusedWhileSnappingOrOnceTheLifetimeRanOut)
{
    EXPECT_TRUE(system->CanAllocate());
    manager->SetSnapToTarget(true);
    EXPECT_FALSE(system->CanAllocate());
    system->Emit(1.0f, 1.0f, {});
    EXPECT_EQ(system->GetLiveCount(), 0u);
    manager->SetSnapToTarget(false);

    system->SetLifetime(0.0f);
    EXPECT_FALSE(system->CanAllocate());
    // The refusal follows the current lifetime, so giving an expired system new time lets it
    // allocate again.
    system->SetLifetime(0.5f);
    EXPECT_TRUE(system->CanAllocate());
}

TEST_F(ParticleSystemTest, SettersRefuseValuesOutOfRange)
{
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->Allocate(0.0f); },
                                                 "lifetime: Must be positive.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->Allocate(-2.0f); },
                                                 "lifetime: Must be positive.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->SetScaleFactor(0.0f); },
                                                 "scaleFactor: Must be positive.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->SetScaleFactor(-1.0f); },
                                                 "scaleFactor: Must be positive.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->SetFadeInTime(-0.1f); },
                                                 "fadeTime: Must be non-negative.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->SetFadeOutTime(-0.1f); },
                                                 "fadeTime: Must be non-negative.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { system->Update(-0.1f); },
                                                 "timeStep: Must be non-negative.");
    ExpectThrowText<ArgumentOutOfRangeException>([] { ParticleTimeStepEventArgs(-1.0f, 1); },
                                                 "timeStep: Must be non-negative.");
    // Zero is a valid fade time but not a valid scale factor, so the two limits differ at exactly
    // 0.
    system->SetFadeInTime(0.0f);
    system->SetScaleFactor(0.5f);
    EXPECT_EQ(system->GetScaleFactor(), 0.5f);
    EXPECT_EQ(system->GetFadeInTime(), 0.0f);
    EXPECT_EQ(system->GetLiveCount(), 0u) << "no refused call allocated";
}

TEST_F(ParticleSystemTest, AgesOnlyWhileShownWithTheStepCappedAtAQuarterSecond)
{
    const std::uint32_t index = AddParticle(2.0f);
    manager->Refresh(0.5f);
    EXPECT_EQ(system->GetLifetimes()[index], 2.0f) << "no viewer: frozen";

    system->AddViewer();
    // Of the 1 s frame only 0.25 s counts, taking 2.0 to 1.75. The lifetimes and steps are exact
    // in binary, so plain equality holds.
    manager->Refresh(1.0f);
    EXPECT_EQ(system->GetLifetimes()[index], 1.75f) << "a long frame ages by 0.25 s";
    manager->Refresh(0.125f);
    EXPECT_EQ(system->GetLifetimes()[index], 1.625f);

    system->RemoveViewer();
    manager->Refresh(0.25f);
    EXPECT_EQ(system->GetLifetimes()[index], 1.625f) << "unchanged while unseen";
    EXPECT_TRUE(manager->Contains(system)) << "a system without a lifetime stays";
}

TEST_F(ParticleSystemTest, ExpiredSystemLeavesOnceNoParticleIsLeftOrNoViewShowsIt)
{
    AddParticle(1.0f);
    system->AddViewer();
    // The system runs out in the first refresh while its particle still has 0.75 s. Three more
    // refreshes take the particle to 0.5, 0.25 and 0, and the system leaves in that last one
    // without waiting for another.
    system->SetLifetime(0.25f);
    manager->Refresh(0.25f);
    EXPECT_TRUE(system->IsExpired());
    EXPECT_TRUE(manager->Contains(system)) << "a live particle is still shown";
    manager->Refresh(0.25f);
    manager->Refresh(0.25f);
    EXPECT_TRUE(manager->Contains(system));
    manager->Refresh(0.25f);
    EXPECT_EQ(system->GetLiveCount(), 0u);
    EXPECT_FALSE(manager->Contains(system)) << "removed in the refresh its last particle died";

    PhysicalParticleSystem* unseen = GC::New<PhysicalParticleSystem>();
    unseen->Initialize(manager);
    unseen->Emit(5.0f, 1.0f, {});
    unseen->SetLifetime(0.1f);
    // The first refresh uses up the lifetime and the second removes the system, although its
    // particle has nearly 5 s left.
    manager->Refresh(0.1f);
    manager->Refresh(0.1f);
    EXPECT_FALSE(manager->Contains(unseen)) << "no viewer counts as finished";
}

TEST_F(ParticleSystemTest, RemovingMoreViewersThanAddedStaysAtZeroAndTheSystemStillFinishes)
{
    AddParticle(5.0f);
    system->SetLifetime(0.1f);
    system->AddViewer();
    system->RemoveViewer();
    // This removal has no matching AddViewer. The count must stop at 0, or a later AddViewer would
    // not bring it back to one and the system would stay hidden.
    system->RemoveViewer();
    EXPECT_EQ(system->GetViewerCount(), 0u);
    EXPECT_TRUE(system->IsFinished());

    manager->Refresh(0.1f);
    EXPECT_EQ(system->GetLifetimes()[0], 5.0f) << "not shown, so not aged";
    manager->Refresh(0.1f);
    EXPECT_FALSE(manager->Contains(system)) << "an expired system that no view shows leaves";
}

TEST_F(ParticleSystemTest, UpdateResetsTheExpiryTimer)
{
    system->SetFlags(Sprite::kExpiringFlag);
    system->AddViewer();
    // This is 50 s of shown time, well over the 30 s that remove the system when it is unseen.
    for (int i = 0; i < 200; ++i)
        manager->Refresh(0.25f);
    EXPECT_TRUE(manager->Contains(system)) << "a shown system does not expire";
    system->RemoveViewer();
    // The last shown refresh leaves its own 0.25 s on the timer. These 118 add 29.5 s and bring it
    // to 29.75, so the next refresh reaches 30 and removes the system.
    for (int i = 0; i < 118; ++i)
        manager->Refresh(0.25f);
    EXPECT_TRUE(manager->Contains(system));
    manager->Refresh(0.25f);
    EXPECT_FALSE(manager->Contains(system)) << "30 s unseen";
}

TEST_F(ParticleSystemTest, TypeNames)
{
    EXPECT_EQ(system->GetTypeName(), "PhysicalParticleSystem");
    EXPECT_EQ(GC::New<ParticleSystem>()->GetTypeName(), "ParticleSystem");
}

} // namespace
} // namespace Corvanth
