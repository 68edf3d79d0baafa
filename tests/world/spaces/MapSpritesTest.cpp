/*
 * Checks the index that lists a space's sprites both by tile cell and in one flat list, mostly by
 * moving sprites with MoveTo and then reading the index. Arriving in a space lists the sprite and
 * raises an event; moving within the space changes its cell, and leaving for another space drops
 * it from the old index. The first sprite to enter a cell fixes the index's manager, and several
 * tests check that refusing a sprite of another manager leaves the earlier state whole. Since a
 * cell holds sprites of different levels, the blocking and type lookups are also checked for
 * telling levels apart.
 */
#include "world/spaces/MapSprites.h"

#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/support/WorldTestSupport.h"
#include "world/spaces/GridSpace.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::GridTileMap;
using Testing::StubCreature;
using Testing::TestSprite;

// Appends "added <name>" and "removed <name>" for the index's events.
class IndexLog : public virtual GCObject
{
public:
    explicit IndexLog(std::string name) : m_name(std::move(name)) {}

    // Set lines before an event can arrive, since the handlers write through it without a null
    // check.
    void Watch(MapSprites* index)
    {
        index->SpriteAdded().Subscribe<&IndexLog::OnAdded>(this);
        index->SpriteRemoved().Subscribe<&IndexLog::OnRemoved>(this);
    }
    void OnAdded(SpriteEventArgs& args) { Add("added", args.GetSprite()); }
    void OnRemoved(SpriteEventArgs& args) { Add("removed", args.GetSprite()); }

    // Not owned: it points to a vector local to the test. Two logs may share one vector, which
    // then shows the order of events across both indexes.
    std::vector<std::string>* lines = nullptr;

private:
    // The log's own name comes first, so the log "map" and a sprite named "far" give "map added
    // far".
    void Add(const char* what, Sprite* sprite)
    {
        lines->push_back(m_name + " " + what + " " + std::string(sprite->GetTypeName()));
    }

    std::string m_name;
};

// The map is four by four, so x and y from 0 to 3 have cells and a coordinate of 4 is already off
// the bounds.
class MapSpritesTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        map = GC::New<GridTileMap>();
        map->Reset({0, 0, 4, 4});
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
        // The index belongs to the space, so moving a sprite into the space is what fills it.
        index = space->GetMapSprites();
    }

    // The name is stored as the sprite's type name, which serves as the label in IndexLog lines
    // and as the key that FindSpriteAt looks for.
    TestSprite* Named(std::string_view name)
    {
        TestSprite* sprite = NewSprite();
        sprite->typeName = name;
        return sprite;
    }

    // Copies the cell into a vector, so that contents and order can be compared in one go.
    static std::vector<Sprite*> Cell(const MapSprites* index, std::int32_t x, std::int32_t y)
    {
        const auto cell = index->GetCell(x, y);
        return {cell.begin(), cell.end()};
    }

    GridTileMap* map = nullptr;
    GridSpace* space = nullptr;
    MapSprites* index = nullptr;
};

TEST_F(MapSpritesTest, CellsKeepTheOrderOfEntryAndTheFlatListEverySprite)
{
    TestSprite* a = Named("a");
    TestSprite* b = Named("b");
    TestSprite* c = Named("c");
    a->MoveTo({1, 1, 0}, space);
    b->MoveTo({1, 1, 2}, space);
    c->MoveTo({2, 1, 0}, space);
    // Levels share the cell of their x and y.
    EXPECT_EQ(Cell(index, 1, 1), (std::vector<Sprite*>{a, b}));

    // Cell (1, 1) goes from a, b to a, b, c with this move, to b, c when a leaves, and to b, c, a
    // when it returns.
    c->MoveTo({1, 1, 0}, space);
    a->MoveTo({2, 1, 0}, space);
    a->MoveTo({1, 1, 0}, space);
    // A sprite that comes back goes to the end of the cell.
    EXPECT_EQ(Cell(index, 1, 1), (std::vector<Sprite*>{b, c, a}));
    EXPECT_TRUE(index->GetCell(2, 1).empty());
    // Moves between cells do not touch the flat list: a went away and came back but keeps its
    // first place there, unlike in the cell.
    EXPECT_EQ(index->GetAllSprites(), (std::vector<Sprite*>{a, b, c}));
    EXPECT_EQ(index->GetManager(), manager);

    manager->Remove(b);
    // Removal closes the gap and keeps the order of the sprites that remain.
    EXPECT_EQ(Cell(index, 1, 1), (std::vector<Sprite*>{c, a}));
    EXPECT_EQ(index->GetAllSprites(), (std::vector<Sprite*>{a, c}));
    EXPECT_FALSE(index->Lists(b));
}

TEST_F(MapSpritesTest, SpriteOffTheBoundsIsListedButLiesInNoCell)
{
    std::vector<std::string> lines;
    auto* log = GC::New<IndexLog>("map");
    log->lines = &lines;
    log->Watch(index);

    TestSprite* sprite = Named("far");
    // The right edge is exclusive, so x 4 is the first column outside a map four tiles wide.
    sprite->MoveTo({4, 0, 0}, space);
    EXPECT_EQ(lines, std::vector<std::string>{"map added far"});
    EXPECT_EQ(index->GetAllSprites(), std::vector<Sprite*>{sprite});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_TRUE(index->GetCell(x, y).empty()) << x << "," << y;
    // Asking for a cell off the bounds gives an empty one and does not throw.
    EXPECT_TRUE(index->GetCell(4, 0).empty());
    // No cell was entered, so the index has not chosen its manager yet.
    EXPECT_EQ(index->GetManager(), nullptr);

    sprite->MoveTo({3, 3, 0}, space);
    EXPECT_EQ(Cell(index, 3, 3), std::vector<Sprite*>{sprite});
    // Entering a cell raises no second event, because the sprite was announced when it was listed.
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(MapSpritesTest, ChangingSpacesAddsToTheNewIndexBeforeTheOldOneDrops)
{
    auto* otherMap = GC::New<GridTileMap>();
    otherMap->Reset({0, 0, 2, 2});
    auto* other = GC::New<GridSpace>(otherMap);
    // Both spaces use the same manager; with different ones the second index would refuse the
    // sprite.
    other->Initialize(manager);

    std::vector<std::string> lines;
    auto* first = GC::New<IndexLog>("first");
    auto* second = GC::New<IndexLog>("second");
    // One shared vector, so that the lines of both indexes interleave in the order the events were
    // raised.
    first->lines = second->lines = &lines;
    first->Watch(index);
    second->Watch(other->GetMapSprites());

    TestSprite* sprite = Named("s");
    sprite->MoveTo({1, 1, 0}, space);
    sprite->MoveTo({1, 1, 0}, other);
    // A handler of the first index's removed event therefore runs after the second index has
    // announced the sprite.
    EXPECT_EQ(lines, (std::vector<std::string>{"first added s", "second added s", "first removed s"}));
    EXPECT_TRUE(index->GetCell(1, 1).empty());
    EXPECT_TRUE(index->GetAllSprites().empty());
    EXPECT_EQ(Cell(other->GetMapSprites(), 1, 1), std::vector<Sprite*>{sprite});

    lines.clear();
    manager->Remove(sprite);
    // The first index stays silent, which shows that it no longer follows a sprite that has left
    // it.
    EXPECT_EQ(lines, std::vector<std::string>{"second removed s"});
    EXPECT_TRUE(other->GetMapSprites()->GetAllSprites().empty());
}

// Two sprites are needed here: taking a out and adding it again would turn the cell's order into
// b, a, which a cell with one sprite could not show.
TEST_F(MapSpritesTest, OffsetOnlyMoveLeavesTheListsAlone)
{
    TestSprite* a = Named("a");
    TestSprite* b = Named("b");
    a->MoveTo({1, 1, 0}, space);
    b->MoveTo({1, 1, 0}, space);
    // The same tile and space again: the index is asked to move the sprite within its tile.
    index->Update(a, {1, 1, 0}, {1, 1, 0}, index);
    EXPECT_EQ(Cell(index, 1, 1), (std::vector<Sprite*>{a, b}));
    EXPECT_EQ(index->GetAllSprites(), (std::vector<Sprite*>{a, b}));
}

TEST_F(MapSpritesTest, SecondManagerIsRefusedAndTheIndexKeepsItsFirst)
{
    TestSprite* first = Named("first");
    first->MoveTo({0, 0, 0}, space);

    auto* otherManager = GC::New<SpriteManager>();
    auto* stranger = GC::New<TestSprite>();
    stranger->Initialize(otherManager);
    ExpectThrowText<std::out_of_range>(
        [&] {
            stranger->MoveTo({2, 2, 0}, space);
        },
        "The SpriteManager used by a MapSprites must be that of the first sprite added.");
    // The refused sprite is in neither the flat list nor a cell, so a failed move leaves nothing
    // half done.
    EXPECT_FALSE(index->Lists(stranger));
    EXPECT_TRUE(index->GetCell(2, 2).empty());

    // Placed off the bounds it enters no cell, so nothing is checked.
    auto* outside = GC::New<TestSprite>();
    outside->Initialize(otherManager);
    outside->MoveTo({9, 9, 0}, space);
    // The manager is checked on entering a cell and not on listing, so one index can list sprites
    // of two managers.
    EXPECT_TRUE(index->Lists(outside));

    manager->Remove(first);
    // With first gone no cell holds a sprite, yet the index keeps its manager. Emptying the cells
    // does not free it for another manager, as the refused move below confirms.
    EXPECT_EQ(index->GetManager(), manager);
    auto* later = GC::New<TestSprite>();
    later->Initialize(otherManager);
    EXPECT_THROW(later->MoveTo({1, 1, 0}, space), std::out_of_range);
}

TEST_F(MapSpritesTest, RefusedMoveLeavesTheSpriteInItsOldCell)
{
    TestSprite* sprite = Named("s");
    sprite->MoveTo({1, 1, 0}, space);
    // A sprite unbound behind its manager's back no longer has the index's manager.
    sprite->Uninitialize();

    ExpectThrowText<std::out_of_range>(
        [&] {
            sprite->MoveTo({2, 2, 0}, space);
        },
        "The SpriteManager used by a MapSprites must be that of the first sprite added.");
    // The check has to come before the sprite leaves its old cell; otherwise the throw would leave
    // it in the flat list but in no cell.
    EXPECT_EQ(Cell(index, 1, 1), std::vector<Sprite*>{sprite});
    EXPECT_TRUE(index->GetCell(2, 2).empty());
    EXPECT_EQ(index->GetAllSprites(), std::vector<Sprite*>{sprite});
}

TEST_F(MapSpritesTest, ASpriteAnotherIndexRefusesStillNamesTheIndexItIsIn)
{
    TestSprite* sprite = Named("s");
    sprite->MoveTo({1, 1, 0}, space);
    // Another space, whose index already lists a sprite of another manager, refuses this one.
    auto* otherManager = GC::New<SpriteManager>();
    // Built on the same map, but with an index of its own, so the two spaces can hold to different
    // managers.
    auto* otherSpace = GC::New<GridSpace>(map);
    otherSpace->Initialize(otherManager);
    auto* stranger = GC::New<TestSprite>();
    stranger->Initialize(otherManager);
    // Entering cell (0, 0) is what fixes the other index's manager; a tile off the bounds would
    // have listed the stranger without fixing anything.
    stranger->MoveTo({0, 0, 0}, otherSpace);
    MapSprites* otherIndex = otherSpace->GetMapSprites();

    ExpectThrowText<std::out_of_range>(
        [&] {
            sprite->MoveTo({2, 2, 0}, otherSpace);
        },
        "The SpriteManager used by a MapSprites must be that of the first sprite added.");
    EXPECT_FALSE(otherIndex->Lists(sprite));
    // The listing and the placed tile both keep their old values, so sprite and index still agree
    // on (1, 1), the cell that the next move has to empty.
    EXPECT_EQ(sprite->GetListing(), index);
    EXPECT_EQ(sprite->GetPlacedTile(), (TilePosition{1, 1, 0}));

    // Placed in its own space again, it moves out of the cell it is in rather than being listed twice.
    sprite->MoveTo({3, 3, 0}, space);
    EXPECT_TRUE(index->GetCell(1, 1).empty());
    EXPECT_EQ(Cell(index, 3, 3), std::vector<Sprite*>{sprite});
    EXPECT_EQ(index->GetAllSprites(), std::vector<Sprite*>{sprite});
    EXPECT_EQ(sprite->GetListing(), index);
}

TEST_F(MapSpritesTest, IsBlockedIgnoresTheAskerOtherLevelsAndSpritesThatDoNotBlock)
{
    auto* creature = NewSprite<StubCreature>();
    creature->MoveTo({1, 2, 1}, space);
    auto* loose = NewSprite<StubCreature>();
    loose->blocking = false;
    loose->MoveTo({2, 2, 0}, space);
    // The asker blocks as well: (3, 3, 0) is free when the asker is ignored and blocked when
    // nobody is.
    auto* asker = NewSprite<StubCreature>();
    asker->MoveTo({3, 3, 0}, space);

    struct Case
    {
        TilePosition tile;
        Sprite* ignored;
        bool blocked;
    };
    // The creature at (1, 2, 1) blocks for the asker but not when it is itself the ignored sprite.
    // Levels 0 and 2 of its cell stay free, and x -1 and x 4, off the bounds, count as not blocked
    // instead of throwing.
    const Case cases[] = {
        {{1, 2, 1}, nullptr, true},   {{1, 2, 1}, asker, true},    {{1, 2, 1}, creature, false},
        {{1, 2, 0}, nullptr, false},  {{1, 2, 2}, nullptr, false}, {{2, 2, 0}, nullptr, false},
        {{3, 3, 0}, asker, false},    {{3, 3, 0}, nullptr, true},  {{0, 0, 0}, nullptr, false},
        {{-1, 2, 1}, nullptr, false}, {{4, 2, 1}, nullptr, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(index->IsBlocked(test.tile, test.ignored), test.blocked)
            << test.tile.x << "," << test.tile.y << "," << test.tile.z;
}

TEST_F(MapSpritesTest, FindSpriteAtTellsLevelsTypesAndFiltersApart)
{
    TestSprite* ground = Named("Object");
    // The two objects share a type name, so their ids are what the filter below can tell them
    // apart by.
    ground->SetId(1);
    TestSprite* upper = Named("Object");
    upper->SetId(2);
    TestSprite* creature = Named("Creature");
    ground->MoveTo({1, 1, 0}, space);
    upper->MoveTo({1, 1, 1}, space);
    creature->MoveTo({1, 1, 1}, space);

    class IdFilter : public SpriteFilter
    {
    public:
        explicit IdFilter(std::int32_t id) : m_id(id) {}
        bool Matches(Sprite* sprite) const override { return sprite->GetId() == m_id; }

    private:
        std::int32_t m_id;
    };

    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Object", {1, 1, 0}), ground);
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Object", {1, 1, 1}), upper);
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Creature", {1, 1, 1}), creature);
    // Type names are compared with regard to case, so "creature" does not find "Creature".
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "creature", {1, 1, 1}), nullptr);
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Creature", {1, 1, 0}), nullptr);
    // The object with id 1 stands on level 0. On level 1 the filter rejects the one with id 2, and
    // the search gives null without falling back to another level.
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Object", {1, 1, 1}, IdFilter(1)), nullptr);
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Object", {1, 1, 0}, IdFilter(1)), ground);
    // A tile off the bounds finds nothing, while a null space or type name is an error and throws.
    EXPECT_EQ(GridSpace::FindSpriteAt(space, "Object", {7, 1, 0}), nullptr);
    ExpectThrowText<NullPointerException>(
        [&] {
            GridSpace::FindSpriteAt(nullptr, "Object", {1, 1, 0});
        },
        "space: Must not be null.");
    ExpectThrowText<NullPointerException>(
        [&] {
            GridSpace::FindSpriteAt(space, nullptr, {1, 1, 0});
        },
        "typeName: Must not be null.");
}

TEST_F(MapSpritesTest, TileMapSpritesTakesTheTileMapsBounds)
{
    auto* offset = GC::New<GridTileMap>();
    // The numbers are left, top, right and bottom, with the last two exclusive: x runs from -3 to
    // 1 and y from 5 to 6.
    offset->Reset({-3, 5, 2, 7});
    auto* sprites = GC::New<TileMapSprites>(offset);
    EXPECT_EQ(sprites->GetBounds(), (TileRectangle{-3, 5, 2, 7}));
    EXPECT_TRUE(sprites->ContainsTile(-3, 5));
    // Level 9 does not matter, since the bounds cover x and y alone.
    EXPECT_TRUE(sprites->ContainsTile(TilePosition{1, 6, 9}));
    EXPECT_FALSE(sprites->ContainsTile(2, 6));
    EXPECT_FALSE(sprites->ContainsTile(-4, 6));
    EXPECT_FALSE(sprites->ContainsTile(0, 7));
    // A rectangle equal to the bounds is contained, because its right and bottom edges are
    // exclusive too. The one starting at y 4 below sticks out by a row.
    EXPECT_TRUE(sprites->ContainsRect({-3, 5, 2, 7}));
    EXPECT_TRUE(sprites->ContainsRect(-2, 6, 0, 7));
    EXPECT_FALSE(sprites->ContainsRect({-3, 4, 2, 7}));

    ExpectThrowText<NullPointerException>([] { GC::New<TileMapSprites>(nullptr); },
                                          "tileMap: Must not be null.");
}

} // namespace
} // namespace Corvanth
