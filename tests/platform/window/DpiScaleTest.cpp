/*
 * Pins down how DpiScale converts between logical units and device pixels, mostly at a scale of
 * 1.5, where halves show the rounding rule. Device values are logical values times the scale, and
 * logical values are device values times its inverse. The variants differ in how they reach a
 * whole number: ceiling, rounding or truncation.
 */
#include "platform/window/DpiScale.h"

#include <climits>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

TEST(DpiScaleTest, DefaultAndResetAreOne)
{
    DpiScale scale;
    EXPECT_EQ(scale.GetScale(), 1.0f);
    EXPECT_EQ(scale.GetInverseScale(), 1.0f);
    scale.Set(2.0f);
    // The inverse has to follow each change of the scale, here 1 / 2.
    EXPECT_EQ(scale.GetInverseScale(), 0.5f);
    scale.Reset();
    EXPECT_EQ(scale, DpiScale{});
}

TEST(DpiScaleTest, ConversionsAtOneAndAHalf)
{
    const DpiScale scale(1.5f);
    EXPECT_EQ(scale.ToDevicePoint(PointF{1, 1}), (PointI{2, 2}));
    EXPECT_EQ(scale.ToDevicePoint(PointF{-1, -1}), (PointI{-2, -2}));
    EXPECT_EQ(scale.ToDevicePoint(PointF{0.2f, -0.2f}), (PointI{0, 0}));

    struct IntCase
    {
        const char* what;
        int actual;
        int expected;
    };
    // Ceiling goes toward positive infinity, so -2.67 becomes -2, while rounding takes halves away
    // from zero: 4.5 becomes 5 and -1.5 becomes -2. In the last row the product is far beyond the
    // range of int and must stop at INT_MAX.
    const IntCase cases[] = {
        {"ToLogicalCeil 4", scale.ToLogicalCeil(4), 3},       // 2.67
        {"ToLogicalCeil -4", scale.ToLogicalCeil(-4), -2},    // -2.67
        {"ToLogicalRounded 4", scale.ToLogicalRounded(4), 3}, // 2.67
        {"ToLogicalRounded 3", scale.ToLogicalRounded(3), 2}, // 2
        {"ToDeviceCeil 1.1", scale.ToDeviceCeil(1.1f), 2},    // 1.65
        {"ToDeviceCeil 3", scale.ToDeviceCeil(3), 5},         // 4.5
        {"ToDeviceCeil4", scale.ToDeviceCeil4(), 6},
        {"ToDeviceRounded 1", scale.ToDeviceRounded(1), 2},      // 1.5
        {"ToDeviceRounded -1", scale.ToDeviceRounded(-1), -2},   // -1.5
        {"ToDeviceRounded 0.9", scale.ToDeviceRounded(0.9f), 1}, // 1.35
        {"ScaleRound 3", DpiScale::ScaleRound(3, 1.5f), 5},      // 4.5
        {"ScaleRound 100", DpiScale::ScaleRound(100, 1.5f), 150},
        {"ToDeviceRounded huge", scale.ToDeviceRounded(3e38f), INT_MAX},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;

    EXPECT_EQ(scale.CeilSizeToDevice(1.1f, 2.0f), (std::pair<int, int>{2, 3}));
    EXPECT_EQ(scale.ToLogical(3), 2.0f);
    // Two thirds has no exact float, so this comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ(scale.ToLogical(1.0f), 2.0f / 3.0f);
    EXPECT_EQ(scale.ToLogicalPoint(PointI{3, -6}), (PointF{2, -4}));
    EXPECT_EQ(scale.ToLogicalPointRounded(PointI{4, 1}), (PointI{3, 1}));

    // Snapping goes to whole device pixels and back: 1 logical unit is 1.5 pixels, rounded to 2.
    const float snapped = static_cast<float>(2.0 * static_cast<double>(1.0f / 1.5f));
    EXPECT_EQ(scale.SnapValue(1.0f), snapped);
    float x = 1.0f;
    float y = 2.0f;
    scale.SnapPoint(x, y);
    EXPECT_EQ(x, snapped);
    // 2 logical units are exactly 3 pixels, so snapping leaves them where they are.
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(scale.SnappedPoint(PointF{1, 2}), (PointF{snapped, 2}));
    EXPECT_EQ(scale.CeilValue(1.0f), snapped);
    EXPECT_EQ(scale.CeilSize(1.0f, 2.0f), (std::pair<float, float>{snapped, 2.0f}));
}

TEST(DpiScaleTest, Rectangles)
{
    const DpiScale scale(2.0f);
    EXPECT_EQ(scale.ToLogicalRect(RectI{2, 6, -4, 8}), (RectF{1, 3, -2, 4}));
    EXPECT_EQ(scale.ToLogicalRect(RectI{5, 5, 0, 10}), RectF{});
    EXPECT_EQ(scale.ToLogicalRect(RectI{0, 10, 3, 3}), RectF{});

    // Truncated toward zero.
    EXPECT_EQ(DpiScale::ToDeviceRect(RectF{-1.6f, 2.6f, 0.4f, 3.9f}, 1.5f), (RectI{-2, 3, 0, 5}));
    // A zero width gives the default rectangle, so the position is dropped as well instead of
    // becoming 1, 1.
    EXPECT_EQ(DpiScale::ToDeviceRect(RectF{1, 1, 0, 3}, 1.5f), RectI{});
}

TEST(DpiScaleTest, RoundSizeRoundsHalfAwayFromZero)
{
    // Only the last two values, the width and height, are used.
    EXPECT_EQ(RoundSizeF({9, 9, 2.5f, -2.5f}), (std::pair<int, int>{3, -3}));
    EXPECT_EQ(RoundSizeF({0, 0, 2.49f, 0.0f}), (std::pair<int, int>{2, 0}));
    // The sum is stored as a float before the floor: 0.49999997 + 0.5 rounds to 1.
    EXPECT_EQ(RoundSizeF({0, 0, 0.49999997f, -0.49999997f}), (std::pair<int, int>{1, -1}));
}

} // namespace
} // namespace Corvanth::Testing
