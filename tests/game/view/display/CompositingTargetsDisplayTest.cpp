// The view's render targets on a real window: compositing targets kept while their size stays,
// the freeze-frame capture and its fade, the window-size targets following the window, and the
// drivers without framebuffer objects or textures of any size.

#include "game/view/draw/CompositingTargets.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "core/Exceptions.h"
#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/RenderTexture.h"
#include "platform/image/Image.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::ExpectThrowText;

// Draws flat two-colour scenes through CompositingTargets and reads the window back, so that the
// pixels tell whether the captured picture, the live scene or a mix of both is showing. Scene
// builds the callback, DrawFrame runs it through one Draw and returns the pixels, and ExpectColor
// compares single points of them. The shared counter sceneDraws shows how often Draw called the
// scene, which the pixels alone cannot tell. A capture is requested first, taken by the next Draw
// and faded by Refresh. The last suite repeats the set-up with one GL extension hidden.
constexpr Color kRed = Color::FromArgb(255, 200, 40, 40);
constexpr Color kBlue = Color::FromArgb(255, 30, 60, 220);
constexpr Color kGreen = Color::FromArgb(255, 40, 200, 40);

class CompositingTargetsDisplayTest : public Testing::WindowViewTest
{
protected:
    // The top half in top, the bottom half in bottom; counts its calls.
    std::function<void()> Scene(const Color& top, const Color& bottom)
    {
        // The colours are captured by value, so the callback does not depend on the caller's
        // arguments. It does hold the fixture, whose counter and manager it uses.
        return [this, top, bottom] {
            ++sceneDraws;
            Painter& painter = *manager->GetPainter();
            // RectI takes left, right, top, bottom. Two different halves make an upside-down
            // capture visible, which a single colour would hide.
            painter.FillRectangle(RectI{0, kWidth, 0, kHeight / 2}, manager->GetStandardOperation(), top);
            painter.FillRectangle(RectI{0, kWidth, kHeight / 2, kHeight}, manager->GetStandardOperation(), bottom);
        };
    }
    std::vector<std::uint32_t> DrawFrame(CompositingTargets& targets, const std::function<void()>& scene,
                                         bool isStatic = false)
    {
        // Counting starts again for each frame, so a test reads the calls of its latest DrawFrame
        // alone.
        sceneDraws = 0;
        // Clears to black first, so that colours left from the frame before cannot pass for newly
        // drawn ones.
        GLContext::Require().Clear(255);
        manager->PushOrthoProjection(false);
        targets.Draw(scene, isStatic, *manager->GetPainter());
        manager->PopProjection();
        return ReadFrame(*window);
    }
    // Compares red, green and blue within range and ignores alpha. The default of 2 leaves room
    // for rounding.
    static void ExpectColor(std::uint32_t pixel, const Color& color, const std::string& where, std::int32_t range = 2)
    {
        EXPECT_NEAR(Channel(pixel, 0), color.r, range) << where;
        EXPECT_NEAR(Channel(pixel, 1), color.g, range) << where;
        EXPECT_NEAR(Channel(pixel, 2), color.b, range) << where;
    }
    // The expected colour at half fade: red and green give (120, 120, 40), blue and green (35,
    // 130, 130). The sums are formed as int, so 200 + 60 does not wrap before the halving.
    static Color Mean(const Color& a, const Color& b)
    {
        return Color::FromArgb(255, std::uint8_t((a.r + b.r) / 2), std::uint8_t((a.g + b.g) / 2),
                               std::uint8_t((a.b + b.b) / 2));
    }
    // The pixels lie row by row with y = 0 at the top, so (160, 20) is entry 20 x kWidth + 160.
    std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y) const
    {
        return frame[std::size_t(y) * kWidth + x];
    }

    std::int32_t sceneDraws = 0;
};

TEST_F(CompositingTargetsDisplayTest, ACompositingTargetIsKeptWhileItsSizeStays)
{
    auto* targets = GC::New<CompositingTargets>(manager);
    ASSERT_TRUE(targets->IsSupported());
    // The flag picks one of two slots, each with a target and size of its own.
    RenderTexture* first = targets->GetCompositingTarget(false, 100, 50);
    EXPECT_EQ(first->GetImage()->GetWidth(), 100);
    EXPECT_EQ(first->GetImage()->GetHeight(), 50);
    EXPECT_EQ(first->GetRenderBuffer(), 0u) << "no depth buffer";
    EXPECT_EQ(targets->GetCompositingTarget(false, 100, 50), first);
    RenderTexture* second = targets->GetCompositingTarget(true, 100, 50);
    EXPECT_NE(second, first) << "the other slot";

    // A zero or negative value on either side is enough for a refusal.
    for (const auto& [width, height] : {std::pair{0, 50}, std::pair{100, -1}, std::pair{-5, 0}})
        ExpectThrowText<RuntimeException>([&] { targets->GetCompositingTarget(false, width, height); },
                                          "Invalid dimensions.");
    EXPECT_EQ(targets->GetCompositingTarget(false, 100, 50), first) << "a refused size changes nothing";

    // A change in height alone replaces the target, and only in the slot that was asked for.
    RenderTexture* taller = targets->GetCompositingTarget(false, 100, 60);
    EXPECT_NE(taller, first);
    EXPECT_EQ(taller->GetImage()->GetHeight(), 60);
    EXPECT_EQ(targets->GetCompositingTarget(true, 100, 50), second);
}

TEST_F(CompositingTargetsDisplayTest, TheCapturedFrameCoversTheLiveSceneAndFadesOutOverASecond)
{
    auto* targets = GC::New<CompositingTargets>(manager);
    ASSERT_NE(targets->GetCaptureTarget(), nullptr);
    EXPECT_NE(targets->GetCaptureTarget()->GetRenderBuffer(), 0u) << "with a depth buffer";
    EXPECT_EQ(targets->GetCaptureTarget()->GetImage()->GetWidth(), kWidth);
    EXPECT_EQ(targets->GetCaptureTarget()->GetImage()->GetHeight(), kHeight);

    // The request only marks the capture as wanted. IsCaptured stays false until the next Draw has
    // taken it.
    targets->RequestCapture();
    EXPECT_FALSE(targets->IsCaptured());
    std::vector<std::uint32_t> frame = DrawFrame(*targets, Scene(kRed, kBlue));
    EXPECT_TRUE(targets->IsCaptured());
    EXPECT_EQ(sceneDraws, 1) << "only into the capture: the captured picture alone shows";
    EXPECT_EQ(targets->GetCaptureFade(), 1.0f);
    ExpectColor(At(frame, 160, 20), kRed, "the captured top, upright");
    ExpectColor(At(frame, 160, 220), kBlue, "the captured bottom");

    // The view moves on to a new picture; the old one still covers it.
    frame = DrawFrame(*targets, Scene(kGreen, kGreen));
    // At full fade the old picture hides everything, so Draw skips the live scene altogether.
    EXPECT_EQ(sceneDraws, 0);
    ExpectColor(At(frame, 160, 20), kRed, "still the old picture");

    // The fade falls by the seconds passed: 1 - 0.5 = 0.5. From here on the live scene is drawn
    // again beneath the captured one.
    targets->Refresh(0.5f);
    frame = Testing::SaveFramePng("view-3-capture-half-faded", kWidth, kHeight,
                                   DrawFrame(*targets, Scene(kGreen, kGreen)));
    EXPECT_EQ(sceneDraws, 1);
    // Within 4 % of the mean of both pictures.
    ExpectColor(At(frame, 160, 20), Mean(kRed, kGreen), "half the old top over the new", 10);
    ExpectColor(At(frame, 160, 220), Mean(kBlue, kGreen), "half the old bottom over the new", 10);

    // 0.5 - 0.6 would be -0.1, which tests the lower limit.
    targets->Refresh(0.6f);
    EXPECT_EQ(targets->GetCaptureFade(), 0.0f) << "clamped at 0";
    frame = DrawFrame(*targets, Scene(kGreen, kGreen));
    ExpectColor(At(frame, 160, 20), kGreen, "only the live scene");
    EXPECT_TRUE(targets->IsCaptured()) << "until cleared";
    targets->ClearCapture();
    EXPECT_FALSE(targets->IsCaptured());
}

TEST_F(CompositingTargetsDisplayTest, AStaticViewNeverShowsItsCapturedFrame)
{
    auto* targets = GC::New<CompositingTargets>(manager);
    targets->RequestCapture();
    // For a static view the capture is still taken, but its fade is 0 at once, so the same Draw
    // also has to render the live scene.
    const std::vector<std::uint32_t> frame = DrawFrame(*targets, Scene(kRed, kBlue), true);
    EXPECT_TRUE(targets->IsCaptured());
    EXPECT_EQ(targets->GetCaptureFade(), 0.0f);
    EXPECT_EQ(sceneDraws, 2) << "the capture and the live scene";
    ExpectColor(At(frame, 160, 20), kRed, "live");
}

TEST_F(CompositingTargetsDisplayTest, TheWindowSizeTargetsAreMadeAgainWhenTheWindowSizeChanges)
{
    auto* targets = GC::New<CompositingTargets>(manager);
    RenderTexture* capture = targets->GetCaptureTarget();
    RenderTexture* ceiling = targets->GetCeilingFadeTarget();
    ASSERT_NE(ceiling, nullptr);
    EXPECT_NE(ceiling, capture);

    // The same width and height at another origin: only the size counts, so both pointers must
    // survive.
    targets->FollowWindowSize(RectI{10, 10 + kWidth, 5, 5 + kHeight});
    EXPECT_EQ(targets->GetCaptureTarget(), capture) << "moved, not resized";
    EXPECT_EQ(targets->GetCeilingFadeTarget(), ceiling);

    targets->FollowWindowSize(RectI{0, 200, 0, 100});
    // Each new target is compared with both old ones, so the two merely changing places would fail
    // too.
    for (RenderTexture* target : {targets->GetCaptureTarget(), targets->GetCeilingFadeTarget()})
    {
        EXPECT_NE(target, capture);
        EXPECT_NE(target, ceiling);
        EXPECT_EQ(target->GetImage()->GetWidth(), 200);
        EXPECT_EQ(target->GetImage()->GetHeight(), 100);
        EXPECT_NE(target->GetRenderBuffer(), 0u);
    }
}

TEST_F(CompositingTargetsDisplayTest, NothingIsDrawnForANullTargetOrNoOpacity)
{
    auto* targets = GC::New<CompositingTargets>(manager);
    // The first call has a real target but no opacity, the second full opacity but no target, so
    // each condition is tested on its own.
    for (const float opacity : {0.0f, -1.0f})
    {
        GLContext::Require().Clear(255);
        manager->PushOrthoProjection(false);
        targets->DrawCapturedFrame(targets->GetCaptureTarget(), opacity, *manager->GetPainter());
        targets->DrawCapturedFrame(nullptr, 1.0f, *manager->GetPainter());
        manager->PopProjection();
        ExpectColor(ReadFrame(*window)[0], Color::FromArgb(255, 0, 0, 0), "untouched");
    }
}

// Drivers that lack framebuffer objects or textures of any size.
class CompositingWithoutSupportTest : public CompositingTargetsDisplayTest,
                                      public testing::WithParamInterface<const char*>
{
protected:
    // The mask has to be in place while the base set-up runs. It is lifted straight afterwards so
    // that it does not reach later tests, and the extension still counts as missing for this
    // context, as the test's first assertion checks.
    void SetUp() override
    {
        GLContext::SetCapabilityMaskForTesting(GLCapabilityMask{{GetParam()}, {}});
        CompositingTargetsDisplayTest::SetUp();
        GLContext::SetCapabilityMaskForTesting({});
    }
};

TEST_P(CompositingWithoutSupportTest, NoTargetExistsAndACaptureShowsTheLiveScene)
{
    ASSERT_FALSE(GLContext::Require().HasExtension(GetParam()));
    auto* targets = GC::New<CompositingTargets>(manager);
    EXPECT_FALSE(targets->IsSupported());
    EXPECT_EQ(targets->GetCaptureTarget(), nullptr);
    EXPECT_EQ(targets->GetCeilingFadeTarget(), nullptr);
    ExpectThrowText<RuntimeException>([&] { targets->GetCompositingTarget(false, 100, 50); },
                                      "Compositing is not supported.");
    // Support is checked before the size: 0 x 0 gives this message and not the one about invalid
    // dimensions.
    ExpectThrowText<RuntimeException>([&] { targets->GetCompositingTarget(true, 0, 0); },
                                      "Compositing is not supported.");
    targets->FollowWindowSize(RectI{0, 200, 0, 100});
    EXPECT_EQ(targets->GetCaptureTarget(), nullptr);

    // With no target to draw into, the request still ends as captured, but the scene runs once,
    // not twice as in the static view, and goes straight to the window.
    targets->RequestCapture();
    const std::vector<std::uint32_t> frame = DrawFrame(*targets, Scene(kRed, kBlue));
    EXPECT_TRUE(targets->IsCaptured());
    EXPECT_EQ(targets->GetCaptureFade(), 0.0f) << "nothing fades";
    EXPECT_EQ(sceneDraws, 1);
    ExpectColor(At(frame, 160, 20), kRed, "live");
}

// One run for each name: lacking either extension alone is enough to turn compositing off.
INSTANTIATE_TEST_SUITE_P(HiddenExtensions, CompositingWithoutSupportTest,
                         testing::Values("GL_EXT_framebuffer_object", "GL_ARB_texture_non_power_of_two"));

} // namespace
} // namespace Corvanth
