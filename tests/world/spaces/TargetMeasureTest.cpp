/*
 * Checks the two answers a target measure gives about an actor and its target: the squared
 * distance between them and whether they share a space. The targets are real action targets, built
 * from two tiles and a space, from one tile and a space, or from a sprite.
 */
#include "world/spaces/TargetMeasure.h"

#include "support/ExpectThrowText.h"
#include "world/GameContracts.h"
#include "world/support/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class TargetMeasureTest : public Testing::WorldTest
{
};

// The result is the sum of the squared differences in x, y and z, with no root taken, so limits
// compared with it must be squared as well.
TEST_F(TargetMeasureTest, DistanceCountsTheLevelLikeAHorizontalStep)
{
    struct Case
    {
        TilePosition actor;
        TilePosition tile;
        TilePosition secondTile;
        bool useSecondTile;
        std::int32_t distance;
    };
    // From 4,4,2 to 1,8,0 the differences are 3, 4 and 2, which gives 9 + 16 + 4 = 29. In the
    // first row the far second tile is ignored because the flag is false.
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
        auto* target = GC::New<ActionTarget>(c.tile, c.secondTile, space);
        EXPECT_EQ(GC::New<TargetMeasure>(actor, target)->GetDistanceToTarget(c.useSecondTile), c.distance);
    }
    // A null actor is accepted at construction and refused only when a question needs it.
    auto* measure = GC::New<TargetMeasure>(nullptr, GC::New<ActionTarget>());
    ExpectThrowText<NullPointerException>([&] { measure->GetDistanceToTarget(false); },
                                          "actor: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { measure->IsTargetInActorSpace(); },
                                          "actor: Must not be null.");
}

TEST_F(TargetMeasureTest, TargetIsInTheActorsSpaceOnlyWhenBothShareOne)
{
    auto* here = GC::New<Testing::TestSpace>();
    auto* there = GC::New<Testing::TestSpace>();
    auto* actor = NewSprite();
    auto* loose = NewSprite();
    auto* other = NewSprite();
    other->MoveTo({1, 1, 0}, there);

    // A place without a space is never in the actor's space, not even when neither has one.
    EXPECT_FALSE(GC::New<TargetMeasure>(loose, GC::New<ActionTarget>(TilePosition{}, nullptr))
                     ->IsTargetInActorSpace());
    actor->MoveTo({0, 0, 0}, here);
    EXPECT_TRUE(
        GC::New<TargetMeasure>(actor, GC::New<ActionTarget>(TilePosition{}, here))->IsTargetInActorSpace());
    EXPECT_FALSE(
        GC::New<TargetMeasure>(actor, GC::New<ActionTarget>(TilePosition{}, there))->IsTargetInActorSpace());

    // The target keeps the sprite, not its space at that time: the same target changes from false
    // to true once the sprite moves over.
    auto* spriteTarget = GC::New<ActionTarget>(other);
    EXPECT_FALSE(GC::New<TargetMeasure>(actor, spriteTarget)->IsTargetInActorSpace());
    other->MoveTo({2, 2, 0}, here);
    EXPECT_TRUE(GC::New<TargetMeasure>(actor, spriteTarget)->IsTargetInActorSpace());
}

} // namespace
} // namespace Corvanth
