// The drawing and the pixel hit test of an animated frame over a real PC3 archive whose chains
// load on the art worker: the frame's quads with their keys, shears and overrides, the shadow
// along the art's "shadow" point; drawn pixels hit, the transparent margin does not, the scale and
// offset place the frame, and art without a render operation is never hit.

#include "game/view/draw/AnimatedFrame.h"

#include "core/CollectTestSupport.h"
#include "media/animation/AnimationPlayer.h"
#include "media/animation/KeyframeTrack.h"
#include "media/support/AnimationTestSupport.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/gl/GLTestWindow.h"
#include "platform/gl/BlitManager.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "../../../gui/PainterTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GraphBuilder;

// A track whose frames get no render operation, as without a blit manager.
class UndrawableTrack : public KeyframeTrack
{
public:
    RenderOperation* GetColorOperation(const Matrix4&) override { return nullptr; }
};

class AnimatedFrameDisplayTest : public Testing::GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        TaskQueue::GetMainThreadQueue()->RunPending();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        BlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);

        // Frames of 8 x 6 whose drawn box is (0, 0) .. (4, 3).
        Testing::PC3Index body;
        body.frameWidth = 8;
        body.frameHeight = 6;
        body.chains = {{"Body", 1}};
        GraphBuilder graph;
        graph.Animation("stand", 1, 0.25f).Link("standing", "standing", {"stand"});
        graph.animations.offsets.push_back({"shadow", {4, 5}});
        auto members = graph.Members(body);
        const std::string frame = Testing::WriteFrame(
            Testing::EncodeFrame(0, 0, 4, 3, 1, std::vector<std::uint32_t>(12, Testing::Rgba(200, 40, 40, 255))));
        for (std::uint32_t direction = 0; direction < 8; ++direction)
            members.emplace_back("Body.d" + std::to_string(direction) + ".pc3", frame);
        data.dir.WriteFile("Art/hero.pc3", Testing::BuildContainer(members));
        manager = GC::New<ArtArchiveManager>(data.fileSystem, 1.0f);
        player = GC::New<AnimationPlayer>();
        player->SetArchiveManager(manager);
        player->SetAnimation("Art/hero.pc3", "standing");
        ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return player->GetArchive() != nullptr; }));
    }
    void TearDown() override
    {
        Testing::CollectWithRoots();
        GLWindowTest::TearDown();
    }

    // The track once its chain has arrived.
    void Show(KeyframeTrack& track)
    {
        track.SetPlayer(player);
        track.Update();
        ASSERT_TRUE(Testing::DrainMainThreadUntil([&] { return !track.GetLayers().empty(); }));
        track.Update();
    }

    Testing::DataFolder data;
    ArtArchiveManager* manager = nullptr;
    AnimationPlayer* player = nullptr;
};

TEST_F(AnimatedFrameDisplayTest, DrawnPixelsHitAndTheScaleAndOffsetPlaceTheFrame)
{
    auto* track = GC::New<KeyframeTrack>();
    Show(*track);
    ASSERT_NE(track->GetRenderOperation(), nullptr);
    struct Case
    {
        PointF scale;
        PointF offset;
        RectI rect;
        bool hit;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {0.0f, 0.0f}, RectI{1, 2, 1, 2}, true},      // inside the box
        {{1.0f, 1.0f}, {0.0f, 0.0f}, RectI{5, 6, 4, 5}, false},     // the transparent margin
        {{1.0f, 1.0f}, {0.0f, 0.0f}, RectI{7, 8, 5, 6}, false},     // its far corner
        {{1.0f, 1.0f}, {0.0f, 0.0f}, RectI{0, 8, 0, 6}, true},      // all of it
        {{1.0f, 1.0f}, {-10.0f, -20.0f}, RectI{-9, -8, -19, -18}, true},
        {{1.0f, 1.0f}, {-10.0f, -20.0f}, RectI{1, 2, 1, 2}, false}, // where it was before the move
        {{2.0f, 2.0f}, {0.0f, 0.0f}, RectI{6, 7, 4, 5}, true},      // (3, 2) of the frame
        {{2.0f, 2.0f}, {0.0f, 0.0f}, RectI{9, 10, 7, 8}, false},    // (4.5, 3.5): past the box
        {{1.0f, 1.0f}, {0.0f, 0.0f}, RectI{1, 1, 1, 2}, false},     // an empty rectangle
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestFrame(c.scale, c.offset, c.rect, *track), c.hit)
            << c.scale.x << " at (" << c.offset.x << ", " << c.offset.y << "): " << c.rect.left << ", "
            << c.rect.top;
}

TEST_F(AnimatedFrameDisplayTest, AFrameIsDrawnFromItsOffsetWithItsKeysShearsAndOverrides)
{
    auto* track = GC::New<KeyframeTrack>();
    Show(*track);
    auto* gui = GC::New<GuiManager>(RectI{0, 200, 0, 200}, 1.0f);
    auto* painter = GC::New<Painter>(gui);
    auto* operation = GC::New<Testing::RecordingOperation>();
    FrameDrawing drawing;
    drawing.blitter = operation;
    DrawFrame(*painter, PointF{2.0f, 1.0f}, PointF{50.0f, 60.0f}, 500002, *track, PointF{-8.0f, -6.0f}, drawing);
    ASSERT_EQ(operation->draws.size(), 1u);
    const Quad& quad = operation->draws[0].quad;
    EXPECT_EQ(quad[0], (PointF{42.0f, 54.0f}));
    EXPECT_EQ(quad[3], (PointF{58.0f, 60.0f})) << "8 x 6 at twice the width";
    EXPECT_EQ(operation->draws[0].time, 500002u) << "the one layer adds nothing to the key";

    // Sheared: the top corners by round(6 x 0.5), the bottom ones by round(6 x -0.25).
    operation->draws.clear();
    drawing.shearTop = 0.5f;
    drawing.shearBottom = -0.25f;
    DrawFrame(*painter, PointF{1.0f, 1.0f}, PointF{50.0f, 60.0f}, 7, *track, PointF{0.0f, 0.0f}, drawing);
    ASSERT_EQ(operation->draws.size(), 1u);
    const Quad& sheared = operation->draws[0].quad;
    EXPECT_EQ(sheared[0], (PointF{53.0f, 60.0f}));
    EXPECT_EQ(sheared[1], (PointF{61.0f, 60.0f}));
    EXPECT_EQ(sheared[2], (PointF{48.0f, 66.0f}));
    EXPECT_EQ(sheared[3], (PointF{56.0f, 66.0f}));

    // An image override is drawn alone, with its own blitter; without any blitter nothing is.
    auto* overrideOperation = GC::New<Testing::RecordingOperation>();
    Image* image = track->GetLayers().begin()->second.chain->GetFrame(0, track->GetImageRow());
    FrameDrawing replaced;
    replaced.imageOverride = image;
    replaced.blitterOverride = overrideOperation;
    operation->draws.clear();
    DrawFrame(*painter, PointF{1.0f, 1.0f}, PointF{0.0f, 0.0f}, 0, *track, PointF{0.0f, 0.0f}, replaced);
    EXPECT_EQ(overrideOperation->draws.size(), 1u);
    replaced.blitterOverride = nullptr;
    DrawFrame(*painter, PointF{1.0f, 1.0f}, PointF{0.0f, 0.0f}, 0, *track, PointF{0.0f, 0.0f}, replaced);
    EXPECT_EQ(overrideOperation->draws.size(), 1u);
    EXPECT_TRUE(operation->draws.empty());
}

TEST_F(AnimatedFrameDisplayTest, TheShadowHangsFromTheShadowPointShearedByThePulse)
{
    auto* track = GC::New<KeyframeTrack>();
    Show(*track);
    // The art carries no shadow-off flag: the loaded frame casts its shadow.
    EXPECT_FALSE(track->IsShadowOff());
    auto* gui = GC::New<GuiManager>(RectI{0, 200, 0, 200}, 1.0f);
    auto* painter = GC::New<Painter>(gui);
    auto* shadow = GC::New<Testing::RecordingOperation>();
    // Frame (0, 0) .. (8, 6), point (4, 5): moved by (4 - 4 - 0, 2 x (5 - 6) / 3 = 0); the own
    // rectangle's bottom is the frame's, so t = 0 and only the top is sheared, by the pulse.
    DrawFrameShadow(shadow, 1.0f, *painter, PointF{1.0f, 1.0f}, PointF{20.0f, 30.0f}, 9, *track,
                    PointF{-4.0f, -6.0f});
    ASSERT_EQ(shadow->draws.size(), 1u);
    const Quad& quad = shadow->draws[0].quad;
    EXPECT_EQ(quad[0], (PointF{22.0f, 24.0f}));
    EXPECT_EQ(quad[2], (PointF{16.0f, 30.0f}));
    EXPECT_EQ(shadow->draws[0].time, 9u);
}

TEST_F(AnimatedFrameDisplayTest, ArtWithoutARenderOperationIsNotHit)
{
    auto* track = GC::New<UndrawableTrack>();
    Show(*track);
    EXPECT_EQ(track->GetRenderOperation(), nullptr);
    EXPECT_FALSE(HitTestFrame(PointF{1.0f, 1.0f}, PointF{0.0f, 0.0f}, RectI{0, 8, 0, 6}, *track));
}

} // namespace
} // namespace Corvanth
