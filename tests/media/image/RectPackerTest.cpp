/*
 * Checks how RectPacker places rectangles on a page, in its two ways of working. With AddRect and
 * Pack, all rectangles are known first, and the packer chooses both the order of placement and the
 * page size. With OpenPage and Insert, the page size is fixed and each rectangle is placed, or
 * refused, as it comes. Bounds describe the source rectangle and the position its place on the
 * page; the tests keep the two apart.
 */
#include "media/image/RectPacker.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace Corvanth;

namespace
{

using Size = std::pair<std::uint32_t, std::uint32_t>;

RectPacker PackSizes(const std::vector<Size>& sizes)
{
    RectPacker packer;
    for (const Size& size : sizes)
    {
        PackedRect rect;
        // The offset of (5, 7) makes bounds differ from page positions, so mixing them up would
        // show.
        rect.SetBounds(5, 7, 5 + size.first, 7 + size.second);
        packer.AddRect(rect);
    }
    packer.Pack();
    return packer;
}

// Strict comparisons let rectangles share an edge: one at x 0 with width 8 does not overlap one at
// x 8.
bool Overlap(const PackedRect& a, const PackedRect& b)
{
    return a.GetX() < b.GetX() + b.GetWidth() && b.GetX() < a.GetX() + a.GetWidth() &&
           a.GetY() < b.GetY() + b.GetHeight() && b.GetY() < a.GetY() + a.GetHeight();
}

} // namespace

TEST(RectPackerTest, PlacesLargestFirstAndReportsTheUsedPage)
{
    struct Case
    {
        std::vector<Size> sizes;
        std::vector<Size> positions;
        Size page;
    };
    // Results are read by the index of adding, not of placing: the 4 x 4 is added first but lands
    // at (8, 0), beside the 8 x 8. The page is cut to what is used, 8 + 4 = 12 wide, and is 1 x 1
    // when there are no rectangles.
    const Case cases[] = {
        {{}, {}, {1, 1}},
        {{{4, 4}, {8, 8}}, {{8, 0}, {0, 0}}, {12, 8}},
        {{{10, 3}}, {{0, 0}}, {10, 3}},
        {{{8, 8}, {8, 8}}, {{0, 0}, {8, 0}}, {16, 8}},
    };
    for (const Case& c : cases)
    {
        RectPacker packer = PackSizes(c.sizes);
        ASSERT_EQ(packer.GetRectCount(), c.sizes.size());
        for (std::size_t i = 0; i < c.positions.size(); ++i)
        {
            std::uint32_t x, y;
            packer.GetRect(i).GetPosition(x, y);
            EXPECT_EQ(Size(x, y), c.positions[i]) << "rectangle " << i;
        }
        std::uint32_t width, height;
        packer.GetPageSize(width, height);
        EXPECT_EQ(Size(width, height), c.page);
    }
}

TEST(RectPackerTest, FourSquaresNeedASixteenBySixteenPage)
{
    RectPacker packer = PackSizes({{8, 8}, {8, 8}, {8, 8}, {8, 8}});
    EXPECT_EQ(packer.GetPageWidth(), 16u);
    EXPECT_EQ(packer.GetPageHeight(), 16u);
    // Four times 64 pixels fill all 256 of the page.
    EXPECT_FLOAT_EQ(packer.GetFillRatio(), 1.0f);
    // The bounds are kept as added.
    EXPECT_EQ(packer.GetRect(0).GetLeft(), 5u);
    EXPECT_EQ(packer.GetRect(0).GetBottom(), 15u);
}

TEST(RectPackerTest, ManyFramesNeverOverlapAndStayOnThePage)
{
    std::vector<Size> sizes;
    // Widths run from 3 to 31 and heights from 2 to 24, mixed but the same on every run.
    for (std::uint32_t i = 0; i < 120; ++i)
        sizes.push_back({3 + (i * 7) % 29, 2 + (i * 11) % 23});
    RectPacker packer = PackSizes(sizes);
    for (std::size_t i = 0; i < packer.GetRectCount(); ++i)
    {
        const PackedRect& a = packer.GetRectRef(i);
        EXPECT_LE(a.GetX() + a.GetWidth(), packer.GetPageWidth());
        EXPECT_LE(a.GetY() + a.GetHeight(), packer.GetPageHeight());
        // Starting at i + 1 compares each pair once and no rectangle with itself.
        for (std::size_t j = i + 1; j < packer.GetRectCount(); ++j)
            EXPECT_FALSE(Overlap(a, packer.GetRectRef(j))) << i << " and " << j;
    }
    EXPECT_GT(packer.GetFillRatio(), 0.5f);
    EXPECT_LE(packer.GetFillRatio(), 1.0f);
}

TEST(RectPackerTest, IndexPastTheEndIsOutOfRange)
{
    RectPacker packer = PackSizes({{1, 1}});
    try
    {
        // With one rectangle, index 1 is the first invalid one.
        packer.GetRect(1);
        FAIL() << "no exception";
    }
    catch (const ArgumentOutOfRangeException& error)
    {
        EXPECT_STREQ(error.what(), "index: Value out of range.");
    }
}

TEST(RectPackerTest, InsertFillsAFixedPageOneRectangleAtATime)
{
    RectPacker packer;
    PackedRect first;
    first.SetBounds(0, 0, 8, 8);
    EXPECT_FALSE(packer.Insert(first)) << "no page open";
    packer.OpenPage(16, 16);
    // Placed as Pack would: the 8 x 8 at the corner, the next beside it, then the row below.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
    for (int i = 0; i < 4; ++i)
    {
        PackedRect rect;
        rect.SetBounds(0, 0, 8, 8);
        // Insert writes the position into the rectangle passed in, which is read only once the
        // insert has succeeded.
        ASSERT_TRUE(packer.Insert(rect)) << i;
        positions.emplace_back(rect.GetX(), rect.GetY());
    }
    EXPECT_EQ(positions, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {8, 0}, {0, 8}, {8, 8}}));
    EXPECT_EQ(packer.GetRectCount(), 4u);
    EXPECT_EQ(packer.GetPageWidth(), 16u);
    EXPECT_EQ(packer.GetPageHeight(), 16u);
    // A full page refuses and changes nothing; a new page starts empty.
    PackedRect extra;
    extra.SetBounds(0, 0, 1, 1);
    EXPECT_FALSE(packer.Insert(extra));
    EXPECT_EQ(packer.GetRectCount(), 4u);
    // Reopening drops the four earlier rectangles along with their page.
    packer.OpenPage(16, 16);
    EXPECT_EQ(packer.GetRectCount(), 0u);
    PackedRect wide;
    wide.SetBounds(0, 0, 17, 1);
    // 17 is wider than the page, so even an empty one refuses it.
    EXPECT_FALSE(packer.Insert(wide));
    EXPECT_TRUE(packer.Insert(extra));
    // The refused rectangle took no space, so this one still gets the left edge.
    EXPECT_EQ(extra.GetX(), 0u);
}
