/*
 * Checks the window arithmetic of Array2D: a half-open rectangle from left and top up to, but not
 * including, right and bottom, with its cells in one row-major block. The tests size an array with
 * Resize, write through Fill, AndAll or CellAt, and read values and pointer distances back.
 * Failures are covered too: an inverted window leaves the old contents alone, while a window too
 * large to allocate leaves the array empty.
 */
#include "support/ExpectThrowText.h"
#include "world/GameContracts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

template <typename T>
void ExpectEmpty(const Array2D<T>& array)
{
    EXPECT_EQ(array.GetLeft(), 0);
    EXPECT_EQ(array.GetTop(), 0);
    EXPECT_EQ(array.GetWidth(), 0);
    EXPECT_EQ(array.GetHeight(), 0);
    EXPECT_EQ(array.GetCellCount(), 0u);
}

TEST(Array2DTest, NewArrayIsEmptyAndItsFillsAndClearsAreHarmless)
{
    Array2D<std::uint8_t> flags;
    EXPECT_EQ(flags.GetRight(), 0);
    EXPECT_EQ(flags.GetBottom(), 0);
    flags.Fill(1);
    flags.AndAll(0xFE);
    flags.Clear();
    flags.Clear();
    ExpectEmpty(flags);
    // A zero-sized window at the origin is the empty array already.
    flags.Resize(0, 0, 0, 0);
    ExpectEmpty(flags);
}

TEST(Array2DTest, CellsLieRowByRowFromTheWindowsOrigin)
{
    // The window is 4 wide and 3 high, so one row down is 4 cells on, and the last cell (1, 5)
    // lies 2 * 4 + 3 = 11 cells after the first.
    Array2D<std::int32_t> levels;
    levels.Resize(-2, 3, 2, 6);
    EXPECT_EQ(levels.GetRight(), 2);
    EXPECT_EQ(levels.GetBottom(), 6);
    EXPECT_EQ(levels.GetCellCount(), 12u);
    EXPECT_EQ(levels.CellAt(-1, 3) - levels.CellAt(-2, 3), 1);
    EXPECT_EQ(levels.CellAt(-2, 4) - levels.CellAt(-2, 3), 4);
    EXPECT_EQ(levels.CellAt(1, 5) - levels.CellAt(-2, 3), 11);

    levels.Fill(-1);
    *levels.CellAt(0, 4) = 7;
    // The same window again keeps the values.
    levels.Resize(-2, 3, 2, 6);
    EXPECT_EQ(*levels.CellAt(0, 4), 7);
    EXPECT_EQ(*levels.CellAt(1, 5), -1);

    // The same size elsewhere is a new window: the origin moves and the owner refills it.
    levels.Resize(10, 20, 14, 23);
    EXPECT_EQ(levels.GetLeft(), 10);
    EXPECT_EQ(levels.GetTop(), 20);
    EXPECT_EQ(levels.GetCellCount(), 12u);
    levels.Fill(5);
    EXPECT_EQ(*levels.CellAt(13, 22), 5);

    // A window without width holds no cells.
    levels.Resize(4, 4, 4, 9);
    EXPECT_EQ(levels.GetCellCount(), 0u);
    levels.Fill(3);
    // The empty window still had its origin at (4, 4); Clear has to put that back to 0 as well, or
    // ExpectEmpty fails.
    levels.Clear();
    ExpectEmpty(levels);
}

TEST(Array2DTest, AndAllClearsTheMaskedBitsOfEveryCell)
{
    Array2D<std::uint8_t> flags;
    flags.Resize(0, 0, 3, 2);
    flags.Fill(0x07);
    *flags.CellAt(2, 1) = 0x0C;
    // The complement is computed as an int, so it is cut to 0xFB. Then 0x07 becomes 0x03 and 0x0C
    // becomes 0x08.
    flags.AndAll(static_cast<std::uint8_t>(~0x04));
    EXPECT_EQ(*flags.CellAt(0, 0), 0x03);
    EXPECT_EQ(*flags.CellAt(1, 1), 0x03);
    EXPECT_EQ(*flags.CellAt(2, 1), 0x08);
}

TEST(Array2DTest, InvertedWindowIsRefusedAndChangesNothing)
{
    Array2D<std::int32_t> levels;
    levels.Resize(1, 1, 3, 3);
    levels.Fill(9);
    ExpectThrowText<std::invalid_argument>([&] { levels.Resize(5, 0, 4, 2); },
                                           "right: Must not be less than left.");
    ExpectThrowText<std::invalid_argument>([&] { levels.Resize(0, 5, 2, 4); },
                                           "bottom: Must not be less than top.");
    EXPECT_EQ(levels.GetLeft(), 1);
    EXPECT_EQ(levels.GetBottom(), 3);
    EXPECT_EQ(*levels.CellAt(2, 2), 9);
}

// More than 2^32 bytes for the element size: in 32 bits each product would wrap to a short block.
template <typename T>
void ExpectOversizeWindowFails(std::int32_t width, std::int32_t height)
{
    Array2D<T> array;
    // A small valid window comes first, so that the empty result below shows the failed Resize
    // gave up the old cells.
    array.Resize(0, 0, 2, 2);
    EXPECT_THROW(array.Resize(-5, -6, width - 5, height - 6), std::bad_alloc)
        << sizeof(T) << "-byte cells, " << width << " x " << height;
    ExpectEmpty(array);
}

TEST(Array2DTest, WindowsAboveFourGibibytesFailAndLeaveTheArrayEmpty)
{
    // 65536 * 65537 is 2^32 + 65536, which 32 bits would cut to 65536. The next two exceed 2^32 by
    // 262144 and, with 8-byte pointers, 524288 bytes; the last would wrap to a single byte.
    ExpectOversizeWindowFails<std::uint8_t>(65536, 65537);
    ExpectOversizeWindowFails<std::int32_t>(65536, 16385);
    ExpectOversizeWindowFails<void*>(65536, 8193);
    ExpectOversizeWindowFails<std::uint8_t>(INT32_MAX, INT32_MAX);
}

} // namespace
} // namespace Corvanth
