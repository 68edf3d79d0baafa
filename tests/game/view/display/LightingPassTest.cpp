// The lighting pass on a real window: the rows with depth testing, the second pass and the light
// map over the view only, and a static view that draws neither.

#include "game/view/draw/LightingPass.h"
#include "game/view/draw/LightMap.h"
#include "game/view/draw/SecondPassSet.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "world/particles/FreeStandingLight.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;

// Runs a lighting pass into a real window and judges it by pixels read back and by call counts.
// DrawView paints a background, clips to the view and hands the pass two callbacks, one for the
// rows and one for the lights. The callbacks write to the fixture's counters and depth flags,
// which the tests check after the frame. Lights have to be added from inside the second callback,
// while the pass is drawing.
constexpr Color kBackground = Color::FromArgb(255, 20, 40, 160);
constexpr Color kGround = Color::FromArgb(255, 200, 180, 120);
// Where the view lies on the screen.
constexpr RectI kView{40, 280, 20, 220};

// Draws nothing itself, so the count shows how often the pass reached it while the sampled pixels
// stay those of ground and light.
class CountingDrawable : public SecondPassDrawable
{
public:
    void DrawSecondPass() override { ++draws; }
    std::int32_t draws = 0;
    std::string_view GetTypeName() const override { return "CountingDrawable"; }
    std::size_t GetSize() const override { return sizeof(CountingDrawable); }
};

class LightingPassTest : public Testing::WindowViewTest
{
protected:
    // The rows fill the view with ground; the lights are one white light of radius 2 at the view's
    // centre.
    std::vector<std::uint32_t> DrawView(LightingPass& pass, bool isStatic)
    {
        GLContext::Require().Clear(255);
        manager->PushOrthoProjection(false);
        Painter& painter = *manager->GetPainter();
        // The whole window gets a known colour before the clip is set, so pixels outside the view
        // can show whether the pass spilled over.
        painter.FillRectangle(RectI{0, kWidth, 0, kHeight}, manager->GetStandardOperation(), kBackground);
        // Inside the clip, coordinates start at the view's own corner: the ground at 0..240 by
        // 0..200 lands on 40..280 by 20..220 of the window.
        painter.PushClip(kView);
        pass.Draw(
            painter, isStatic,
            [&] {
                ++rowDraws;
                // The state is read here because the pass switches it off again before Draw
                // returns.
                GLContext::Require().GetDepthState(depthTest, depthWrite, alphaTest);
                painter.FillRectangle(RectI{0, kView.Width(), 0, kView.Height()}, manager->GetStandardOperation(),
                                      kGround);
            },
            [&] {
                ++lightCalls;
                LightEntry white;
                white.radius = 2.0f;
                // The view is 240 by 200, so the light sits at (120, 100) inside it, which is
                // pixel (160, 120) of the window.
                pass.AddLight(white, PointF{kView.Width() / 2.0f, kView.Height() / 2.0f}, 1.0f);
            });
        painter.Pop();
        manager->PopProjection();
        return ReadFrame(*window);
    }
    std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y) const
    {
        return frame[std::size_t(y) * kWidth + x];
    }
    static void ExpectScaled(std::uint32_t pixel, const Color& color, std::int32_t byte, const std::string& where)
    {
        // Integer arithmetic gives the expected channel: kGround's red of 200 at byte 147 is 200 *
        // 147 / 255 = 115. The tolerance of 3 absorbs rounding in the drawing.
        EXPECT_NEAR(Channel(pixel, 0), color.r * byte / 255, 3) << where;
        EXPECT_NEAR(Channel(pixel, 1), color.g * byte / 255, 3) << where;
        EXPECT_NEAR(Channel(pixel, 2), color.b * byte / 255, 3) << where;
    }

    std::int32_t rowDraws = 0;
    std::int32_t lightCalls = 0;
    bool depthTest = false;
    bool depthWrite = false;
    bool alphaTest = false;
};

TEST_F(LightingPassTest, TheRowsAreDrawnWithDepthThenLitByTheLightMapOverTheViewOnly)
{
    auto* pass = GC::New<LightingPass>(manager);
    auto* particles = GC::New<CountingDrawable>();
    pass->GetSecondPass()->Add(particles);
    pass->GetLightMap()->SetAmbientLight(0.3f);
    pass->GetLightMap()->TakePendingAmbient();

    const std::vector<std::uint32_t> frame =
        Testing::SaveFramePng("view-3-lighting-pass", kWidth, kHeight, DrawView(*pass, false));
    EXPECT_EQ(rowDraws, 1);
    EXPECT_TRUE(depthTest && depthWrite && alphaTest) << "while the rows draw";
    // These start as true so that a query which left them untouched would fail the check below.
    bool test = true, write = true, alpha = true;
    GLContext::Require().GetDepthState(test, write, alpha);
    EXPECT_FALSE(test || write || alpha) << "afterwards";
    EXPECT_EQ(particles->draws, 1);
    EXPECT_EQ(lightCalls, 1);

    ExpectScaled(At(frame, 10, 10), kBackground, 255, "outside the view");
    ExpectScaled(At(frame, 300, 230), kBackground, 255, "outside the view");
    ExpectScaled(At(frame, 45, 25), kGround, 147, "the view's corner, in the ambient light");
    ExpectScaled(At(frame, 275, 215), kGround, 147, "the view's other corner");
    ExpectScaled(At(frame, 160, 120), kGround, 255, "under the light");
}

TEST_F(LightingPassTest, AStaticViewDrawsNoSecondPassAndNoLightMap)
{
    auto* pass = GC::New<LightingPass>(manager);
    auto* particles = GC::New<CountingDrawable>();
    pass->GetSecondPass()->Add(particles);
    // With no ambient light, a light map laid over the view would darken the ground, so the full
    // ground colour below shows that none was drawn.
    pass->GetLightMap()->SetAmbientLight(0.0f);
    pass->GetLightMap()->TakePendingAmbient();
    const std::vector<std::uint32_t> frame = DrawView(*pass, true);
    EXPECT_EQ(rowDraws, 1);
    EXPECT_EQ(particles->draws, 0);
    EXPECT_EQ(lightCalls, 0);
    EXPECT_EQ(pass->GetLightMap()->GetTexture(), nullptr);
    ExpectScaled(At(frame, 160, 120), kGround, 255, "unlit");

    // Lights handed over outside the pass go nowhere.
    LightEntry white;
    white.radius = 5.0f;
    pass->AddLight(white, PointF{10.0f, 10.0f}, 1.0f);
    // The ambient light is 0 here, so a light that did get in would show as a red value above 0.
    EXPECT_EQ(pass->GetLightMap()->GetCell(0, 0).r, 0.0f);
}

} // namespace
} // namespace Corvanth
