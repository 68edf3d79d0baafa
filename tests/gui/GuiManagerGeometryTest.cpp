// The GUI manager's screen geometry at a GUI scale of 1.5: snapping, clamping and rounding.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "gui/GuiManager.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

// Checks how a GUI manager turns window pixels into GUI units when one unit covers one and a half
// pixels. Each test gets a new manager on a 1200 by 720 window, so its screen measures 800 by 480
// units. Rectangles are written left, right, top, bottom.
class GuiManagerGeometryTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { manager = GC::New<GuiManager>(RectI{0, 1200, 0, 720}, 1.5f); }

    GuiManager* manager = nullptr;
};

TEST_F(GuiManagerGeometryTest, ScreenIsTheWindowInGuiUnits)
{
    EXPECT_EQ(manager->GetScreenRectangleF(), (RectF{0, 800, 0, 480}));
    EXPECT_EQ(manager->GetScreenRectangle(), (RectI{0, 800, 0, 480}));
}

TEST_F(GuiManagerGeometryTest, SnappingMovesTheCornerOntoDevicePixels)
{
    // The left edge lies at 10.3 * 1.5 = 15.45 pixels, which rounds to 15, or 10 units; the top at
    // 6.9 pixels rounds to 7. Width and height stay as they were.
    const RectF snapped = manager->SnapRectangleToPixels(RectF{10.3f, 20.3f, 4.6f, 8.6f});
    EXPECT_FLOAT_EQ(snapped.left, 10.0f);
    EXPECT_FLOAT_EQ(snapped.top, 7.0f / 1.5f);
    EXPECT_FLOAT_EQ(snapped.Width(), 10.0f);
    EXPECT_FLOAT_EQ(snapped.Height(), 4.0f);
    // Zero width alone is enough to get the default rectangle back.
    EXPECT_EQ(manager->SnapRectangleToPixels(RectF{3, 3, 1, 9}), RectF{});
    // 10.1 * 1.5 = 15.15 goes up to 16 pixels.
    EXPECT_FLOAT_EQ(manager->CeilToPixels(10.1f), 16.0f / 1.5f);
}

TEST_F(GuiManagerGeometryTest, ClampingMovesWithoutResizing)
{
    struct Case
    {
        RectF rectangle;
        RectF expected;
    };
    const Case cases[] = {
        {{10, 20, 10, 20}, {10, 20, 10, 20}},
        {{790, 810, 470, 490}, {780, 800, 460, 480}},
        {{-5, 5, -7, 3}, {0, 10, 0, 10}},
        // Wider than the screen: the right edges meet; taller: the top edges.
        {{-10, 810, 0, 10}, {-20, 800, 0, 10}},
        {{0, 10, -5, 500}, {0, 10, 0, 505}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->ClampToScreen(c.rectangle), c.expected);
}

TEST_F(GuiManagerGeometryTest, RoundingIsHalfAwayFromZero)
{
    EXPECT_EQ(GuiManager::RoundToPoint(PointF{2.5f, -2.5f}), (PointI{3, -3}));
    EXPECT_EQ(GuiManager::RoundToPoint(PointF{0.49f, -0.5f}), (PointI{0, -1}));
    EXPECT_EQ(GuiManager::RoundToPoint(PointF{-0.49f, 7.0f}), (PointI{0, 7}));
}

} // namespace
} // namespace Corvanth
