/*
 * Checks the cell grid's bounds, its per-cell level chains and the record pool behind them. A
 * store copies the given chain into the pool as new records; the ones it replaces stay there,
 * still referencing their code lists, until a store that does not fit rebuilds the pool from the
 * reachable records. Reference counts and pool counters make those leftovers visible here. Reset
 * has to come first, since it gives the grid its cells. The last test runs a small model beside
 * the grid and compares the counters after every store.
 */
#include "world/map/MapGrid.h"

#include "world/support/MapTestSupport.h"
#include "world/map/LevelChain.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

TEST(MapGridTest, ResetClipsToTheLimitsBox)
{
    struct Case
    {
        int left, top, right, bottom;
        int expectLeft, expectTop, expectWidth, expectHeight;
        int firstColumn, columns, firstRow, rows;
    };
    // Right and bottom are exclusive. In the first row -3000 is clipped to -2047, so the width is
    // 10 + 2047 = 2057, and the 16-cell sectors run from column -128 to 0, which makes 129. Sector
    // numbers round down below zero: row -17 lies in sector -2, not -1. A box that is inverted or
    // wholly past the limits yields zeros throughout.
    const Case cases[] = {
        {-3000, 0, 10, 10, -2047, 0, 2057, 10, -128, 129, 0, 1},
        {3000, 3000, 4000, 4000, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 512, 512, 0, 0, 512, 512, 0, 32, 0, 32},
        {-1, -17, 1, 3, -1, -17, 2, 20, -1, 2, -2, 3},
        {10, 10, 5, 20, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    MapGrid grid;
    for (const Case& item : cases)
    {
        grid.Reset(item.left, item.top, item.right, item.bottom);
        EXPECT_EQ(grid.GetLeft(), item.expectLeft) << item.left;
        EXPECT_EQ(grid.GetTop(), item.expectTop) << item.left;
        EXPECT_EQ(grid.GetWidth(), item.expectWidth) << item.left;
        EXPECT_EQ(grid.GetHeight(), item.expectHeight) << item.left;
        EXPECT_EQ(grid.GetFirstSectorColumn(), item.firstColumn) << item.left;
        EXPECT_EQ(grid.GetSectorColumns(), item.columns) << item.left;
        EXPECT_EQ(grid.GetFirstSectorRow(), item.firstRow) << item.left;
        EXPECT_EQ(grid.GetSectorRows(), item.rows) << item.left;
        EXPECT_EQ(grid.GetPoolUsed(), 0u);
    }
    // 40 cells reach into sectors 0 to 2, so column 3 has no record. Resetting to the same box
    // must still clear what was written to a record.
    grid.Reset(0, 0, 40, 40);
    MapSectorRecord* record = grid.GetSectorRecord(2, 2);
    ASSERT_NE(record, nullptr);
    record->first = 5;
    EXPECT_EQ(grid.GetSectorRecord(3, 0), nullptr);
    grid.Reset(0, 0, 40, 40);
    EXPECT_EQ(grid.GetSectorRecord(2, 2)->first, 0);
}

TEST(MapGridTest, SetLevelGrowsTheCellAndIgnoresLevelsOutsideSixteen)
{
    MapGrid grid;
    grid.Reset(-4, -4, 4, 4);
    MapCellLevel record;
    record.ground[0] = 11;
    // Storing level 1 in a cell without levels also creates an empty level 0 beneath it, so the
    // count becomes 2.
    grid.SetLevel(record, -4, 3, 1);
    ASSERT_EQ(grid.GetLevelCount(-4, 3), 2);
    EXPECT_TRUE(grid.GetLevel(-4, 3, 0)->IsEmpty());
    EXPECT_EQ(grid.GetLevel(-4, 3, 1)->ground[0], 11);

    record.wall[0] = 3;
    record.codes = CodesOf({"x\x01"});
    grid.SetLevel(record, -4, 3, 5);
    ASSERT_EQ(grid.GetLevelCount(-4, 3), 6);
    for (int z = 2; z < 5; ++z)
        EXPECT_TRUE(grid.GetLevel(-4, 3, z)->IsEmpty()) << z;
    EXPECT_TRUE(MapCellLevel::Equals(*grid.GetLevel(-4, 3, 5), record));
    EXPECT_EQ(grid.GetLevel(-4, 3, 1)->ground[0], 11);

    for (int z : {16, -1})
    {
        grid.SetLevel(record, -4, 3, z);
        EXPECT_EQ(grid.GetLevelCount(-4, 3), 6) << z;
    }
    // x = 4 is the exclusive right edge, so this store is dropped.
    grid.SetLevel(record, 4, 0, 0);
    EXPECT_EQ(grid.GetHead(4, 0), nullptr);
    EXPECT_EQ(grid.GetLevel(-4, 3, -1), nullptr);
    EXPECT_EQ(grid.GetLevel(-4, 3, 6), nullptr);
    EXPECT_TRUE(grid.CopyLevel(-4, 3, 9).IsEmpty());
    // The copy is cut loose from its chain but shares the code list instead of duplicating it.
    const MapCellLevel copy = grid.CopyLevel(-4, 3, 5);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.codes.Get(), record.codes.Get());
}

TEST(MapGridTest, EmptyChainEmptiesTheLevelsButKeepsThem)
{
    MapGrid grid;
    grid.Reset(0, 0, 2, 2);
    MapCellLevel record;
    record.ground[1] = 9;
    record.codes = CodesOf({"H\x04"});
    for (int z = 0; z < 3; ++z)
        grid.SetLevel(record, 1, 1, z);
    const TileCodeList* list = record.codes.Get();
    // Each SetLevel stores the whole cell anew: 1, 2, then 3 records. These 6 just fit the pool of
    // 4 cells x 3 / 2, so nothing is compacted and the two replaced chains keep their references.
    EXPECT_EQ(list->GetRefCount(), 1 + 3 + 1 + 2) << "the record, the cell, and the replaced chains";
    grid.SetCellLevels(1, 1, nullptr);
    ASSERT_EQ(grid.GetLevelCount(1, 1), 3);
    for (int z = 0; z < 3; ++z)
        EXPECT_TRUE(grid.GetLevel(1, 1, z)->IsEmpty());
}

TEST(MapGridTest, PoolGrowsByTheCapacityRuleAndDropsUnreachableRecords)
{
    MapGrid grid;
    grid.Reset(0, 0, 4, 4);
    LevelChain chain;
    chain.SetCount(3);
    chain[2].ground[0] = 1;
    chain[0].codes = CodesOf({"sPS5"});
    const TileCodeList* list = chain[0].codes.Get();
    grid.SetCellLevels(0, 0, chain.Relink());
    EXPECT_EQ(grid.GetPoolCapacity(), 24u) << "16 cells x 3 / 2";
    EXPECT_EQ(grid.GetPoolUsed(), 3u);
    // With the first store this makes 8 x 3 = 24 records, filling the pool exactly without a
    // rebuild.
    for (int round = 0; round < 7; ++round)
        grid.SetCellLevels(0, 0, chain.Relink());
    EXPECT_EQ(grid.GetPoolUsed(), 24u);
    EXPECT_EQ(list->GetRefCount(), 1 + 8);
    // The next store compacts to the 3 reachable records plus 3 new ones.
    grid.SetCellLevels(1, 0, chain.Relink());
    EXPECT_EQ(grid.GetPoolCapacity(), 24u);
    EXPECT_EQ(grid.GetPoolUsed(), 6u);
    EXPECT_EQ(list->GetRefCount(), 1 + 2);
    ASSERT_EQ(grid.GetLevelCount(0, 0), 3);
    EXPECT_EQ(grid.GetLevel(0, 0, 2)->ground[0], 1);

    // Sixteen-level cells everywhere need 256 records: 16, doubled until enough.
    chain.SetCount(16);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            grid.SetCellLevels(x, y, chain.Relink());
    EXPECT_EQ(grid.GetPoolCapacity(), 256u);
    // A chain taken from the grid itself survives the growth it causes.
    grid.SetCellLevels(3, 3, grid.GetHead(0, 0));
    EXPECT_EQ(grid.GetLevelCount(3, 3), 16);
    EXPECT_EQ(grid.GetLevel(3, 3, 0)->codes.Get(), list);

    // Without a Reset the grid has no cells, so the store must not allocate a pool.
    MapGrid empty;
    empty.SetCellLevels(0, 0, chain.Relink());
    EXPECT_EQ(empty.GetPoolCapacity(), 0u);
}

// The pool follows its capacity rule whatever order cells are stored in, with or without room
// reserved beforehand and after resets that keep the pool's memory: a model of the rule (records
// in use, capacity, reachable records per cell) must agree after every store, and every cell must
// read back what was stored last.
TEST(MapGridTest, CapacityRuleHoldsForEveryStoreOrderAndReservation)
{
    struct Model
    {
        std::size_t used = 0;
        std::size_t capacity = 0;
        std::vector<std::size_t> reachable;
    };
    std::mt19937 random(3);
    MapGrid grid;
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        const int side = round < 4 ? 12 : 5;
        grid.Reset(0, 0, side, side);
        const std::size_t cells = static_cast<std::size_t>(side) * side;
        if (round % 2 == 1)
            grid.ReserveRecords(cells * 2);
        // The model starts at capacity 0 even after ReserveRecords or an earlier round: reserved
        // or kept memory must not show in GetPoolCapacity.
        Model model;
        model.reachable.assign(cells, 0);
        std::vector<std::uint16_t> marks(cells, 0);
        // Rounds 0 and 1 store every cell once in cell order; later rounds in any order, again.
        const int stores = round < 2 ? static_cast<int>(cells) : static_cast<int>(cells) * 3;
        for (int store = 0; store < stores; ++store)
        {
            const std::size_t cell = round < 2 ? static_cast<std::size_t>(store) : random() % cells;
            const std::uint32_t count = 1 + random() % (round < 2 ? 4 : 16);
            LevelChain chain;
            chain.SetCount(count);
            const auto mark = static_cast<std::uint16_t>(store + 1);
            // The mark sits on the top level, so reading it back also proves the chain's length
            // and order. It starts at 1, which keeps it distinct from an empty level.
            chain[count - 1].ground[0] = mark;
            if (store % 7 == 0)
                chain[0].codes = CodesOf({"G" + std::to_string(store % 3)});
            const std::int32_t x = static_cast<std::int32_t>(cell) / side;
            const std::int32_t y = static_cast<std::int32_t>(cell) % side;
            grid.SetCellLevels(x, y, chain.Relink());

            std::size_t reachable = 0;
            // Summed before this cell's entry is updated, so the levels about to be replaced still
            // count as reachable.
            for (std::size_t n : model.reachable)
                reachable += n;
            if (model.used + count > model.capacity)
            {
                // Capacity is worked out afresh at each rebuild. With 144 cells it is 216; if 300
                // records are needed, doubling starts from 144, not 216, and gives 288, then 576.
                const std::size_t needed = reachable + count;
                model.capacity = cells * 3 / 2;
                if (model.capacity < needed)
                    for (model.capacity = cells; model.capacity < needed;)
                        model.capacity *= 2;
                model.used = reachable;
            }
            model.used += count;
            model.reachable[cell] = count;
            marks[cell] = mark;
            ASSERT_EQ(grid.GetPoolCapacity(), model.capacity) << store;
            ASSERT_EQ(grid.GetPoolUsed(), model.used) << store;
        }
        for (std::size_t cell = 0; cell < cells; ++cell)
        {
            const std::int32_t x = static_cast<std::int32_t>(cell) / side;
            const std::int32_t y = static_cast<std::int32_t>(cell) % side;
            const std::int32_t levels = grid.GetLevelCount(x, y);
            ASSERT_EQ(static_cast<std::size_t>(levels), model.reachable[cell]) << cell;
            // Random order can leave cells never stored; they have no top level to read.
            if (levels != 0)
            {
                EXPECT_EQ(grid.GetLevel(x, y, levels - 1)->ground[0], marks[cell]) << cell;
            }
        }
    }
}

} // namespace
} // namespace Corvanth::Testing
