// The geometry of animated frames over real PC3 archives: the frame rectangle with the art's
// "ul" and "dr" points, scaling, and the anchor offset from the frame's reference point.

#include "game/view/draw/AnimatedFrame.h"

#include "core/CollectTestSupport.h"
#include "media/animation/KeyframeTrack.h"
#include "media/support/AnimationTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace Corvanth
{
namespace
{

using Testing::GraphBuilder;
using Point = std::pair<std::int16_t, std::int16_t>;

// The archives have no chain members: the track's own frame rectangle stays empty, so what the
// points give shows alone.
class AnimatedFrameTest : public Testing::CollectingTest, protected Testing::PlayerFixture
{
protected:
    void SetUp() override
    {
        track = GC::New<KeyframeTrack>();
        track->SetPlayer(player);
    }

    // One "walk" of two frames with these reference points, and the named points.
    void PlayWalk(std::optional<Point> upperLeft, std::optional<Point> lowerRight, Point first = {0, 0},
                  Point second = {0, 0})
    {
        GraphBuilder graph;
        Testing::PC3AnimationRecord walk{"walk", "Body", 0.25f, 4, std::vector<Testing::PC3AnimationFrame>(2)};
        walk.frames[0].offsetX = first.first;
        walk.frames[0].offsetY = first.second;
        walk.frames[1].offsetX = second.first;
        walk.frames[1].offsetY = second.second;
        graph.animations.animations.push_back(walk);
        graph.Link("walking", "walking", {"walk"});
        if (upperLeft)
            graph.animations.offsets.push_back({"ul", *upperLeft});
        if (lowerRight)
            graph.animations.offsets.push_back({"dr", *lowerRight});
        Play(graph, "walking");
        track->Update();
    }

    KeyframeTrack* track = nullptr;
};

TEST_F(AnimatedFrameTest, TheArtsPointsReplaceTheFrameRectanglesCorners)
{
    struct Case
    {
        std::optional<Point> upperLeft;
        std::optional<Point> lowerRight;
        RectI frame;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, RectI{0, 0, 0, 0}},
        // "ul" without "dr": right and bottom stay the track's.
        {Point{-20, -40}, std::nullopt, RectI{-20, 0, -40, 0}},
        {Point{-20, -40}, Point{30, 5}, RectI{-20, 30, -40, 5}},
        {std::nullopt, Point{30, 5}, RectI{0, 30, 0, 5}},
        // Never inside out: the size is clamped at 0.
        {Point{5, 10}, std::nullopt, RectI{5, 5, 10, 10}},
    };
    for (const Case& c : cases)
    {
        PlayWalk(c.upperLeft, c.lowerRight);
        EXPECT_EQ(GetFrameRect(*track), c.frame)
            << (c.upperLeft ? "ul " : "") << (c.lowerRight ? "dr" : "");
    }

    // Without a player there are no points to ask.
    auto* alone = GC::New<KeyframeTrack>();
    EXPECT_EQ(GetFrameRect(*alone), (RectI{0, 0, 0, 0}));
}

TEST_F(AnimatedFrameTest, ScalingRoundsHalfAwayFromZeroAndAFactorOfOneChangesNothing)
{
    struct Case
    {
        float value;
        float factor;
        float scaled;
    };
    const Case cases[] = {
        {3.0f, 0.5f, 2.0f},  {-3.0f, 0.5f, -2.0f}, {5.0f, 0.3f, 2.0f}, {-5.0f, 0.3f, -2.0f},
        {1.25f, 1.0f, 1.25f}, {0.0f, 2.0f, 0.0f},  {7.0f, 2.0f, 14.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleFrameValue(c.value, c.factor), c.scaled) << c.value << " x " << c.factor;
    EXPECT_EQ(ScaleFrameRect(RectI{-21, 20, -40, 10}, PointF{1.5f, 0.5f}), (RectI{-32, 30, -20, 5}));
}

TEST_F(AnimatedFrameTest, TheAnchorOffsetPutsTheFramesBottomCentreMovedByItsReferencePointOnThePosition)
{
    struct Case
    {
        PointF scale;
        float elapsed;
        PointF offset;
    };
    // Frame (-21, 20, -40, 10): its centre (-1 / 2) truncates to 0. Reference points (3, -2), then (6, -2).
    const Case cases[] = {
        {{1.0f, 1.0f}, 0.0f, {3.0f, -12.0f}},
        // Half way to the next frame, unscaled: the reference point stays fractional.
        {{1.0f, 1.0f}, 0.125f, {4.5f, -12.0f}},
        // Scaled (-32, 30, -20, 5): centre -1; the point (4.5, -1) rounds to (5, -1).
        {{1.5f, 0.5f}, 0.0f, {6.0f, -6.0f}},
    };
    for (const Case& c : cases)
    {
        PlayWalk(Point{-21, -40}, Point{20, 10}, Point{3, -2}, Point{6, -2});
        player->Advance(c.elapsed);
        track->Update();
        const PointF offset = GetAnchorOffsetOf(c.scale, *track);
        EXPECT_FLOAT_EQ(offset.x, c.offset.x) << c.scale.x << " at " << c.elapsed;
        EXPECT_FLOAT_EQ(offset.y, c.offset.y) << c.scale.y << " at " << c.elapsed;
    }
}

} // namespace
} // namespace Corvanth
