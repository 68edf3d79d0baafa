/*
 * Checks how a keyframe track turns the player's progress into a frame, a fraction, a colour
 * matrix, an offset and events. A test plays a small animation graph, moves time with Advance and
 * then calls Update before it looks at the track. RecordingTrack overrides the virtual hooks, so a
 * test can see what Update hands out and in which order. Time adds up on the player within a test,
 * so an expected frame follows from the sum of the Advance calls since Play.
 */
#include "media/animation/KeyframeTrack.h"

#include "core/CollectTestSupport.h"
#include "media/support/AnimationTestSupport.h"
#include "core/Exceptions.h"
#include "media/animation/AnimationPlayer.h"
#include "media/animation/TransitionTable.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GraphBuilder;

// Records the events and transition-table records the track hands out, and the matrices it
// asks render operations for.
class RecordingTrack : public KeyframeTrack
{
public:
    // The call must go on to the base: its search of the transition table is what leads to
    // OnEventEntry, so without it entries would stay empty.
    std::size_t OnFrameEvent(const std::string& text) override
    {
        events.push_back(text);
        return KeyframeTrack::OnFrameEvent(text);
    }
    void OnEventEntry(TransitionTable*, std::size_t index) override { entries.push_back(index); }
    // Returning null means no real operation is created, so the colour path can be tested without
    // a blit manager.
    RenderOperation* GetColorOperation(const Matrix4& matrix) override
    {
        operations.push_back(matrix);
        return nullptr;
    }

    std::vector<std::string> events;
    std::vector<std::size_t> entries;
    std::vector<Matrix4> operations;
};

// In a 4 x 4 matrix of 16 entries the diagonal lies 5 apart, at 0, 5, 10 and 15, whether it is
// stored by rows or by columns.
Matrix4 Diagonal(float r, float g, float b, float a)
{
    Matrix4 matrix = Matrix4::Identity();
    matrix[0] = r;
    matrix[5] = g;
    matrix[10] = b;
    matrix[15] = a;
    return matrix;
}

// Frames 0 .. count - 1 with the event "e<frame>" each.
Testing::PC3AnimationRecord EventAnimation(const std::string& name, std::size_t count, float frameTime)
{
    Testing::PC3AnimationRecord record{name, "Body", frameTime, 8, {}};
    for (std::size_t frame = 0; frame < count; ++frame)
    {
        Testing::PC3AnimationFrame entry;
        entry.event = "e" + std::to_string(frame);
        record.frames.push_back(entry);
    }
    return record;
}

// The archives here have animations but no chain members, so every chain arrives as missing
// and a request completes at once with no layers: frames, matrices and events without OpenGL.
class KeyframeTrackTest : public Testing::CollectingTest, protected Testing::PlayerFixture
{
protected:
    void SetUp() override
    {
        track = GC::New<RecordingTrack>();
        track->SetPlayer(player);
    }

    RecordingTrack* track = nullptr;
};

TEST_F(KeyframeTrackTest, FrameAndFractionFollowThePlayersProgress)
{
    struct Case
    {
        std::size_t frames;
        float frameTime;
        float elapsed;
        std::uint32_t frame;
        float fraction;
    };
    // Elapsed time divided by frame time gives frame and fraction. 0.59375 / 0.0625 = 9.5 is the
    // middle of the last of 10 frames, 0.25 / 0.25 = 1.0 is exactly the start of frame 1, and
    // 0.375 / 0.25 = 1.5 is half way through it. The times are exact binary fractions, so rounding
    // can't move a case to the neighbouring frame.
    const Case cases[] = {
        {10, 0.0625f, 0.59375f, 9, 0.5f}, {4, 0.25f, 0.25f, 1, 0.0f}, {4, 0.25f, 0.375f, 1, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        // Each case plays a new graph on the same player and track, so the track must also drop
        // the animation of the case before.
        Play(GraphBuilder().Animation("spin", c.frames, c.frameTime).Link("animate", "animate", {"spin"}),
             "animate");
        player->Advance(c.elapsed);
        track->Update();
        // The chain is missing: the request completed with no layers.
        EXPECT_FALSE(track->HasPendingRequest());
        EXPECT_TRUE(track->GetLayers().empty());
        EXPECT_EQ(track->GetAnimation(), player->GetCurrentAnimation());
        EXPECT_EQ(track->GetImageChainName(), "Body");
        EXPECT_EQ(track->GetFrame(), c.frame);
        EXPECT_NEAR(track->GetFraction(), c.fraction, 1e-4f);
        EXPECT_EQ(track->GetFrameImage(), c.frame);
        // All frames show the identity: nothing to blend, also at the last frame.
        EXPECT_FALSE(track->IsInterpolating());
        // There is a next matrix only between two frames: the first case has no frame after 9, the
        // second has fraction 0, and only the third, with frame 2 still to come, returns true.
        Matrix4 next;
        EXPECT_EQ(track->GetNextFrameMatrix(next), c.fraction > 0.0f && c.frame + 1 < c.frames);
    }
}

TEST_F(KeyframeTrackTest, DiagonalColourMatricesAreBlendedBetweenFrames)
{
    GraphBuilder graph;
    // Matrix 1: diag(0.5, 0.5, 0.5, 1); matrix 2: the identity with 0.001 off the diagonal.
    graph.animations.matrices = {{0x0421, {0.5f, 0.5f, 0.5f}}, {0x0010, {0.001f}}};
    // Frame 0 is left without a matrix of its own and therefore counts as the identity, the
    // starting point of the first blend.
    Testing::PC3AnimationRecord tint{"tint", "Body", 0.25f, 2, std::vector<Testing::PC3AnimationFrame>(3)};
    tint.frames[1].matrix = 1;
    tint.frames[2].matrix = 2;
    graph.animations.animations.push_back(tint);
    graph.Link("animate", "animate", {"tint"});
    Play(graph, "animate");

    // Half way from frame 0 to frame 1.
    player->Advance(0.125f);
    track->Update();
    ASSERT_EQ(track->GetFrame(), 0u);
    EXPECT_TRUE(track->IsInterpolating());
    Matrix4 blended;
    track->Evaluate(blended);
    // Each colour entry goes from 1 to 0.5, so half way it is 1 + 0.5 * (0.5 - 1) = 0.75. The last
    // entry is 1 in both frames and stays 1.
    const Matrix4 expected = Diagonal(0.75f, 0.75f, 0.75f, 1.0f);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_NEAR(blended[k], expected[k], 1e-5f) << k;
    ASSERT_FALSE(track->operations.empty());
    EXPECT_NEAR(track->operations.back()[0], 0.75f, 1e-5f);

    // Half way from frame 1 to frame 2: the off-diagonal entry stops the blend.
    player->Advance(0.25f);
    track->Update();
    ASSERT_EQ(track->GetFrame(), 1u);
    EXPECT_FALSE(track->IsInterpolating());
    // The total is now 0.375 s, or 1.5 frames. Without a blend Evaluate gives the matrix of frame
    // 1 unchanged, which is why the comparison can be exact.
    track->Evaluate(blended);
    EXPECT_EQ(blended.m, Diagonal(0.5f, 0.5f, 0.5f, 1.0f).m);
    // Two equal diagonal matrices are refused too, since a blend between them would change
    // nothing.
    EXPECT_FALSE(KeyframeTrack::CanInterpolate(Diagonal(1, 1, 1, 1), Diagonal(1, 1, 1, 1)));

    // The same frame without a blend asks for no new operation.
    const std::size_t asked = track->operations.size();
    // The total of 0.385 s is 1.54 frames, so the fraction moves but the frame and its matrix stay
    // the same.
    player->Advance(0.01f);
    track->Update();
    EXPECT_EQ(track->operations.size(), asked);
}

TEST_F(KeyframeTrackTest, FrameEventsFireForEveryFramePassedAndAcrossTheLoop)
{
    GraphBuilder graph;
    graph.animations.animations.push_back(EventAnimation("walk", 8, 0.0625f));
    // Two records share the text "e3", so one event has to reach both of them and not stop at the
    // first match.
    graph.animations.records = {{"e3", "a", "b", 0}, {"e6", "c", "d", 0}, {"e3", "e", "f", 1}};
    graph.Link("animate", "animate", {"walk"});
    Play(graph, "animate");
    track->Update();
    // No time has passed yet: showing frame 0 for the first time is enough to fire its event.
    EXPECT_EQ(track->events, (std::vector<std::string>{"e0"})) << "the first frame shown";

    struct Step
    {
        float elapsed;
        std::uint32_t frame;
        std::vector<std::string> events;
    };
    // The totals in frames are 2.5, 5.5, 5.5 and 9.5. The last one wraps at 8 frames to 1.5, so
    // the events run over the end of the loop as e6, e7, e0, e1. A step of no time stays on frame
    // 5 and must not fire e5 again.
    const Step steps[] = {{0.15625f, 2, {"e1", "e2"}},
                          {0.1875f, 5, {"e3", "e4", "e5"}},
                          {0.0f, 5, {}},
                          {0.25f, 1, {"e6", "e7", "e0", "e1"}}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frame);
        // Only the events are cleared for each step; entries keeps growing, so the check after the
        // loop covers the order over all the steps.
        track->events.clear();
        player->Advance(step.elapsed);
        track->Update();
        EXPECT_EQ(track->GetFrame(), step.frame);
        EXPECT_EQ(track->events, step.events);
    }
    // "e3" names records 0 and 2 of the transition table, "e6" record 1.
    EXPECT_EQ(track->entries, (std::vector<std::size_t>{0, 2, 1}));
    // The qualified call skips the recording override. A text that no record names gives 3, the
    // number of records in the table.
    EXPECT_EQ(track->KeyframeTrack::OnFrameEvent("none"), 3u);
}

TEST_F(KeyframeTrackTest, LeavingTheDelayFiresFromTheFirstFrame)
{
    GraphBuilder graph;
    graph.animations.animations.push_back(EventAnimation("walk", 8, 0.0625f));
    graph.Link("animate", "animate", {"walk"});
    Play(graph, "animate");
    track->Update();
    // A negative step takes the player from time 0 to before the start, which the track reports as
    // a delay.
    player->Advance(-0.1f);
    track->Update();
    EXPECT_TRUE(track->IsDelayed());
    track->events.clear();
    // 0.1 s of delay, then three frames.
    player->Advance(0.3f);
    // After the delay 0.2 s remain, and 0.2 / 0.0625 = 3.2 gives frame 3. Event e0 fires again
    // although the track had shown frame 0 before the delay.
    track->Update();
    EXPECT_FALSE(track->IsDelayed());
    EXPECT_EQ(track->GetFrame(), 3u);
    EXPECT_EQ(track->events, (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
}

TEST_F(KeyframeTrackTest, AnAnimationWithoutFramesShowsNoFrame)
{
    // The player ends in "idle" holding the frameless animation it passed on the way.
    Play(GraphBuilder().Animation("empty", 0, 0.1f).Link("create", "idle", {"empty"}), "create");
    // These three conditions make sure that the track really meets an animation with no frames;
    // with no animation at all the checks below could pass for another reason.
    ASSERT_TRUE(player->IsFinished());
    ASSERT_NE(player->GetCurrentAnimation(), nullptr);
    ASSERT_EQ(player->GetCurrentAnimation()->GetFrameCount(), 0u);
    EXPECT_NO_THROW(track->Update());
    EXPECT_EQ(track->GetAnimation(), player->GetCurrentAnimation());
    EXPECT_EQ(track->GetFrame(), 0u);
    EXPECT_EQ(track->GetFrameImage(), 0u);
    EXPECT_EQ(track->GetFrameValue(), 0);
    EXPECT_EQ(track->GetFrameMatrix().m, Matrix4::Identity().m);
    // Both start at 1 so that the zeros below prove that GetFrameOffset writes its outputs even
    // when there is no frame.
    float x = 1.0f, y = 1.0f;
    track->GetFrameOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    Matrix4 matrix;
    track->Evaluate(matrix);
    EXPECT_EQ(matrix.m, Matrix4::Identity().m);
    EXPECT_TRUE(track->events.empty());
}

TEST_F(KeyframeTrackTest, OffsetsAreBlendedTowardsTheNextFrame)
{
    GraphBuilder graph;
    Testing::PC3AnimationRecord move{"move", "Body", 0.25f, 4, std::vector<Testing::PC3AnimationFrame>(2)};
    move.frames[0].offsetX = 2;
    move.frames[0].offsetY = -4;
    move.frames[1].offsetX = 6;
    move.frames[1].offsetY = 4;
    graph.animations.animations.push_back(move);
    graph.Link("animate", "animate", {"move"});
    Play(graph, "animate");
    player->Advance(0.0625f);
    track->Update();
    float x = 0.0f, y = 0.0f;
    track->GetFrameOffset(x, y);
    // A quarter of frame 0 has passed, so x = 2 + 0.25 * (6 - 2) = 3 and y = -4 + 0.25 * (4 + 4) =
    // -2.
    EXPECT_NEAR(x, 3.0f, 1e-5f);
    EXPECT_NEAR(y, -2.0f, 1e-5f);
    // At the last frame the offset is its own.
    player->Advance(0.3125f);
    track->Update();
    // The total is 0.375 s, or 1.5 frames. The fraction is 0.5 again, but frame 1 is the last of
    // two and has nothing to blend towards.
    ASSERT_EQ(track->GetFrame(), 1u);
    track->GetFrameOffset(x, y);
    EXPECT_NEAR(x, 6.0f, 1e-5f);
    EXPECT_NEAR(y, 4.0f, 1e-5f);
}

TEST_F(KeyframeTrackTest, NothingIsShownWithoutAPlayerOrAManager)
{
    auto* idle = GC::New<RecordingTrack>();
    // Even a forced update has to do nothing when no player is set.
    EXPECT_NO_THROW(idle->Update(true));
    EXPECT_EQ(idle->GetFacingAngle(), 0.0f);
    EXPECT_EQ(idle->OnFrameEvent("e0"), 0u);
    EXPECT_EQ(idle->GetFrameMatrix().m, Matrix4::Identity().m);

    Play(GraphBuilder().Animation("spin", 4, 0.25f).Link("animate", "animate", {"spin"}), "animate");
    // The manager is taken away only after Play, so the animation is there and Update fails on the
    // manager alone. The failed call must not leave a request behind as pending.
    player->SetArchiveManager(nullptr);
    Testing::ExpectThrowText<InvalidOperationException>([&] { track->Update(); }, "Archive manager not set.");
    EXPECT_FALSE(track->HasPendingRequest());
}

} // namespace
} // namespace Corvanth
