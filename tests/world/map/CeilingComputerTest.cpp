/*
 * Checks which tiles are hidden as ceilings above a viewer, and how the computed areas are cached.
 * Update selects a slot for the viewer's position and IsHidden answers from that slot; a changed
 * tile is dealt with later, when a question touches it, so the order of questions matters.
 * GetClearCount shows whether the cache was wiped, which is separate from whether Update computed
 * an area. The last test covers the grid that tells how far tall buildings reach over the rows
 * near them.
 */
#include "world/map/CeilingComputer.h"

#include "core/GC.h"
#include "support/GridTileMap.h"
#include "world/map/CeilingVisibilityGrid.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

// Ground on level 0 everywhere; rooms are rectangles with a roof (ground) on level 1.
class CeilingComputerTest : public testing::Test
{
protected:
    // Tiles are written straight into the map, without a change notice; a test that edits them
    // after an Update raises the notice itself.
    CeilingComputerTest() : m_map(GC::New<GridTileMap>()), m_computer(GC::New<CeilingComputer>())
    {
        m_map->Reset({0, 0, 40, 8});
        for (std::int32_t x = 0; x < 40; ++x)
            for (std::int32_t y = 0; y < 8; ++y)
                m_map->SetLevel(x, y, 0, 1);
    }

    // A 3 x 3 room from (left, 1), with a roof on the level.
    void Room(std::int32_t left, std::int32_t level = 1)
    {
        // The room takes columns left to left + 2 and rows 1 to 3, so rooms 4 apart keep one open
        // column between them.
        for (std::int32_t x = left; x < left + 3; ++x)
            for (std::int32_t y = 1; y < 4; ++y)
                m_map->SetLevel(x, y, level, 1);
    }

    // Tells whether the call had to compute something; false means the answer came from what was
    // already known.
    bool Update(const TilePosition& position)
    {
        bool recomputed = false;
        m_computer->Update(position, m_map, recomputed);
        return recomputed;
    }

    GridTileMap* m_map;
    CeilingComputer* m_computer;
};

TEST_F(CeilingComputerTest, OpenSkyHidesNothing)
{
    EXPECT_EQ(m_computer->GetCurrentSlot(), CeilingComputer::kNoSlot);
    // A new computer already counts one clear, so later checks compare against 1 or a noted count,
    // not 0.
    EXPECT_EQ(m_computer->GetClearCount(), 1u);
    Room(1);
    EXPECT_TRUE(Update({10, 5, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), CeilingComputer::kNoSlot);
    EXPECT_EQ(m_computer->GetClearCount(), 2u);
    for (std::int32_t x = 0; x < 40; ++x)
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t z = 0; z < 4; ++z)
                ASSERT_FALSE(m_computer->IsHidden(x, y, z));
    // A second tile under the same sky is already known to be open.
    EXPECT_FALSE(Update({11, 5, 0}));
}

TEST_F(CeilingComputerTest, TheAreaIsTheCoveredRoomAboveTheViewersLevel)
{
    Room(1);
    Room(5);
    EXPECT_TRUE(Update({2, 2, 0}));
    const std::uint8_t roomA = m_computer->GetCurrentSlot();
    // Slots are handed out from 7 downwards, so the first room gets 7 and the next one 6.
    EXPECT_EQ(roomA, 7);
    EXPECT_EQ(m_computer->GetSlotLevel(roomA), 0);
    for (std::int32_t x = 0; x < 10; ++x)
    {
        for (std::int32_t y = 0; y < 8; ++y)
        {
            const bool inRoom = x >= 1 && x < 4 && y >= 1 && y < 4;
            // Level 2 holds no tile, yet it is hidden too: the area covers the columns of the room
            // for the levels above the viewer. The neighbouring room at column 5 stays visible.
            EXPECT_EQ(m_computer->IsHidden(x, y, 1), inRoom) << x << ", " << y;
            EXPECT_EQ(m_computer->IsHidden(x, y, 2), inRoom) << x << ", " << y;
            EXPECT_FALSE(m_computer->IsHidden(x, y, 0)) << x << ", " << y;
        }
    }
    EXPECT_FALSE(m_computer->IsHidden(-1, 2, 1));
    EXPECT_FALSE(m_computer->IsHidden(40, 2, 1));
}

TEST_F(CeilingComputerTest, ReturningToARoomReusesItsSlotWithoutAFill)
{
    Room(1);
    Room(5);
    Update({2, 2, 0});
    // Noted after the first room, this must stay the same to the end: filling a second slot is not
    // a clear, and neither is switching between filled ones.
    const std::uint32_t clears = m_computer->GetClearCount();
    EXPECT_TRUE(Update({6, 2, 0}));
    const std::uint8_t roomB = m_computer->GetCurrentSlot();
    EXPECT_EQ(roomB, 6);
    EXPECT_TRUE(m_computer->IsHidden(6, 2, 1));
    EXPECT_FALSE(m_computer->IsHidden(2, 2, 1));
    EXPECT_FALSE(Update({2, 3, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), 7);
    EXPECT_TRUE(m_computer->IsHidden(2, 2, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears);
    // Out under the sky and back in.
    EXPECT_FALSE(Update({4, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), CeilingComputer::kNoSlot);
    EXPECT_FALSE(Update({5, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), roomB);
}

TEST_F(CeilingComputerTest, TheNinthRoomTakesTheLeastRecentlySelectedSlot)
{
    std::uint8_t slots[9];
    for (std::int32_t room = 0; room < 9; ++room)
    {
        // The ninth room starts at column 33 and ends at 35, still inside the 40 columns of the
        // map.
        Room(room * 4 + 1);
        EXPECT_TRUE(Update({room * 4 + 2, 2, 0}));
        slots[room] = m_computer->GetCurrentSlot();
    }
    // Eight rooms use up slots 7 to 0, so the ninth takes over slot 7 of the first room, the one
    // selected longest ago.
    EXPECT_EQ(slots[8], slots[0]);
    for (std::int32_t room = 1; room < 8; ++room)
        EXPECT_EQ(slots[room], 7 - room);
    // The first room's area is gone; refilled, it takes the second room's slot, and the third
    // room's area is still there.
    EXPECT_TRUE(Update({2, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), slots[1]);
    EXPECT_FALSE(Update({10, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), slots[2]);
    // The second room lost its slot to the refill just above, so it has to be computed again.
    EXPECT_TRUE(Update({6, 2, 0}));
}

TEST_F(CeilingComputerTest, AChangedTileInsideTheAreaRefillsOnTheNextQuestion)
{
    Room(1);
    Update({2, 2, 0});
    const std::uint32_t clears = m_computer->GetClearCount();
    // Level 1 loses its tile at (3, 3), which opens the roof there.
    m_map->SetLevel(3, 3, 1, 0);
    m_map->RaiseTileChanged({3, 3, 4, 4});
    // Other tiles still answer from the old area.
    EXPECT_TRUE(m_computer->IsHidden(2, 2, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears);
    // Asking about the changed tile is what triggers the refill, so this read alters the state:
    // the clear count rises by one here and not at the notice.
    EXPECT_FALSE(m_computer->IsHidden(3, 3, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears + 1);
    EXPECT_TRUE(m_computer->IsHidden(2, 2, 1));
    EXPECT_FALSE(m_computer->IsHidden(3, 3, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears + 1);
}

TEST_F(CeilingComputerTest, ATileOffTheMapKeepsTheSelection)
{
    Room(1);
    Update({2, 2, 0});
    const std::uint8_t slot = m_computer->GetCurrentSlot();
    EXPECT_FALSE(Update({100, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), slot);
    EXPECT_FALSE(Update({10, 2, 0}));
    EXPECT_EQ(m_computer->GetCurrentSlot(), slot);
    bool recomputed = true;
    // On the empty level the null tile map is ignored and the old one stays. The same null with a
    // real level, as in the next call, switches ceilings off.
    m_computer->Update({0, 0, CeilingComputer::kEmptyLevel}, nullptr, recomputed);
    EXPECT_TRUE(recomputed);
    EXPECT_EQ(m_computer->GetTileMap(), m_map);
    // Ceilings off: no tile map, nothing hidden, the cache cleared.
    m_computer->Update({0, 0, 0}, nullptr, recomputed);
    EXPECT_TRUE(recomputed);
    EXPECT_EQ(m_computer->GetCurrentSlot(), CeilingComputer::kNoSlot);
    EXPECT_FALSE(m_computer->IsHidden(2, 2, 1));
}

TEST_F(CeilingComputerTest, TheGridsFollowTheTileMapsBounds)
{
    Room(1);
    Update({2, 2, 0});
    const std::uint32_t clears = m_computer->GetClearCount();
    // The map grows to the right and down; a room lies beyond the old rectangle.
    m_map->Reset({0, 0, 80, 24});
    for (std::int32_t x = 0; x < 80; ++x)
        for (std::int32_t y = 0; y < 24; ++y)
            m_map->SetLevel(x, y, 0, 1);
    // This room is 4 x 4 and lies wholly outside the former 40 x 8, so grids kept at their old
    // size could not hold it.
    for (std::int32_t x = 60; x < 64; ++x)
        for (std::int32_t y = 18; y < 22; ++y)
            m_map->SetLevel(x, y, 1, 1);
    EXPECT_TRUE(Update({61, 19, 0}));
    for (std::int32_t x = 0; x < 80; ++x)
    {
        for (std::int32_t y = 0; y < 24; ++y)
        {
            const bool inRoom = x >= 60 && x < 64 && y >= 18 && y < 22;
            ASSERT_EQ(m_computer->IsHidden(x, y, 1), inRoom) << x << ", " << y;
        }
    }
    // Every tile of the new rectangle counted as changed, so the first question refilled once.
    EXPECT_EQ(m_computer->GetClearCount(), clears + 1);
}

TEST_F(CeilingComputerTest, PushedSlotsAnswerWithoutRecomputingAndOnlySelectionChecksTheOrder)
{
    Room(1);
    Update({2, 2, 0});
    const std::uint32_t clears = m_computer->GetClearCount();
    // A pushed slot answers in place of the selected one until it is popped. Pushing no slot
    // therefore shows everything.
    m_computer->PushSlot(CeilingComputer::kNoSlot);
    EXPECT_FALSE(m_computer->IsHidden(2, 2, 1));
    m_computer->PopSlot();
    // One pop more than was pushed must leave the selection from Update in force.
    m_computer->PopSlot();
    // The whole map is marked as changed, yet a question under a pushed slot still uses the old
    // area and does not refill.
    m_map->RaiseTileChanged({0, 0, 40, 8});
    m_computer->PushSlot(7);
    EXPECT_TRUE(m_computer->IsHidden(2, 2, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears);
    m_computer->PopSlot();
    // The question that refills answers for the slot it was asked with, whose area is gone.
    EXPECT_FALSE(m_computer->IsHidden(2, 2, 1));
    EXPECT_EQ(m_computer->GetClearCount(), clears + 1);
    EXPECT_TRUE(m_computer->IsHidden(2, 2, 1));
    // Slots run from 0 to 7, so 9 is not in the order of use. This line proves that it throws; the
    // block after it only compares the text.
    EXPECT_THROW(m_computer->SelectCeiling(9), std::logic_error);
    try
    {
        m_computer->SelectCeiling(9);
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Couldn't find value in LRU.");
    }
}

TEST(CeilingVisibilityGridTest, DepthIsHowFarATallBuildingInFrontReaches)
{
    GridTileMap* map = GC::New<GridTileMap>();
    map->Reset({0, 0, 1, 10});
    for (std::int32_t y = 0; y < 10; ++y)
        map->SetLevel(0, y, 0, 1);
    // Top solid level 2 at y 3, 3 at y 6.
    map->SetLevel(0, 3, 2, 1);
    map->SetLevel(0, 6, 3, 1);
    CeilingVisibilityGrid* grid = GC::New<CeilingVisibilityGrid>();
    // Without parameters or a tile map the depth is 0.
    EXPECT_EQ(grid->GetDepth(0, 5), 0);
    grid->SetParameters(0, 1, 2, 0, 3);
    grid->SetTileMap(map);
    // The tile of level 3 at y 6 gives 4 at y 5, then 2 and 1 at y 7 and 8, one less per row. The
    // lower one at y 3 gives 2 at y 4 but does not reach y 2. Rows -4 and 12 are off the map and
    // give 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{5, 4}, {8, 1}, {7, 2},  {2, 0},
                                                           {4, 2}, {1, 0}, {12, 0}, {-4, 0}};
    for (const auto& [y, depth] : cases)
        EXPECT_EQ(grid->GetDepth(0, y), depth) << y;

    // Cached until invalidated.
    map->SetLevel(0, 3, 2, 0);
    EXPECT_EQ(grid->GetDepth(0, 4), 2);
    grid->Invalidate({0, 2, 1, 3});
    EXPECT_EQ(grid->GetDepth(0, 4), 0);
    // Row 7 had depth 2 under the former parameters, so a kept value would show here.
    grid->SetParameters(0, 1, 1, 0, 1);
    EXPECT_EQ(grid->GetDepth(0, 7), 0);
}

} // namespace
} // namespace Corvanth::Testing
