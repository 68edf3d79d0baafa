/*
 * Checks clipping of a textured quad or rectangle together with the target rectangle it is drawn
 * into, and the conversions between float and integer quads. Both clip functions rewrite source
 * and target in place and return whether something is left to draw. The tests therefore hand them
 * copies and compare those with the expected values. Quad corners are compared with a small
 * tolerance because they come from interpolation, rectangles with plain equality.
 */
#include "platform/math/RectangleClip.h"

#include "platform/math/Quad.h"

#include <gtest/gtest.h>
#include <ostream>

namespace Corvanth
{

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand in Corvanth
// itself and not in the unnamed namespace below. They only shape the text of failure messages.
static void PrintTo(const PointF& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

static void PrintTo(const QuadF& quad, std::ostream* out)
{
    for (const PointF& corner : {quad.topLeft, quad.topRight, quad.bottomLeft, quad.bottomRight})
        PrintTo(corner, out);
}

static void PrintTo(const RectF& rect, std::ostream* out)
{
    *out << "{" << rect.left << ", " << rect.right << ", " << rect.top << ", " << rect.bottom << "}";
}

namespace
{

// Compares corner by corner with EXPECT_FLOAT_EQ, which allows four units in the last place.
// Interpolated corners may differ by that much from the decimal values in the tables. The corner
// number in a failure counts top left, top right, bottom left, bottom right from 0.
void ExpectCornersNear(const QuadF& actual, const QuadF& expected)
{
    const PointF actualCorners[] = {actual.topLeft, actual.topRight, actual.bottomLeft, actual.bottomRight};
    const PointF expectedCorners[] = {expected.topLeft, expected.topRight, expected.bottomLeft,
                                      expected.bottomRight};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(actualCorners[corner].x, expectedCorners[corner].x) << "corner " << corner;
        EXPECT_FLOAT_EQ(actualCorners[corner].y, expectedCorners[corner].y) << "corner " << corner;
    }
}

TEST(RectangleClipTest, QuadCornersMoveAlongTheUnclippedEdges)
{
    // Axis-aligned 64 x 32 texture area.
    const QuadF flat{{0, 0}, {64, 0}, {0, 32}, {64, 32}};
    // The same area turned by 45 degrees: every edge runs diagonally.
    const QuadF turned{{10, 0}, {20, 10}, {0, 10}, {10, 20}};
    // Rectangles are written left, right, top, bottom. The size of 100 makes every cut readable as
    // a percentage of the source edge.
    const RectF destination{0, 100, 0, 100};

    struct Case
    {
        const char* name;
        RectF clip;
        QuadF source;
        RectF destination;
        bool drawn;
        QuadF expectedSource;
        RectF expectedDestination;
    };
    // The share cut from the destination is cut from the source edges too. With the left quarter
    // gone, 25 / 100 of the 64-wide edge moves x from 0 to 16. In the turned case with a fifth
    // cut, the top left corner goes from (10, 0) to (12, 2) along the top edge, then a quarter
    // down the left edge to (9.5, 4.5).
    const Case cases[] = {
        {"wholly inside", {-10, 110, -10, 110}, flat, destination, true, flat, destination},
        {"left quarter cut",
         {25, 200, -10, 200},
         flat,
         destination,
         true,
         {{16, 0}, {64, 0}, {16, 32}, {64, 32}},
         {25, 100, 0, 100}},
        {"right half and bottom quarter cut",
         {-5, 50, 0, 75},
         flat,
         destination,
         true,
         {{0, 0}, {32, 0}, {0, 24}, {32, 24}},
         {0, 50, 0, 75}},
        // Top and bottom quarters: each corner moves a quarter along its side edge, inward.
        {"turned, top and bottom cut",
         {-50, 150, 25, 75},
         turned,
         destination,
         true,
         {{7.5f, 2.5f}, {17.5f, 12.5f}, {2.5f, 7.5f}, {12.5f, 17.5f}},
         {0, 100, 25, 75}},
        // Horizontal moves first (a fifth along the top and bottom edges), then vertical ones.
        {"turned, left fifth, top and bottom cut",
         {20, 150, 25, 75},
         turned,
         destination,
         true,
         {{9.5f, 4.5f}, {17.5f, 12.5f}, {4.5f, 9.5f}, {12.5f, 17.5f}},
         {20, 100, 25, 75}},
        {"outside", {200, 300, 0, 100}, flat, destination, false, {}, {}},
        {"touching the bottom edge only", {0, 100, 100, 200}, flat, destination, false, {}, {}},
        {"inverted destination", {-10, 110, -10, 110}, flat, {100, 0, 0, 100}, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuadF source = c.source;
        RectF clipped = c.destination;
        // A wrong return value ends the whole test, since the corner comparisons below would say
        // nothing useful after it.
        ASSERT_EQ(ClipQuadToRectangle(c.clip, source, clipped), c.drawn);
        // Cases that draw nothing carry empty expected values, so the contents of source and
        // clipped are not compared for them.
        if (!c.drawn)
            continue;
        ExpectCornersNear(source, c.expectedSource);
        EXPECT_EQ(clipped, c.expectedDestination);
    }
}

TEST(RectangleClipTest, SourceWithoutExtentIsRefusedBeforeClipping)
{
    // The left and right corners coincide in noWidth, the top and bottom ones in noHeight, and in
    // mirrored the right corners lie to the left of the left ones.
    const QuadF noWidth{{5, 0}, {5, 0}, {8, 10}, {8, 10}};
    const QuadF noHeight{{0, 4}, {10, 6}, {0, 4}, {10, 6}};
    const QuadF mirrored{{64, 0}, {0, 0}, {64, 32}, {0, 32}};
    for (const QuadF& degenerate : {noWidth, noHeight, mirrored})
    {
        QuadF source = degenerate;
        RectF destination{0, 100, 0, 100};
        // The clip overlaps the destination, so only the shape of the source can cause the
        // refusal. Both arguments must then come back unchanged, which shows that the source is
        // judged before anything is cut.
        EXPECT_FALSE(ClipQuadToRectangle(RectF{25, 50, 25, 50}, source, destination));
        EXPECT_EQ(destination, (RectF{0, 100, 0, 100})) << "the destination was clipped anyway";
        EXPECT_EQ(source, degenerate);
    }
    // One edge pair with width is enough.
    QuadF wedge{{5, 0}, {5, 0}, {0, 10}, {10, 10}};
    // The wedge is 0 wide at the top and 10 wide at the bottom. The clip equals the destination,
    // so nothing is cut and the result depends on the source alone.
    RectF destination{0, 100, 0, 100};
    EXPECT_TRUE(ClipQuadToRectangle(RectF{0, 100, 0, 100}, wedge, destination));
}

TEST(RectangleClipTest, RectangleSourceMovesInProportionWithTheCutTarget)
{
    struct Case
    {
        const char* name;
        RectF target, source, clip;
        bool drawn;
        RectF expectedTarget, expectedSource;
    };
    // In "top and left cut" the target loses 10 of 40 on the left and 20 of 80 at the top, a
    // quarter each. The source gives up the same quarter: 5 of 20 moves left to 105, 10 of 40
    // moves top to 60. In "no overlap" the rectangles share the edge x = 10, which leaves no area
    // to draw.
    const Case cases[] = {
        {"inside", {10, 20, 10, 20}, {0, 5, 0, 5}, {0, 100, 0, 100}, true, {10, 20, 10, 20}, {0, 5, 0, 5}},
        // A 100-wide target whose right half is cut keeps the left 100 of a 200-wide source.
        {"right half cut",
         {0, 100, 0, 10},
         {0, 200, 0, 10},
         {-50, 50, 0, 10},
         true,
         {0, 50, 0, 10},
         {0, 100, 0, 10}},
        {"top and left cut",
         {0, 40, 0, 80},
         {100, 120, 50, 90},
         {10, 100, 20, 100},
         true,
         {10, 40, 20, 80},
         {105, 120, 60, 90}},
        {"empty source", {0, 10, 0, 10}, {3, 3, 0, 10}, {0, 100, 0, 100}, false, {}, {}},
        {"empty target", {0, 10, 5, 5}, {0, 10, 0, 10}, {0, 100, 0, 100}, false, {}, {}},
        {"no overlap", {0, 10, 0, 10}, {0, 10, 0, 10}, {10, 20, 0, 10}, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectF target = c.target;
        RectF source = c.source;
        // The argument order differs from ClipQuadToRectangle: target and source come first, the
        // clip last.
        ASSERT_EQ(MapRectangleClip(target, source, c.clip), c.drawn);
        if (c.drawn)
        {
            EXPECT_EQ(target, c.expectedTarget);
            EXPECT_EQ(source, c.expectedSource);
        }
        else
        {
            EXPECT_EQ(target, c.target) << "a refused clip leaves the target";
            EXPECT_EQ(source, c.source);
        }
    }
}

TEST(RectangleClipTest, QuadConversionsTruncateTowardZeroAndWidenExactly)
{
    // Rounding down would turn -1.9 into -2 and -0.5 into -1, so the negative values tell
    // truncation from flooring. 2147483520 is 2^31 - 128, the largest float that still fits a
    // 32-bit signed integer.
    const QuadF quad{{1.9f, -1.9f}, {-0.5f, 0.5f}, {2147483520.0f, -2147483520.0f}, {-7.0f, 7.99f}};
    QuadI converted;
    ConvertQuadToInt(quad, converted);
    EXPECT_EQ(converted, (QuadI{{1, -1}, {0, 0}, {2147483520, -2147483520}, {-7, 7}}));

    // 16777216 is 2^24. Up to that size a float holds every integer exactly, so the way to float
    // and back must lose nothing.
    const QuadI whole{{-3, 4}, {16777216, -16777216}, {0, 1}, {100, -100}};
    const QuadF widened = ConvertQuadToFloat(whole);
    EXPECT_EQ(widened, (QuadF{{-3, 4}, {16777216.0f, -16777216.0f}, {0, 1}, {100, -100}}));
    QuadI back;
    ConvertQuadToInt(widened, back);
    EXPECT_EQ(back, whole);
}

} // namespace
} // namespace Corvanth
