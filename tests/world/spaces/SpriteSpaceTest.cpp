/*
 * Checks how a space answers questions about its tiles, holds its sprites and passes on events.
 * The fixture puts a grid space on a tile map that records requests and binds it to the manager;
 * sprites then enter the space's index through MoveTo or SetSingleObject. A listener turns events
 * into lines of text or stored pointers, so a test can compare their number, order and identity at
 * once. Spaces with missing parts, shared maps and collected spaces cover the cases where one
 * partner is absent or outlives the other.
 */
#include "world/spaces/SpriteSpace.h"

#include "core/Exceptions.h"
#include "core/WeakReference.h"
#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"
#include "world/spaces/SlotSpace.h"
#include "world/support/WorldTestSupport.h"

#include <gtest/gtest.h>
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

// A grid tile map that records the fixed-sprite requests it gets.
class RecordingTileMap : public GridTileMap
{
public:
    struct Request
    {
        SpriteLocation* space;
        std::int32_t x;
        std::int32_t y;
        // One bit per level, with bit z set when level z is asked for, so 31 means levels 0 to 4
        // and 30 leaves out level 0.
        std::uint32_t mask;
    };

    void CreateMapSprites(SpriteLocation* space, std::int32_t x, std::int32_t y, std::uint32_t mask) override
    {
        // No sprite is created here, so the index is the same after a request as before it and a
        // test sees nothing but the request.
        requests.push_back({space, x, y, mask});
    }

    std::vector<Request> requests;
};

// Records what a space announces.
class SpaceListener : public virtual GCObject
{
public:
    // One listener may watch several spaces. Their events then land in the same list in the order
    // they arrive, which is how a test counts repeats.
    void Watch(SpriteSpace* space)
    {
        space->NamedSound().Subscribe<&SpaceListener::OnNamedSound>(this);
        space->SoundAt().Subscribe<&SpaceListener::OnSoundAt>(this);
        space->TileChanged().Subscribe<&SpaceListener::OnTileChanged>(this);
    }
    void WatchContents(SlotSpace* slot)
    {
        slot->ContentsChanged().Subscribe<&SpaceListener::OnContents>(this);
    }

    void OnNamedSound(NamedSoundEventArgs& args) { lines.push_back("named " + args.GetName()); }
    void OnSoundAt(PositionedSoundEventArgs& args)
    {
        const Vector3f& at = args.GetPosition();
        // The value is cut to an int so that 7 prints as "7". The brackets make an empty variant
        // visible as "[]", and std::to_string writes six decimals, so 1.5 becomes 1.500000.
        lines.push_back("at " + args.GetName() + " " + std::to_string(static_cast<int>(args.GetValue())) +
                        " [" + args.GetVariant() + "] " + std::to_string(at.x) + " " + std::to_string(at.y) +
                        " " + std::to_string(at.z));
    }
    void OnTileChanged(SpriteSpace* sender, SpaceEventArgs& args)
    {
        const TileRectangle& r = args.GetRegion();
        // The sender's type name leads the line because the space announces the change, not the
        // map in which it happened.
        lines.push_back(std::string(sender->GetTypeName()) + " tiles " + std::to_string(r.left) + " " +
                        std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                        std::to_string(r.bottom));
    }
    // The same event reports both entering and leaving, so a sprite that comes and goes is stored
    // twice.
    void OnContents(SpriteEventArgs& args)
    {
        contents.push_back(args.GetSprite());
        // The address serves for comparison alone. The arguments may live on the raiser's stack,
        // so the pointer must not be followed once the event is over.
        contentArgs.push_back(&args);
    }
    void WatchIndex(MapSprites* index)
    {
        // Both events share one handler, so the list holds one pointer per change, in the order of
        // the changes, and can be compared directly with contentArgs.
        index->SpriteAdded().Subscribe<&SpaceListener::OnIndex>(this);
        index->SpriteRemoved().Subscribe<&SpaceListener::OnIndex>(this);
    }
    void OnIndex(SpriteEventArgs& args) { indexArgs.push_back(&args); }

    std::vector<std::string> lines;
    std::vector<Sprite*> contents;
    // Which argument objects arrived, to tell a relayed object from a copy.
    std::vector<const SpriteEventArgs*> contentArgs;
    std::vector<const SpriteEventArgs*> indexArgs;
};

// A space whose parts the test chooses, each of which may be missing.
class BareSpace : public SpriteSpace
{
public:
    // Both overloads read the same field, so a part set or cleared between two calls takes effect
    // at the next call.
    const MapSprites* GetMapSprites() const override { return mapSprites; }
    MapSprites* GetMapSprites() override { return mapSprites; }
    const TileMap* GetTileMap() const override { return tileMap; }
    TileMap* GetTileMap() override { return tileMap; }

    void Trace() override
    {
        // The fields are plain pointers that the collector learns about here. Without these roots,
        // an index or map held by this space alone would not be reported as in use.
        SpriteSpace::Trace();
        GC::AddRoot(mapSprites);
        GC::AddRoot(tileMap);
    }

    MapSprites* mapSprites = nullptr;
    TileMap* tileMap = nullptr;
};

// Gives each test a fresh 4 by 4 map with one bound grid space on it. Tests that need a second
// space or map build their own.
class SpriteSpaceTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as the manager handed to Initialize below belongs to it.
        WorldTest::SetUp();
        map = GC::New<RecordingTileMap>();
        // The rectangle is left, top, right, bottom, with right and bottom excluded, so the tiles
        // run from 0 to 3 in both directions.
        map->Reset({0, 0, 4, 4});
        space = GC::New<GridSpace>(map);
        // This also binds the still unbound map to the manager, which
        // InitializeBindsAnUnboundTileMapOnly relies on.
        space->Initialize(manager);
    }

    RecordingTileMap* map = nullptr;
    GridSpace* space = nullptr;
};

// Terrain blocks whoever asks and whatever the flag says. Sprites count only when they are not
// ignored, and the asker does not block itself.
TEST_F(SpriteSpaceTest, IsBlockedAsksTheTerrainAndUnlessIgnoredTheSprites)
{
    auto* creature = NewSprite<StubCreature>();
    creature->MoveTo({1, 1, 0}, space);
    auto* walker = NewSprite<StubCreature>();
    walker->MoveTo({2, 2, 0}, space);
    // The key includes the level, so this blocks 3,0 on level 0 and no other level.
    map->blocked.insert({3, 0, 0});

    struct Case
    {
        TilePosition tile;
        Sprite* asker;
        bool ignoreSprites;
        bool blocked;
    };
    // The creature's tile 1,1,0 blocks the walker but not the creature itself, and level 1 above
    // it is free. Tile 3,0,0 stays blocked with sprites ignored, and also for a null asker.
    const Case cases[] = {
        {{1, 1, 0}, walker, true, false},    {{1, 1, 0}, walker, false, true},
        {{1, 1, 0}, creature, false, false}, {{1, 1, 1}, walker, false, false},
        {{3, 0, 0}, walker, true, true},     {{3, 0, 0}, nullptr, false, true},
        {{2, 2, 0}, walker, false, false},   {{0, 0, 0}, nullptr, false, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(space->IsBlocked(test.asker, test.tile, test.ignoreSprites), test.blocked)
            << test.tile.x << "," << test.tile.y << "," << test.tile.z << " ignore " << test.ignoreSprites;
}

// A missing part counts as blocking nothing and is never an error. The bare space starts with
// neither part, then has an index alone, then a map alone.
TEST_F(SpriteSpaceTest, SpaceWithoutTileMapOrIndexSkipsThatPart)
{
    auto* creature = NewSprite<StubCreature>();
    creature->MoveTo({1, 1, 0}, space);
    map->blocked.insert({2, 2, 0});

    auto* bare = GC::New<BareSpace>();
    bare->Initialize(manager);
    EXPECT_FALSE(bare->IsBlocked(nullptr, {1, 1, 0}, false));
    bare->EnsureMapSprites(1, 1);
    bare->SetSingleObject(nullptr);
    // The start values are arbitrary. What counts is that both calls report false when there is no
    // map to ask.
    std::int32_t id = 5;
    float height = 2.0f;
    EXPECT_FALSE(bare->GetTileMapId(id));
    EXPECT_FALSE(bare->GetGroundHeightAt({1, 1, 0}, height));

    // The index of another space without its terrain, then the terrain without an index.
    bare->mapSprites = space->GetMapSprites();
    // The borrowed index holds the creature at 1,1,0, so that tile is blocked until sprites are
    // ignored. Tile 2,2,0 is blocked in the map alone, which this space does not have yet.
    EXPECT_TRUE(bare->IsBlocked(nullptr, {1, 1, 0}, false));
    EXPECT_FALSE(bare->IsBlocked(nullptr, {1, 1, 0}, true));
    EXPECT_FALSE(bare->IsBlocked(nullptr, {2, 2, 0}, false));
    // A request needs both parts. This call has an index but no map and the later one a map but no
    // index, so the final check for no requests covers both.
    bare->EnsureMapSprites(1, 1);
    bare->mapSprites = nullptr;
    bare->tileMap = map;
    EXPECT_TRUE(bare->IsBlocked(nullptr, {2, 2, 0}, true));
    EXPECT_FALSE(bare->IsBlocked(nullptr, {1, 1, 0}, false));
    bare->EnsureMapSprites(1, 1);
    EXPECT_TRUE(map->requests.empty());
}

// The mask starts at 31 and loses bit z for each level z from 0 to 4 that holds an expiring
// sprite. Levels 1 and 3 give 31 - 2 - 8 = 21, where bit 0 stays set although a plain sprite lies
// there. When all five bits are gone, the map is not asked at all.
TEST_F(SpriteSpaceTest, EnsureMapSpritesAsksForTheLevelsWithoutAnExpiringSprite)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> expiringLevels;
        std::vector<std::int32_t> plainLevels;
        bool called;
        std::uint32_t mask;
    };
    // Levels outside 0 to 4 have no bit to clear; 32 and 33 once cleared the bits of 0 and 1.
    const Case cases[] = {
        {"empty tile", {}, {}, true, 31},
        {"expiring on level 0", {0}, {}, true, 30},
        {"expiring on 1 and 3", {1, 3}, {0}, true, 21},
        {"levels 0 to 4 taken", {0, 1, 2, 3, 4}, {}, false, 0},
        {"not expiring", {}, {0, 1, 2}, true, 31},
        {"level 5", {5}, {}, true, 31},
        {"level 32", {32}, {}, true, 31},
        {"level 33", {33}, {}, true, 31},
        {"level -1", {-1}, {}, true, 31},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        map->requests.clear();
        // Sprites of the previous row lie on the same tile and would clear bits in this row's mask
        // if they stayed.
        manager->RemoveAll();
        for (std::int32_t z : test.expiringLevels)
        {
            TestSprite* sprite = NewSprite();
            sprite->SetFlags(Sprite::kExpiringFlag);
            sprite->MoveTo({2, 1, z}, space);
        }
        for (std::int32_t z : test.plainLevels)
            NewSprite()->MoveTo({2, 1, z}, space);

        space->EnsureMapSprites(2, 1);
        // The assertion ends the test on a wrong count, so requests[0] below is not read from an
        // empty list.
        ASSERT_EQ(map->requests.size(), test.called ? 1u : 0u);
        if (test.called)
        {
            EXPECT_EQ(map->requests[0].space, space);
            EXPECT_EQ(map->requests[0].x, 2);
            EXPECT_EQ(map->requests[0].y, 1);
            EXPECT_EQ(map->requests[0].mask, test.mask);
        }
    }
}

// Two limits of the request: sprites without a manager do not clear bits, and tiles outside the
// map lead to no request.
TEST_F(SpriteSpaceTest, EnsureMapSpritesCountsOnlyBoundSpritesAndStaysInsideTheBounds)
{
    TestSprite* sprite = NewSprite();
    sprite->SetFlags(Sprite::kExpiringFlag);
    sprite->MoveTo({1, 1, 0}, space);
    // Unbound behind its manager's back, it still lies in the index but no longer counts.
    sprite->Uninitialize();
    space->EnsureMapSprites(1, 1);
    // A mask of 31 instead of 30 shows that the unbound sprite on level 0 was passed over.
    ASSERT_EQ(map->requests.size(), 1u);
    EXPECT_EQ(map->requests[0].mask, 31u);

    map->requests.clear();
    // Column 4 is the excluded right edge and row -1 lies above the top, so each call leaves the
    // list empty.
    space->EnsureMapSprites(4, 0);
    space->EnsureMapSprites(0, -1);
    EXPECT_TRUE(map->requests.empty());
}

// Follows the space through four calls: a sprite that is already there, a new item, null, and a
// sprite that is no item.
TEST_F(SpriteSpaceTest, SetSingleObjectReplacesTheItemsOfTheSpace)
{
    TestSprite* first = NewSprite();
    TestSprite* second = NewSprite();
    first->MoveTo({1, 1, 0}, space);
    second->MoveTo({2, 1, 0}, space);

    // Already there: nothing changes.
    space->SetSingleObject(second);
    // The first sprite stays as well, so the call stops early instead of clearing the rest around
    // the one it was given.
    EXPECT_EQ(space->GetMapSprites()->GetAllSprites(), (std::vector<Sprite*>{first, second}));
    EXPECT_TRUE(manager->Contains(first));

    TestSprite* item = NewSprite();
    // GetSingleObject goes by this type name. The sprite named other, further down, keeps its
    // default name and is not returned.
    item->typeName = "Object";
    space->SetSingleObject(item);
    // Replaced sprites leave the manager too, not just the space, so a caller must not expect to
    // use them there afterwards.
    EXPECT_FALSE(manager->Contains(first));
    EXPECT_FALSE(manager->Contains(second));
    EXPECT_EQ(space->GetMapSprites()->GetAllSprites(), std::vector<Sprite*>{item});
    // The test never moved the item. The call itself put it at 0,0,0 and set the current and the
    // target tile alike, so no walk is left pending.
    EXPECT_EQ(item->GetCurrentTile(), (TilePosition{0, 0, 0}));
    EXPECT_EQ(item->GetTargetTile(), (TilePosition{0, 0, 0}));
    EXPECT_EQ(item->GetSpace(), space);
    EXPECT_EQ(space->GetSingleObject(), item);

    // Null empties the space and puts nothing in its place.
    space->SetSingleObject(nullptr);
    EXPECT_FALSE(manager->Contains(item));
    EXPECT_TRUE(space->GetMapSprites()->GetAllSprites().empty());
    EXPECT_EQ(space->GetSingleObject(), nullptr);

    // Only an item counts as the single object.
    TestSprite* other = NewSprite();
    space->SetSingleObject(other);
    EXPECT_EQ(space->GetSingleObject(), nullptr);
}

// A slot brings its own map and index of a single tile and reports each change of its contents.
TEST_F(SpriteSpaceTest, SlotSpaceAnnouncesEveryItemThatEntersOrLeaves)
{
    auto* slot = GC::New<SlotSpace>();
    slot->Initialize(manager);
    auto* listener = GC::New<SpaceListener>();
    listener->WatchContents(slot);

    // With right and bottom excluded, these bounds hold tile 0,0 alone, as the index confirms for
    // its neighbours 1,0 and 0,1.
    EXPECT_EQ(slot->GetTileMap()->GetBounds(), (TileRectangle{0, 0, 1, 1}));
    EXPECT_TRUE(slot->GetMapSprites()->ContainsTile(0, 0));
    EXPECT_FALSE(slot->GetMapSprites()->ContainsTile(1, 0));
    EXPECT_FALSE(slot->GetMapSprites()->ContainsTile(0, 1));
    EXPECT_EQ(slot->GetTileMap()->GetManager(), manager);

    TestSprite* item = NewSprite();
    slot->SetSingleObject(item);
    EXPECT_EQ(listener->contents, std::vector<Sprite*>{item});
    // The coordinates stay 0,0,0 but the space changes, which counts as leaving the slot and adds
    // the item a second time.
    item->MoveTo({0, 0, 0}, space);
    EXPECT_EQ(listener->contents, (std::vector<Sprite*>{item, item}));
    EXPECT_FALSE(slot->IsBlocked(nullptr, {0, 0, 0}, false));
}

// Watches the slot and its index side by side, so that each announcement can be matched with the
// index event behind it.
TEST_F(SpriteSpaceTest, SlotSpaceRelaysTheIndexsOwnArgumentsOncePerChange)
{
    auto* slot = GC::New<SlotSpace>();
    slot->Initialize(manager);
    auto* listener = GC::New<SpaceListener>();
    listener->WatchContents(slot);
    listener->WatchIndex(slot->GetMapSprites());

    TestSprite* item = NewSprite();
    item->MoveTo({0, 0, 0}, slot);
    // A handler subscribed twice would show up here as two entries for one move.
    ASSERT_EQ(listener->contentArgs.size(), 1u);
    EXPECT_EQ(listener->contentArgs, listener->indexArgs) << "the index's own arguments, not a copy";
    item->MoveTo({0, 0, 0}, space);
    EXPECT_EQ(listener->contents, (std::vector<Sprite*>{item, item}));
    // The whole lists are compared again, so the removal must have been relayed once as well,
    // after the entry.
    EXPECT_EQ(listener->contentArgs, listener->indexArgs);
}

// An index can outlive its slot. It must neither keep the slot alive nor fail when it raises
// events afterwards.
TEST_F(SpriteSpaceTest, IndexOfACollectedSlotStillRaisesItsEvents)
{
    auto* slot = GC::New<SlotSpace>();
    slot->Initialize(manager);
    MapSprites* index = slot->GetMapSprites();
    WeakReference* weakSlot = GC::GetWeakReference(slot);
    // The index is among the roots and the slot is not, so the slot survives only if something
    // reachable still holds it.
    Testing::CollectWithRoots(manager, archives, space, map, weakSlot, index);
    // If the slot were still alive, the rest would say nothing about a collected one, so the test
    // stops here.
    ASSERT_TRUE(weakSlot->IsExpired());

    auto* listener = GC::New<SpaceListener>();
    listener->WatchIndex(index);
    TestSprite* item = NewSprite();
    SpriteEventArgs args(item);
    // The events are raised by hand, since the slot through which an item would enter is gone.
    EXPECT_NO_THROW(index->OnSpriteAdded(args));
    EXPECT_NO_THROW(index->OnSpriteRemoved(args));
    EXPECT_EQ(listener->indexArgs.size(), 2u);
}

// The second space is never initialized and still repeats the change, so a grid space follows its
// own map from construction on.
TEST_F(SpriteSpaceTest, EveryGridSpaceOverAMapRepeatsItsTileChanges)
{
    auto* second = GC::New<GridSpace>(map);
    auto* listener = GC::New<SpaceListener>();
    listener->Watch(space);
    listener->Watch(second);

    map->RaiseTileChanged({1, 2, 3, 4});
    EXPECT_EQ(listener->lines, (std::vector<std::string>{"Corvanth.GridSpace tiles 1 2 3 4",
                                                         "Corvanth.GridSpace tiles 1 2 3 4"}));
    ExpectThrowText<NullPointerException>([] { GC::New<GridSpace>(nullptr); }, "tileMap: Must not be null.");
}

// The map is kept and its space collected, which leaves a handler whose receiver no longer exists.
TEST_F(SpriteSpaceTest, ChangesOfACollectedGridSpacesMapRaiseWithoutError)
{
    auto* other = GC::New<RecordingTileMap>();
    other->Reset({0, 0, 2, 2});
    auto* gone = GC::New<GridSpace>(other);
    WeakReference* weakSpace = GC::GetWeakReference(gone);
    Testing::CollectWithRoots(manager, archives, space, map, other, weakSpace);
    ASSERT_TRUE(weakSpace->IsExpired());
    // Without a handler left on the map, the raise below would succeed trivially, so its presence
    // is checked first.
    ASSERT_TRUE(other->TileChanged.HasHandlers());
    EXPECT_NO_THROW(other->RaiseTileChanged({0, 0, 1, 1}));
}

// The refusal comes before any side effect: no handler on the map, no entry in the list and no
// binding to a manager.
TEST_F(SpriteSpaceTest, AnUninitializedSpaceFollowsNoAddedTileMap)
{
    auto* unbound = GC::New<GridSpace>(map);
    auto* added = GC::New<RecordingTileMap>();
    added->Reset({0, 0, 2, 2});
    ExpectThrowText<InvalidOperationException>([&] { unbound->AddTileMap(added); }, "Not initialized.");
    EXPECT_FALSE(added->TileChanged.HasHandlers());
    EXPECT_TRUE(unbound->GetAddedTileMaps().empty());
    EXPECT_FALSE(added->IsInitialized());
    // The initialized space is used here, so the null map is the one thing it can object to.
    ExpectThrowText<NullPointerException>([&] { space->AddTileMap(nullptr); }, "tileMap: Must not be null.");
}

// Adds three maps: one unbound, one bound to another manager, and the space's own. Each is
// followed, but only the unbound one gets a new manager.
TEST_F(SpriteSpaceTest, AddedTileMapsAreRepeatedUntilTheSpaceIsUninitialized)
{
    auto* listener = GC::New<SpaceListener>();
    listener->Watch(space);
    auto* added = GC::New<RecordingTileMap>();
    added->Reset({0, 0, 2, 2});
    auto* otherManager = GC::New<SpriteManager>();
    auto* bound = GC::New<RecordingTileMap>();
    bound->Reset({0, 0, 2, 2});
    bound->Initialize(otherManager);

    space->AddTileMap(added);
    space->AddTileMap(bound);
    // The space's own map as well: its own handler is a different one and stays.
    space->AddTileMap(map);
    EXPECT_EQ(added->GetManager(), manager) << "an unbound map is bound to the space's manager";
    EXPECT_EQ(bound->GetManager(), otherManager) << "a bound map keeps its manager";
    EXPECT_EQ(space->GetAddedTileMaps(), (std::vector<TileMap*>{added, bound, map}));

    added->RaiseTileChanged({0, 0, 1, 1});
    bound->RaiseTileChanged({1, 1, 2, 2});
    // This change appears twice, once through the handler from construction and once through the
    // one from AddTileMap, so three raises give four lines.
    map->RaiseTileChanged({2, 2, 3, 3});
    EXPECT_EQ(listener->lines, (std::vector<std::string>{
                                   "Corvanth.GridSpace tiles 0 0 1 1", "Corvanth.GridSpace tiles 1 1 2 2",
                                   "Corvanth.GridSpace tiles 2 2 3 3", "Corvanth.GridSpace tiles 2 2 3 3"}));

    listener->lines.clear();
    // Uninitializing drops the added maps and their handlers. The handler from construction stays,
    // so of the next three raises only the one on the space's own map gives a line.
    space->Uninitialize();
    EXPECT_TRUE(space->GetAddedTileMaps().empty());
    EXPECT_FALSE(added->TileChanged.HasHandlers());
    EXPECT_FALSE(bound->TileChanged.HasHandlers());
    added->RaiseTileChanged({0, 0, 1, 1});
    bound->RaiseTileChanged({1, 1, 2, 2});
    map->RaiseTileChanged({2, 2, 3, 3});
    EXPECT_EQ(listener->lines, std::vector<std::string>{"Corvanth.GridSpace tiles 2 2 3 3"})
        << "only the grid space's own handler is left";
}

TEST_F(SpriteSpaceTest, SoundsReachTheListeners)
{
    auto* listener = GC::New<SpaceListener>();
    listener->Watch(space);
    space->PlayNamedSound("Rain");
    // No variant is passed, so the line shows "[]". The coordinates have exact binary values, so
    // their decimal text is exact too.
    space->PlaySoundAt({1.5f, 2.0f, 0.25f}, 7, "Thunder");
    EXPECT_EQ(listener->lines,
              (std::vector<std::string>{"named Rain", "at Thunder 7 [] 1.500000 2.000000 0.250000"}));
}

// A map that already has a manager keeps it, so a space and its map can end up with different
// managers.
TEST_F(SpriteSpaceTest, InitializeBindsAnUnboundTileMapOnly)
{
    EXPECT_EQ(map->GetManager(), manager);

    auto* otherManager = GC::New<SpriteManager>();
    auto* second = GC::New<GridSpace>(map);
    second->Initialize(otherManager);
    EXPECT_EQ(map->GetManager(), manager);
    EXPECT_EQ(second->GetManager(), otherManager);
}

// The same answers are asked for through the SpriteLocation base, so they hold for callers that do
// not know the concrete space.
TEST_F(SpriteSpaceTest, SpritesAskTheSpaceForGroundHeightAndMapNumber)
{
    // The map's id is what the manager files the space under: set to 12 before registration, it
    // leads back to the space.
    map->SetId(12);
    manager->RegisterMap(space);
    EXPECT_EQ(manager->FindSpaceById(12), space);

    SpriteLocation* location = space;
    std::int32_t id = 0;
    ASSERT_TRUE(location->GetTileMapId(id));
    EXPECT_EQ(id, 12);
    // The expected height is 0, so starting at -1 proves that the call wrote the value.
    float height = -1.0f;
    ASSERT_TRUE(location->GetGroundHeightAt({1, 1, 0}, height));
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(location->GetSpriteListing(), space->GetMapSprites());
    EXPECT_EQ(location->GetTileMap(), map);
}

} // namespace
} // namespace Corvanth
