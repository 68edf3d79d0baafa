/*
 * Checks that a sprite tracker mirrors the sprites of the one index it is told to follow. A
 * logging subclass listens to its own events and overrides the hooks, and all of them add to one
 * list, so their order and what the tracker holds at that moment can be compared as text.
 * SetTarget chooses the index; from then on, moving sprites or removing them through the manager
 * drives the tracker.
 */
#include "world/spaces/SpriteTracker.h"

#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"
#include "support/GridTileMap.h"
#include "world/support/WorldTestSupport.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::GridTileMap;
using Testing::TestSprite;

// A sprite whose ground offset the test sets.
class OffsetSprite : public TestSprite
{
public:
    Vector3f GetGroundOffset() override { return offset; }

    // Changing this field announces nothing by itself. The tracker learns of it at the next
    // UpdatePlacement or MoveTo.
    Vector3f offset;
};

// A tracker that logs its events and hooks, and what it still holds while each event runs.
class LoggingTracker : public SpriteTracker
{
public:
    // Subscribing in the constructor comes before any SetTarget, so no event of a target is
    // missed. Added and removed share a handler, and a test tells them apart by the lines that
    // follow.
    explicit LoggingTracker(SpriteManager* manager) : SpriteTracker(manager)
    {
        SpriteAdded().Subscribe<&LoggingTracker::OnEvent>(this);
        SpriteRemoved().Subscribe<&LoggingTracker::OnEvent>(this);
        SpriteMoved().Subscribe<&LoggingTracker::OnMovedEvent>(this);
    }

    std::vector<std::string> lines;

protected:
    // The last placement arrives as an argument, so the hook can name the tile without a lookup in
    // the tracker.
    void OnRemovedHook(Sprite*, const SpritePlacement& placement, bool destroyed) override
    {
        lines.push_back("removed hook " + Tile(placement.tile) + (destroyed ? " destroyed" : ""));
    }
    void OnMovedHook(Sprite*, const SpritePlacement& old, const TilePosition& tile,
                     const Vector3f& offset) override
    {
        lines.push_back("moved hook " + Tile(old.tile) + " -> " + Tile(tile) + " z+" +
                        std::to_string(offset.z));
    }

private:
    // Asks the tracker about the sprite while the event runs, first by sprite and then by tile.
    // "held" with a cell count of 1 shows that both lookups know it; for a sprite not found the
    // count stays 0.
    void OnEvent(SpriteTracker* sender, SpriteEventArgs& args)
    {
        std::vector<TrackedSprite> here;
        SpritePlacement placement;
        const bool found = FindPlacement(args.GetSprite(), placement);
        if (found)
            GetSpritesAt(placement.tile.x, placement.tile.y, here);
        lines.push_back(std::string(found ? "event, held at " + Tile(placement.tile) : "event, not held") +
                        ", cell " + std::to_string(here.size()) + (sender == this ? "" : " (wrong sender)"));
    }
    void OnMovedEvent(SpriteEventArgs& args)
    {
        SpritePlacement placement;
        // The tile comes from the tracker, not from the arguments, so the line shows that the new
        // placement is already stored when the event runs.
        FindPlacement(args.GetSprite(), placement);
        lines.push_back("moved event at " + Tile(placement.tile));
    }
    static std::string Tile(const TilePosition& tile)
    {
        return std::to_string(tile.x) + "," + std::to_string(tile.y) + "," + std::to_string(tile.z);
    }
};

// The tracker starts without a target, so that each test can place sprites before or after
// choosing one.
class SpriteTrackerTest : public Testing::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        map = GC::New<GridTileMap>();
        map->Reset({0, 0, 8, 8});
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
        tracker = GC::New<LoggingTracker>(manager);
    }

    GridTileMap* map = nullptr;
    GridSpace* space = nullptr;
    LoggingTracker* tracker = nullptr;
};

// On entry the sprite can be found before the event is raised, and on removal it can still be
// found during the event. After that the tracker has no trace of it by sprite, by tile or through
// First.
TEST_F(SpriteTrackerTest, RemovedIsRaisedWhileTheEntriesExistAndAddedAfterThey)
{
    tracker->SetTarget(space->GetMapSprites());
    TestSprite* sprite = NewSprite();
    sprite->MoveTo({2, 3, 0}, space);
    // The sprite's own move follows its entry.
    EXPECT_EQ(tracker->lines,
              (std::vector<std::string>{"event, held at 2,3,0, cell 1",
                                        "moved hook 2,3,0 -> 2,3,0 z+0.000000", "moved event at 2,3,0"}));

    tracker->lines.clear();
    manager->Remove(sprite, true);
    // For a removal the event precedes the hook, while for a move the hook precedes the event.
    EXPECT_EQ(tracker->lines,
              (std::vector<std::string>{"event, held at 2,3,0, cell 1", "removed hook 2,3,0 destroyed"}));
    EXPECT_FALSE(tracker->Contains(sprite));
    EXPECT_EQ(tracker->First(), nullptr);
    std::vector<TrackedSprite> here;
    tracker->GetSpritesAt(2, 3, here);
    EXPECT_TRUE(here.empty());
}

// A change of offset alone is reported as a move from a tile to itself, and a real move takes the
// sprite out of its old cell.
TEST_F(SpriteTrackerTest, MovesUpdateBothIndexesAndOffsetOnlyMovesKeepTheTile)
{
    tracker->SetTarget(space->GetMapSprites());
    auto* sprite = NewSprite<OffsetSprite>();
    sprite->MoveTo({1, 1, 0}, space);
    tracker->lines.clear();

    sprite->offset = {0.0f, 0.0f, 0.5f};
    // The tile is still 1,1,0, so the offset of 0.5 is the only difference. The move to 4,1,2
    // afterwards carries the same offset along.
    sprite->UpdatePlacement();
    sprite->MoveTo({4, 1, 2}, space);
    EXPECT_EQ(tracker->lines,
              (std::vector<std::string>{"moved hook 1,1,0 -> 1,1,0 z+0.500000", "moved event at 1,1,0",
                                        "moved hook 1,1,0 -> 4,1,2 z+0.500000", "moved event at 4,1,2"}));
    std::vector<TrackedSprite> here;
    tracker->GetSpritesAt(1, 1, here);
    EXPECT_TRUE(here.empty());
    tracker->GetSpritesAt(4, 1, here);
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0].sprite, sprite);
    EXPECT_EQ(here[0].tile, (TilePosition{4, 1, 2}));
    EXPECT_EQ(here[0].offset, (Vector3f{0.0f, 0.0f, 0.5f}));
}

// The sprites arrive out of order, with level 3 first, so a list in order of arrival would fail.
// On the shared level 0, ground comes before second, as it was placed first.
TEST_F(SpriteTrackerTest, GetSpritesAtListsEveryLevelByRisingZ)
{
    tracker->SetTarget(space->GetMapSprites());
    TestSprite* top = NewSprite();
    TestSprite* ground = NewSprite();
    TestSprite* second = NewSprite();
    TestSprite* middle = NewSprite();
    TestSprite* beside = NewSprite();
    top->MoveTo({5, 5, 3}, space);
    ground->MoveTo({5, 5, 0}, space);
    second->MoveTo({5, 5, 0}, space);
    middle->MoveTo({5, 5, 1}, space);
    beside->MoveTo({5, 6, 0}, space);

    // The list starts with a dummy entry. Four levels in the result, not five, show that
    // GetSpritesAt replaces old contents.
    std::vector<TrackedSprite> here{TrackedSprite{}};
    tracker->GetSpritesAt(5, 5, here);
    std::vector<Sprite*> sprites;
    std::vector<std::int32_t> levels;
    for (const TrackedSprite& entry : here)
    {
        sprites.push_back(entry.sprite);
        levels.push_back(entry.tile.z);
    }
    EXPECT_EQ(levels, (std::vector<std::int32_t>{0, 0, 1, 3}));
    EXPECT_EQ(sprites, (std::vector<Sprite*>{ground, second, middle, top}));
}

// Both spaces hold a sprite at 1,1,0, so only the chosen index decides which of them is tracked.
TEST_F(SpriteTrackerTest, TargetChangesEmptyAndRefillTheTracker)
{
    auto* otherMap = GC::New<GridTileMap>();
    otherMap->Reset({0, 0, 8, 8});
    auto* other = GC::New<GridSpace>(otherMap);
    other->Initialize(manager);
    TestSprite* here = NewSprite();
    TestSprite* there = NewSprite();
    TestSprite* nowhere = NewSprite();
    here->MoveTo({1, 1, 0}, space);
    there->MoveTo({1, 1, 0}, other);

    tracker->SetTarget(space->GetMapSprites());
    EXPECT_TRUE(tracker->Contains(here));
    EXPECT_FALSE(tracker->Contains(there));
    EXPECT_FALSE(tracker->Contains(nowhere));

    tracker->lines.clear();
    // Setting the same target again raises nothing, so the tracker is not emptied and refilled.
    tracker->SetTarget(space->GetMapSprites());
    EXPECT_TRUE(tracker->lines.empty());

    tracker->SetTarget(other->GetMapSprites());
    // A count of 1 shows that the sprite of the old index was dropped as the new one was taken in.
    EXPECT_EQ(tracker->GetCount(), 1u);
    EXPECT_TRUE(tracker->Contains(there));

    // A sprite that walks out leaves; one that walks in joins.
    there->MoveTo({1, 1, 0}, space);
    EXPECT_FALSE(tracker->Contains(there));
    // This sprite was dropped when the target changed and joins again by walking into the space
    // now followed.
    here->MoveTo({2, 2, 0}, other);
    EXPECT_TRUE(tracker->Contains(here));

    tracker->SetTarget(nullptr);
    EXPECT_EQ(tracker->GetCount(), 0u);
    EXPECT_EQ(tracker->GetTarget(), nullptr);
}

// Without a manager, SetTarget takes no target, so neither sprites already in the index nor later
// arrivals are tracked.
TEST_F(SpriteTrackerTest, ObserverWithoutManagerStaysEmpty)
{
    TestSprite* sprite = NewSprite();
    sprite->MoveTo({1, 1, 0}, space);
    auto* idle = GC::New<SpriteTracker>(nullptr);
    idle->SetTarget(space->GetMapSprites());
    EXPECT_EQ(idle->GetTarget(), nullptr);
    EXPECT_EQ(idle->GetCount(), 0u);
    NewSprite()->MoveTo({2, 2, 0}, space);
    EXPECT_EQ(idle->GetCount(), 0u);

    ExpectThrowText<NullPointerException>([&] { tracker->OnRemoved(nullptr, false); },
                                          "sprite: Must not be null.");
}

} // namespace
} // namespace Corvanth
