/*
 * Checks the distance and the shared-space test that targeted actions inherit from their base. A
 * target whose fields the test sets stands in for the real one, either as two tiles in a space or
 * as a sprite. The base reads it through its virtual getters, so a change to a field shows in the
 * next action asked.
 */
#include "world/spaces/TargetedActionBase.h"

#include "support/ExpectThrowText.h"
#include "world/support/WorldTestSupport.h"
#include "world/GameContracts.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A target of two tiles in a space, or a sprite.
class TestTarget : public ActionTarget
{
public:
    // A set sprite takes precedence: the getters then answer from it and ignore the fields for
    // space and tiles. Both tiles become the sprite's current tile.
    bool IsSprite() const override { return sprite != nullptr; }
    SpriteLocation* GetSpace() const override { return sprite ? sprite->GetSpace() : space; }
    TilePosition GetTargetTile() const override { return sprite ? sprite->GetCurrentTile() : tile; }
    TilePosition GetSecondaryTile() const override { return sprite ? sprite->GetCurrentTile() : secondTile; }
    void Trace() override
    {
        // Targets are created on the collected heap, so the objects they point to must be reported
        // here to count as in use.
        GC::AddRoot(sprite);
        GC::AddRoot(space);
    }

    Sprite* sprite = nullptr;
    SpriteLocation* space = nullptr;
    TilePosition tile;
    TilePosition secondTile;
};

// Takes over the constructors and adds nothing, so the tests see the behaviour of the base alone.
class TestAction : public TargetedActionBase
{
public:
    using TargetedActionBase::TargetedActionBase;
};

class TargetedActionBaseTest : public Testing::WorldTest
{
};

// The distance is squared and the level counts in full, so one level up costs 1, the same as one
// tile sideways.
TEST_F(TargetedActionBaseTest, DistanceCountsTheLevelLikeAHorizontalStep)
{
    struct Case
    {
        TilePosition actor;
        TilePosition tile;
        TilePosition secondTile;
        bool useSecondTile;
        std::int32_t distance;
    };
    // In the second row the flag picks 6,1,2, which differs from 4,4,0 by 2, 3 and 2 and gives 4 +
    // 9 + 4 = 17. The last row picks the actor's own tile and gives 0.
    const Case cases[] = {
        {{4, 4, 0}, {4, 4, 1}, {9, 9, 9}, false, 1},
        {{4, 4, 0}, {4, 4, 1}, {6, 1, 2}, true, 4 + 9 + 4},
        {{4, 4, 2}, {1, 8, 0}, {4, 4, 2}, false, 9 + 16 + 4},
        {{4, 4, 2}, {1, 8, 0}, {4, 4, 2}, true, 0},
    };
    auto* space = GC::New<Testing::TestSpace>();
    for (const Case& c : cases)
    {
        auto* actor = NewSprite();
        actor->MoveTo(c.actor, space);
        auto* target = GC::New<TestTarget>();
        target->tile = c.tile;
        target->secondTile = c.secondTile;
        EXPECT_EQ(GC::New<TestAction>(actor, target)->GetDistanceToTarget(c.useSecondTile), c.distance);
    }
    // Construction allows a missing actor; each of the two questions then throws.
    auto* action = GC::New<TestAction>(nullptr, GC::New<TestTarget>());
    ExpectThrowText<NullPointerException>([&] { action->GetDistanceToTarget(false); },
                                          "actor: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { action->IsTargetInActorSpace(); },
                                          "actor: Must not be null.");
}

TEST_F(TargetedActionBaseTest, TargetIsInTheActorsSpaceOnlyWhenBothShareOne)
{
    auto* here = GC::New<Testing::TestSpace>();
    auto* there = GC::New<Testing::TestSpace>();
    auto* actor = NewSprite();
    auto* loose = NewSprite();
    auto* other = NewSprite();
    other->MoveTo({1, 1, 0}, there);

    // Its space is null until set below, so the first two checks fail for an actor outside any
    // space and for one inside.
    auto* tileTarget = GC::New<TestTarget>();
    // A tile target without a space is never in the actor's space, not even when neither has one.
    EXPECT_FALSE(GC::New<TestAction>(loose, tileTarget)->IsTargetInActorSpace());
    actor->MoveTo({0, 0, 0}, here);
    EXPECT_FALSE(GC::New<TestAction>(actor, tileTarget)->IsTargetInActorSpace());
    tileTarget->space = here;
    EXPECT_TRUE(GC::New<TestAction>(actor, tileTarget)->IsTargetInActorSpace());
    tileTarget->space = there;
    EXPECT_FALSE(GC::New<TestAction>(actor, tileTarget)->IsTargetInActorSpace());

    auto* spriteTarget = GC::New<TestTarget>();
    spriteTarget->sprite = other;
    EXPECT_FALSE(GC::New<TestAction>(actor, spriteTarget)->IsTargetInActorSpace());
    // The space is read from the sprite at each question, so moving the sprite is enough to turn
    // the answer.
    other->MoveTo({2, 2, 0}, here);
    EXPECT_TRUE(GC::New<TestAction>(actor, spriteTarget)->IsTargetInActorSpace());
    // A sprite target outside any space matches an actor outside any space.
    spriteTarget->sprite = NewSprite();
    // Both spaces are null here and the answer is still true, unlike for the tile target above.
    // For a sprite target, equal spaces suffice even when there are none.
    EXPECT_TRUE(GC::New<TestAction>(loose, spriteTarget)->IsTargetInActorSpace());
}

} // namespace
} // namespace Corvanth
