/*
 * Checks how an action target built from a point, one or two tiles, or a sprite reports its
 * position, compares with other targets and limits a route search. Each test starts from a ten by
 * ten grid map and a space bound to the fixture's manager, then reads results back through the
 * target's getters. Places are fixed values, while a sprite target is read live, so the tests
 * move, unbind or collect the sprite between reads. The last test walls off a larger map so that
 * the node limit decides whether the far side can be reached.
 */
#include "world/spaces/ActionTarget.h"

#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/support/WorldTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// The getters for the secondary tile and the point are expected to throw this text too, although
// it names GetTargetTile().
constexpr const char* kNotTargeting = "GetTargetTile() called while IsTargeting() is false.";

class ActionTargetTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        map = GC::New<Testing::GridTileMap>();
        map->Reset({0, 0, 10, 10});
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
    }

    Testing::GridTileMap* map = nullptr;
    GridSpace* space = nullptr;
};

TEST_F(ActionTargetTest, PlacesTruncateTheirPointAndNeedASpace)
{
    // Truncation goes towards zero: 2.9 becomes 2, and -0.5 becomes 0, where rounding down would
    // give -1.
    auto* point = GC::New<ActionTarget>(Vector3f{2.9f, -0.5f, 1.0f}, space);
    EXPECT_EQ(point->GetTargetTile(), (TilePosition{2, 0, 1}));
    EXPECT_EQ(point->GetSecondaryTile(), (TilePosition{2, 0, 1}));
    // The tiles are truncated but the point keeps its fractions, so two targets can share a tile
    // and still differ.
    EXPECT_EQ(point->GetTargetPoint(), (Vector3f{2.9f, -0.5f, 1.0f}));
    EXPECT_EQ(point->GetSpace(), space);
    EXPECT_FALSE(point->IsSprite());
    EXPECT_TRUE(point->IsTargeting());

    // With two tiles the first one is the target and also supplies the point, (3, 4, 1) giving
    // (3.0, 4.0, 1.0); the second shows up in GetSecondaryTile() alone.
    auto* tiles = GC::New<ActionTarget>(TilePosition{3, 4, 1}, TilePosition{5, 6, 0}, space);
    EXPECT_EQ(tiles->GetTargetTile(), (TilePosition{3, 4, 1}));
    EXPECT_EQ(tiles->GetSecondaryTile(), (TilePosition{5, 6, 0}));
    EXPECT_EQ(tiles->GetTargetPoint(), (Vector3f{3.0f, 4.0f, 1.0f}));
    EXPECT_EQ(GC::New<RouteTarget>(TilePosition{7, 1, 0}, space)->GetSecondaryTile(),
              (TilePosition{7, 1, 0}));

    // Without a space nothing is targeted and every position is refused, with the same text.
    ActionTarget* nowhere[] = {GC::New<ActionTarget>(Vector3f{2.9f, 1.0f, 1.0f}, nullptr),
                               GC::New<ActionTarget>(TilePosition{3, 4, 1}, nullptr),
                               GC::New<ActionTarget>(static_cast<Sprite*>(nullptr)), GC::New<RouteTarget>()};
    for (ActionTarget* target : nowhere)
    {
        EXPECT_FALSE(target->IsTargeting());
        // The getters throw instead of returning some default tile, so a caller has to ask
        // IsTargeting() first.
        ExpectThrowText<std::runtime_error>([&] { target->GetTargetTile(); }, kNotTargeting);
        ExpectThrowText<std::runtime_error>([&] { target->GetSecondaryTile(); }, kNotTargeting);
        ExpectThrowText<std::runtime_error>([&] { target->GetTargetPoint(); }, kNotTargeting);
    }
    // A cleared place forgets its space; clearing the references alone keeps its tiles.
    tiles->ClearReferences();
    EXPECT_FALSE(tiles->IsTargeting());
    // The copy is made before the original is cleared. It still answers (2, 0, 1) afterwards, so
    // it holds its own values and does not read through the original.
    auto* copy = GC::New<RouteTarget>(point);
    point->Clear();
    EXPECT_FALSE(point->IsTargeting());
    EXPECT_EQ(copy->GetTargetTile(), (TilePosition{2, 0, 1}));
}

TEST_F(ActionTargetTest, SpriteTargetsFollowTheirSpriteUntilItIsGoneOrUnbound)
{
    auto* sprite = NewSprite();
    sprite->MoveTo({1, 2, 0}, space);
    auto* target = GC::New<ActionTarget>(sprite);
    EXPECT_TRUE(target->IsSprite());
    EXPECT_EQ(target->GetSprite(), sprite);
    EXPECT_EQ(target->GetTargetTile(), (TilePosition{1, 2, 0}));
    // The target is not rebuilt after this move; reading (4, 3, 0) from it shows that the tile is
    // looked up at each call.
    sprite->MoveTo({4, 3, 0}, space);
    EXPECT_EQ(target->GetTargetTile(), (TilePosition{4, 3, 0}));
    EXPECT_EQ(target->GetSecondaryTile(), (TilePosition{4, 3, 0}));
    // The point adds the sprite's ground offset to its tile.
    EXPECT_EQ(target->GetTargetPoint(), (Vector3f{4.0f, 3.0f, sprite->GetGroundOffset().z}));

    // Unbound, the sprite is still there but no longer a target.
    manager->Remove(sprite);
    // GetSprite() still returns the unbound sprite while IsSprite() is already false, so a
    // non-null sprite does not prove that the target is usable.
    EXPECT_EQ(target->GetSprite(), sprite);
    EXPECT_FALSE(target->IsSprite());
    EXPECT_FALSE(target->IsTargeting());

    // Collected, the reference is empty.
    auto* doomed = NewSprite();
    auto* gone = GC::New<ActionTarget>(doomed);
    manager->Remove(doomed);
    // The doomed sprite is not among the roots passed here, though the target that refers to it
    // is. The reference must therefore not keep its sprite alive.
    Testing::CollectWithRoots(target, gone, manager, archives);
    EXPECT_EQ(gone->GetSprite(), nullptr);
    EXPECT_FALSE(gone->IsTargeting());
}

TEST_F(ActionTargetTest, EqualityNeedsTheSameSpriteOrExactlyTheSamePlace)
{
    auto* sprite = NewSprite();
    sprite->MoveTo({1, 1, 0}, space);
    auto* other = NewSprite();
    // Both sprites stand on the same tile, so what tells their targets apart is the sprite itself
    // and not its position.
    other->MoveTo({1, 1, 0}, space);
    // This space shares the map with the first, so the row that uses it shows that the space is
    // compared and not the map beneath it.
    auto* otherSpace = GC::New<GridSpace>(map);
    const float x = 2.5f;
    // The next float above 2.5 still truncates to tile 2, which leaves the point as the one
    // difference between the two targets.
    const float nextX = std::nextafter(x, 3.0f);

    struct Case
    {
        ActionTarget* left;
        ActionTarget* right;
        bool equal;
    };
    const Case cases[] = {
        {GC::New<ActionTarget>(sprite), GC::New<RouteTarget>(sprite), true},
        {GC::New<ActionTarget>(sprite), GC::New<ActionTarget>(other), false},
        // A sprite on a tile is not the place of the tile.
        {GC::New<ActionTarget>(sprite), GC::New<ActionTarget>(TilePosition{1, 1, 0}, space), false},
        {GC::New<ActionTarget>(TilePosition{1, 1, 0}, space),
         GC::New<RouteTarget>(TilePosition{1, 1, 0}, space), true},
        {GC::New<ActionTarget>(TilePosition{1, 1, 0}, space),
         GC::New<ActionTarget>(TilePosition{1, 1, 0}, TilePosition{1, 2, 0}, space), false},
        {GC::New<ActionTarget>(TilePosition{1, 1, 0}, space),
         GC::New<ActionTarget>(TilePosition{1, 1, 0}, otherSpace), false},
        // Same tiles, points one float bit apart.
        {GC::New<ActionTarget>(Vector3f{x, 1.0f, 0.0f}, space),
         GC::New<ActionTarget>(Vector3f{nextX, 1.0f, 0.0f}, space), false},
        {GC::New<ActionTarget>(Vector3f{x, 1.0f, 0.0f}, space),
         GC::New<ActionTarget>(Vector3f{x, 1.0f, 0.0f}, space), true},
        // Targets that target nothing are never equal, not even to themselves.
        {GC::New<RouteTarget>(), GC::New<RouteTarget>(), false},
    };
    for (const Case& c : cases)
    {
        // Each pair is compared both ways round, because some rows mix ActionTarget with
        // RouteTarget and the answer must not depend on which of them is asked.
        EXPECT_EQ(c.left->Equals(c.right), c.equal);
        EXPECT_EQ(c.right->Equals(c.left), c.equal);
    }
    EXPECT_FALSE(cases[0].left->Equals(nullptr));
}

TEST_F(ActionTargetTest, FindRouteSearchesWithTheTargetsNodeLimit)
{
    // A wall across the map, open only at its far end: the way round expands more than 125 nodes.
    map->Reset({0, 0, 40, 40});
    // The loop ends at y 38, so (20, 39) is the one opening. From (18, 1) to (22, 1) the walk has
    // to go down 38 rows and come back up again.
    for (std::int32_t y = 0; y < 39; ++y)
        map->blocked.insert({20, y, 0});
    auto* mover = NewSprite();
    mover->MoveTo({18, 1, 0}, space);
    EXPECT_TRUE(ActionTarget::FindRoute(GC::New<ActionTarget>(TilePosition{22, 1, 0}, space), mover));
    // Same goal and mover as the line before, but a RouteTarget stops at 125 nodes where an
    // ActionTarget may use 1000. The next goal, three tiles away on the near side, is within the
    // smaller limit.
    EXPECT_FALSE(ActionTarget::FindRoute(GC::New<RouteTarget>(TilePosition{22, 1, 0}, space), mover));
    EXPECT_TRUE(ActionTarget::FindRoute(GC::New<RouteTarget>(TilePosition{15, 1, 0}, space), mover));
    // An empty or null target is an ordinary "no route", whereas a null mover throws.
    EXPECT_FALSE(ActionTarget::FindRoute(GC::New<RouteTarget>(), mover));
    EXPECT_FALSE(ActionTarget::FindRoute(nullptr, mover));
    ExpectThrowText<NullPointerException>(
        [&] {
            ActionTarget::FindRoute(GC::New<RouteTarget>(TilePosition{3, 1, 0}, space), nullptr);
        },
        "##variable: Must not be null.");
    EXPECT_EQ(GC::New<RouteTarget>()->GetRouteNodeLimit(), 125);
    // The limit belongs to the type and is not copied: built from an ActionTarget, whose limit is
    // 1000, a RouteTarget still has 125.
    EXPECT_EQ(GC::New<RouteTarget>(GC::New<ActionTarget>())->GetRouteNodeLimit(), 125);
    EXPECT_EQ(GC::New<ActionTarget>()->GetRouteNodeLimit(), 1000);
}

} // namespace
} // namespace Corvanth
