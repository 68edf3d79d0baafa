/*
 * Asks the sprite filters about sprites in chosen states: dead or alive, in a space or outside
 * one, the named sprite or another. Most checks call Accepts directly; the last one passes a
 * filter to the manager's FindAll to show that a search obeys it.
 */
#include "world/sprites/SpriteFilter.h"

#include "world/support/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class DyingCreature : public Testing::StubCreature
{
public:
    bool IsDead() const override { return dead; }
    bool dead = false;
};

class SpriteFilterTest : public Testing::WorldTest
{
};

TEST_F(SpriteFilterTest, AliveCreatureFilterRejectsOnlyDeadCreatures)
{
    auto* live = NewSprite<DyingCreature>();
    auto* dead = NewSprite<DyingCreature>();
    dead->dead = true;
    AliveCreatureFilter filter;
    // A sprite that is no creature passes, since it cannot be dead.
    EXPECT_TRUE(filter.Accepts(NewSprite()));
    EXPECT_TRUE(filter.Accepts(live));
    EXPECT_FALSE(filter.Accepts(dead));
}

TEST_F(SpriteFilterTest, SpaceFiltersReadTheSpritesSpace)
{
    struct Case
    {
        bool inSpace;
        bool hasTileMap;
        std::int32_t mapId;
        bool passesIdFilter7;
    };
    const Case cases[] = {
        {true, true, 3, true},   {true, true, 7, false},   {true, true, -1, false},
        {true, false, 3, false}, {false, false, 0, false},
    };
    for (const Case& c : cases)
    {
        auto* sprite = NewSprite();
        if (c.inSpace)
            sprite->MoveTo({0, 0, 0}, GC::New<Testing::TestSpace>(c.hasTileMap, c.mapId));
        // The filter for 7 passes map 3, but refuses map 7, id -1, a space without a tile map and
        // a sprite in no space.
        EXPECT_EQ(SpaceIdFilter(7).Accepts(sprite), c.passesIdFilter7) << c.mapId;
        // Every test space lists its sprites.
        EXPECT_EQ(SpaceKindFilter(1).Accepts(sprite), c.inSpace);
        EXPECT_EQ(SpaceKindFilter(0).Accepts(sprite), !c.inSpace);
    }
    auto* unlisted = GC::New<Testing::TestSpace>();
    // Without a listing the space counts as kind 0, the same answer as for a sprite in no space.
    unlisted->listing = nullptr;
    auto* sprite = NewSprite();
    sprite->MoveTo({0, 0, 0}, unlisted);
    EXPECT_TRUE(SpaceKindFilter(0).Accepts(sprite));
}

TEST_F(SpriteFilterTest, SingleSpriteFilterPassesTheOneOrTheOthers)
{
    auto* one = NewSprite();
    auto* other = NewSprite();
    EXPECT_TRUE(SingleSpriteFilter(one, true).Accepts(one));
    EXPECT_FALSE(SingleSpriteFilter(one, true).Accepts(other));
    EXPECT_FALSE(SingleSpriteFilter(one, false).Accepts(one));
    EXPECT_TRUE(SingleSpriteFilter(one, false).Accepts(other));
    // The manager holds just these two sprites, so excluding one leaves a list of exactly the
    // other.
    EXPECT_EQ(manager->FindAll(SingleSpriteFilter(one, false)), std::vector<Sprite*>{other});
}

} // namespace
} // namespace Corvanth
