// The light map on a real window: its texture in the window's colour mode, and the scene
// multiplied by it, saved as a frame and checked pixel by pixel.

#include "game/view/draw/LightMap.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "world/particles/FreeStandingLight.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Channel;

// Draws a two-coloured scene, multiplies it by a light map and compares single pixels with values
// worked out by hand. DrawLitScene drives the map in the order it is used throughout: set the
// ambient light, take it up, Begin with the area, add lights, Upload, Draw. The other tests stop
// part of the way, to look at the texture or at a refused Begin. The colours are picked so that
// floor and grass differ in each channel, and the expected bytes depend on whether the map holds
// gamma or linear values.
constexpr Color kGrass = Color::FromArgb(255, 90, 170, 60);
constexpr Color kFloor = Color::FromArgb(255, 210, 150, 100);

class LightMapDisplayTest : public Testing::WindowViewTest
{
protected:
    // Grass with a floor on its left third, then the light map over the whole window.
    std::vector<std::uint32_t> DrawLitScene(LightMap& map, float ambient, const std::vector<PointF>& lights)
    {
        // The grass covers the whole window next, so nothing of the clear colour reaches the
        // frame.
        GLContext::Require().Clear(255);
        manager->PushOrthoProjection(false);
        Painter& painter = *manager->GetPainter();
        painter.FillRectangle(RectI{0, kWidth, 0, kHeight}, manager->GetStandardOperation(), kGrass);
        // Drawn after the grass, to lie on top of it. In a window 320 wide it ends at x = 106, so
        // samples at 10 to 50 are floor and those from 160 on are grass.
        painter.FillRectangle(RectI{0, kWidth / 3, 0, kHeight}, manager->GetStandardOperation(), kFloor);
        map.SetAmbientLight(ambient);
        map.TakePendingAmbient();
        // An area without width makes Begin return false. The scene then stays unlit, but the
        // projection is still popped below.
        if (map.Begin(RectF{0.0f, float(kWidth), 0.0f, float(kHeight)}))
        {
            LightEntry white;
            // One entry serves for all lights; they differ just in position.
            white.radius = 3.0f;
            for (const PointF& light : lights)
                map.AddLight(white, light, 1.0f);
            map.Upload();
            map.Draw(painter, manager->GetDefaultBlitter());
        }
        manager->PopProjection();
        return ReadFrame(*window);
    }

    // The product is formed in 32 bits and cut, not rounded: the floor's red 210 at byte 147 gives
    // 30870 / 255 = 121. The tolerance of 3 in ExpectScaled absorbs such differences.
    static std::int32_t Scaled(std::uint8_t component, std::int32_t byte) { return component * byte / 255; }
    static void ExpectScaled(std::uint32_t pixel, Color color, std::int32_t byte, const char* where)
    {
        EXPECT_NEAR(Channel(pixel, 0), Scaled(color.r, byte), 3) << where;
        EXPECT_NEAR(Channel(pixel, 1), Scaled(color.g, byte), 3) << where;
        EXPECT_NEAR(Channel(pixel, 2), Scaled(color.b, byte), 3) << where;
    }
    std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y) const
    {
        return frame[std::size_t(y) * kWidth + x];
    }
};

TEST_F(LightMapDisplayTest, AmbientLightScalesTheSceneAndALightBrightensItsSurroundings)
{
    LightMap* map = GC::New<LightMap>(GLContext::IsUsingSrgb());
    // The byte 147 below holds for gamma values alone: 0.3 to the power 1 / 2.2 is about 0.579, or
    // 147 of 255. A linear map would store 76.
    ASSERT_FALSE(map->IsLinear()) << "the window draws without sRGB here";
    // A light on the grass right of the centre, at (220, 120).
    const std::vector<std::uint32_t> frame =
        Testing::SaveFramePng("view-3-light-map", kWidth, kHeight, DrawLitScene(*map, 0.3f, {{220.0f, 120.0f}}));
    // 0.3 becomes byte 147 in the texture.
    ExpectScaled(At(frame, 20, 20), kFloor, 147, "floor far from the light");
    ExpectScaled(At(frame, 50, 200), kFloor, 147, "floor far from the light");
    ExpectScaled(At(frame, 300, 10), kGrass, 147, "grass far from the light");
    EXPECT_GE(Channel(At(frame, 220, 120), 0), 0.9 * kGrass.r) << "grass under the light";
    // Green must reach 153 of 170 here, while the ambient light alone gives 98, so the light
    // itself has to be at work.
    EXPECT_GE(Channel(At(frame, 220, 120), 1), 0.9 * kGrass.g) << "grass under the light";
    EXPECT_GE(Channel(At(frame, 220, 120), 2), 0.9 * kGrass.b) << "grass under the light";
    // Between the two the light falls off smoothly, with no step from one cell to the next.
    std::int32_t previous = Channel(At(frame, 220, 120), 1);
    // Green is the grass's strongest channel and shows steps best. Each pixel is compared with its
    // left neighbour: a rise of 1 is allowed for rounding, and a fall of more than 4 would be a
    // visible edge between cells.
    for (std::int32_t x = 221; x < 320; ++x)
    {
        const std::int32_t green = Channel(At(frame, x, 120), 1);
        EXPECT_LE(green, previous + 1) << x;
        EXPECT_GE(green, previous - 4) << x;
        previous = green;
    }
}

TEST_F(LightMapDisplayTest, FullAmbientLeavesTheSceneAndNoAmbientBlacksItOut)
{
    // Byte 255 returns each colour unchanged and byte 0 gives black, so these are the two ends of
    // the multiplication, with no lights added.
    for (const auto& [ambient, byte] : {std::pair{1.0f, 255}, std::pair{0.0f, 0}})
    {
        LightMap* map = GC::New<LightMap>(false);
        const std::vector<std::uint32_t> frame = DrawLitScene(*map, ambient, {});
        ExpectScaled(At(frame, 10, 10), kFloor, byte, "floor");
        ExpectScaled(At(frame, 160, 120), kGrass, byte, "grass");
        ExpectScaled(At(frame, 319, 239), kGrass, byte, "grass in the corner");
    }
}

TEST_F(LightMapDisplayTest, ANoWidthViewDrawsNoLightMap)
{
    LightMap* map = GC::New<LightMap>(false);
    map->SetAmbientLight(0.0f);
    map->TakePendingAmbient();
    // Left equals right, so the width is 0. The map is new, and the null texture shows that Begin
    // gave up before creating one.
    EXPECT_FALSE(map->Begin(RectF{50.0f, 50.0f, 0.0f, 240.0f}));
    EXPECT_EQ(map->GetTexture(), nullptr);
}

TEST_F(LightMapDisplayTest, TheTextureHoldsGammaBytesOrLinearOnesInSrgbMode)
{
    struct Case
    {
        bool linear;
        const char* format;
        std::uint32_t pixel;
    };
    // 0.5: 186 with the gamma, 127 without; the fourth byte is always 255.
    const Case cases[] = {{false, "gl-rgba8", 0xFFBABABAu}, {true, "gl-lrgba8", 0xFF7F7F7Fu}};
    // The gamma case has to come first, as the linear one switches the context to sRGB for the
    // rest of the loop.
    for (const Case& c : cases)
    {
        if (c.linear)
        {
            // Skipping ends the whole test, but by then the gamma case has run and sRGB has not
            // been switched on.
            if (!GLContext::Require().SupportsSrgb())
                GTEST_SKIP() << "no sRGB framebuffers on this driver";
            GLContext::Require().SetSrgb(true);
        }
        LightMap* map = GC::New<LightMap>(GLContext::IsUsingSrgb());
        EXPECT_EQ(map->IsLinear(), c.linear);
        map->SetAmbientLight(0.5f);
        map->TakePendingAmbient();
        ASSERT_TRUE(map->Begin(RectF{0.0f, 320.0f, 0.0f, 240.0f}));
        map->Upload();
        BufferImage* texture = map->GetTexture()->GetBufferImage();
        EXPECT_TRUE(texture->GetFormat()->Equals(*PixelFormat::FromName(c.format))) << c.format;
        // The texture is 64 x 64 although the area is 320 x 240, so one texel spans several
        // pixels.
        ASSERT_EQ(texture->GetWidth(), 64u);
        ASSERT_EQ(texture->GetHeight(), 64u);
        ImageLock lock(*texture, "test", LockMode::ReadOnly);
        // Without lights the map is uniform, so opposite corners must hold the same value. 0xBA is
        // 186 and 0x7F is 127, which is 0.5 * 255 cut down.
        EXPECT_EQ(texture->GetPixel(0, 0), c.pixel) << c.format;
        EXPECT_EQ(texture->GetPixel(63, 63), c.pixel) << c.format;
    }
    // Puts the context back in the mode that the first test here asserts.
    GLContext::Require().SetSrgb(false);
}

} // namespace
} // namespace Corvanth
