#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ControlTestSupport.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/display/PixelTestSupport.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/GLContext.h"
#include "platform/support/VideoWindowTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Near;
using Testing::Rgba;

using Testing::FilledContainer;

constexpr std::int32_t kWidth = 240;
constexpr std::int32_t kHeight = 160;

const std::uint32_t kBackground = Rgba(0, 0, 64);
const std::uint32_t kGrey = Rgba(80, 80, 80);
const std::uint32_t kRed = Rgba(255, 0, 0);
const std::uint32_t kGreen = Rgba(0, 255, 0);

class ContainerPaintDisplayTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        PushPixelProjection(*window);
        manager = GC::New<GuiManager>(window, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, float(kWidth), 0.0f, float(kHeight)});
        operation = BlitManager::Instance().GetDefaultOperation();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
    }
    void TearDown() override
    {
        manager = nullptr;
        desktop = nullptr;
        VideoWindowTest::TearDown();
    }

    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    // A grey window at (40, 30), 60 x 40, that clips its children. One child sits half outside
    // it and fills far past its own edges in red; an unclipped child of that one escapes the red
    // child's box in green, but not the window's; a third fills a box inside the window with
    // translucent orange.
    void PaintTree()
    {
        auto* frameWindow = GC::New<FilledContainer>(desktop, RectF{40, 100, 30, 70}, RectF{0, 60, 0, 40},
                                                     Color::FromArgb(255, 80, 80, 80), operation);
        frameWindow->SetFlag(Element::ClipChildren, true);
        auto* red = GC::New<FilledContainer>(frameWindow, RectF{40, 80, 20, 60}, RectF{-500, 500, -500, 500},
                                             Color::FromArgb(255, 255, 0, 0), operation);
        auto* escaping = GC::New<FilledContainer>(red, RectF{-30, -20, -15, -5}, RectF{-10, 10, 0, 4},
                                                  Color::FromArgb(255, 0, 255, 0), operation);
        escaping->SetFlag(Element::Unclipped, true);
        GC::New<FilledContainer>(frameWindow, RectF{5, 25, 20, 30}, RectF{0, 20, 0, 10},
                                 Color::FromArgb(128, 255, 100, 0), operation);
        desktop->PaintIfVisible(manager->GetPainter());
        ASSERT_EQ(manager->GetPainter()->GetDepth(), 0u);
        frame = ReadFrame(*window);
    }

    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    RenderOperation* operation = nullptr;
    std::vector<std::uint32_t> frame;
};

TEST_F(ContainerPaintDisplayTest, ClippedChildLeavesPixelsOutsideItsParentUntouched)
{
    PaintTree();
    // The red child's box is (80, 50) to (120, 90); inside the window only up to (100, 70).
    EXPECT_EQ(At(80, 50), kRed);
    EXPECT_EQ(At(99, 69), kRed);
    EXPECT_EQ(At(79, 60), kGrey);
    EXPECT_EQ(At(90, 49), kGrey);
    // The grandchild: screen x 40 .. 60 at rows 35 .. 38, inside the window.
    EXPECT_EQ(At(40, 35), kGreen);
    EXPECT_EQ(At(59, 38), kGreen);
    EXPECT_EQ(At(60, 36), kGrey);
    EXPECT_EQ(At(45, 39), kGrey);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
        {
            if (x < 40 || x >= 100 || y < 30 || y >= 70)
            {
                ASSERT_EQ(At(x, y), kBackground) << x << ", " << y;
            }
        }
    DumpFrame(*window);
}

TEST_F(ContainerPaintDisplayTest, PremultipliedColourReachesTheFramebuffer)
{
    PaintTree();
    // 128/255 of (255, 100, 0) over 127/255 of the grey window.
    const std::uint32_t blended = Rgba(128 + 80 * 127 / 255, 50 + 80 * 127 / 255, 80 * 127 / 255);
    for (const auto& [x, y] : {std::pair{45, 50}, {64, 59}, {55, 55}})
        EXPECT_TRUE(Near(At(x, y), blended)) << x << ", " << y;
    EXPECT_EQ(At(44, 55), kGrey);
    EXPECT_EQ(At(65, 55), kGrey);
    EXPECT_EQ(At(55, 60), kGrey);
}

} // namespace
} // namespace Corvanth
