// The easing curves and playbacks of layout animations: the curves' values, the playbacks' runs
// forward and back, and the names layouts choose them by.

#include "core/CollectTestSupport.h"
#include "gui/AnimationPlayback.h"
#include "gui/Tween.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class AnimationCurveTest : public Testing::CollectingTest
{
};

// The ends matter because an animation has to start and stop exactly on its two values, whichever
// curve it uses.
TEST_F(AnimationCurveTest, EachTweenMapsTheEndsToThemselvesAndEasesTheMiddle)
{
    struct Case
    {
        const char* name;
        float middle;
    };
    // The middles follow from the powers: 0.5 squared is 0.25 and cubed 0.125, and the "Out"
    // curves mirror them as 1 - 0.25 = 0.75 and 1 - 0.125 = 0.875. Linear and Sine both pass
    // through 0.5, so this value does not tell those two apart.
    const Case cases[] = {{"Linear", 0.5f},       {"Sine", 0.5f},          {"EaseInQuad", 0.25f},
                          {"EaseOutQuad", 0.75f}, {"EaseInCubic", 0.125f}, {"EaseOutCubic", 0.875f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Tween* tween = Tween::Create(c.name);
        EXPECT_FLOAT_EQ(tween->Evaluate(0.5f), c.middle);
        EXPECT_FLOAT_EQ(tween->Evaluate(0.0f), 0.0f);
        EXPECT_FLOAT_EQ(tween->Evaluate(1.0f), 1.0f);
    }
    // Nothing clamps the input.
    EXPECT_FLOAT_EQ(Tween::Create("EaseInQuad")->Evaluate(2.0f), 4.0f);
}

TEST_F(AnimationCurveTest, NamesAreExactAndUnknownOnesFail)
{
    // The first differs from a valid name only in case, and the empty name gets no default curve.
    for (const char* name : {"linear", "EaseInOutQuad", ""})
    {
        SCOPED_TRACE(name);
        ExpectThrowText<std::invalid_argument>(
            [&] { Tween::Create(name); },
            "name: Unknown tween type (Linear, Ease(In|Out)(Quad|Cubic), Sine).");
    }
    for (const char* name : {"normal", "Once", ""})
    {
        SCOPED_TRACE(name);
        ExpectThrowText<std::invalid_argument>(
            [&] { AnimationPlayback::Create(name); },
            "name: Unknown playback type (Normal, Alert, Pulse, PulseOnce).");
    }
}

// One call to Advance: the direction and amount passed in, then the progress and finished flag
// expected back.
struct Step
{
    bool forward;
    float delta;
    float progress;
    bool finished;
};

// Runs the steps on one playback, whose position carries over, so each expected progress depends
// on all the steps before it.
void Play(AnimationPlayback* playback, const std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Cleared for every step, so a true left by an earlier step cannot pass for this one's
        // result.
        bool finished = false;
        EXPECT_FLOAT_EQ(playback->Advance(steps[i].forward, steps[i].delta, finished), steps[i].progress);
        EXPECT_EQ(finished, steps[i].finished);
    }
}

TEST_F(AnimationCurveTest, NormalRunsOnceToEitherEnd)
{
    // Forward it ends at 1 and stays there, finished every time.
    Play(AnimationPlayback::Create("Normal"), {{true, 0.4f, 0.4f, false},
                                               {true, 0.4f, 0.8f, false},
                                               {true, 0.4f, 1.0f, true},
                                               {true, 0.4f, 1.0f, true}});
    // Back from 0.3 by more than that ends at 0.
    Play(AnimationPlayback::Create("Normal"), {{true, 0.3f, 0.3f, false}, {false, 0.5f, 0.0f, true}});
}

TEST_F(AnimationCurveTest, AlertRepeatsForwardAndDropsToZeroBackward)
{
    // 2.5 wraps to 0.5 without finishing, and 0.25 more gives 0.75. Backward, even a step of 0.01
    // drops straight to 0 and finishes.
    Play(AnimationPlayback::Create("Alert"),
         {{true, 2.5f, 0.5f, false}, {true, 0.25f, 0.75f, false}, {false, 0.01f, 0.0f, true}});
}

TEST_F(AnimationCurveTest, PulseRisesAndFallsAndPulseOnceEndsAfterOne)
{
    std::vector<Step> pulse;
    // Eight steps of 0.25 cover positions 0.25 to 2: up to 1 the output is the position, beyond it
    // 2 minus the position, so 1.25 gives 0.75.
    const float outputs[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (float output : outputs)
        pulse.push_back({true, 0.25f, output, false});
    Play(AnimationPlayback::Create("Pulse"), pulse);
    pulse.push_back({true, 0.25f, 0.25f, false}); // and again
    // A new playback replays all nine steps; the ninth shows that the pulse starts over after
    // reaching 0.
    Play(AnimationPlayback::Create("Pulse"), pulse);

    // Takes the first eight steps without the repeat. The outputs are the same as for Pulse; only
    // the last step differs, as it finishes.
    std::vector<Step> once(pulse.begin(), pulse.begin() + 8);
    once.back().finished = true;
    Play(AnimationPlayback::Create("PulseOnce"), once);
}

// Going backward does not simply subtract: the position moves to the nearer zero output in the
// direction the pulse is already heading, so the output never rises on the way out.
TEST_F(AnimationCurveTest, PulsePlayedBackFallsTheWayItIsGoing)
{
    // In the falling half (position 1.5) it runs on to 2 and ends at 0.
    Play(AnimationPlayback::Create("Pulse"),
         {{true, 1.5f, 0.5f, false}, {false, 0.25f, 0.25f, false}, {false, 0.25f, 0.0f, true}});
    // In the rising half it turns back.
    Play(AnimationPlayback::Create("PulseOnce"),
         {{true, 0.5f, 0.5f, false}, {false, 0.25f, 0.25f, false}, {false, 0.5f, 0.0f, true}});
}

TEST_F(AnimationCurveTest, ResetRewindsAndAHugeStepStillEndsTheFrame)
{
    AnimationPlayback* pulse = AnimationPlayback::Create("Pulse");
    bool finished = false;
    pulse->Advance(true, 0.75f, finished);
    // Without the rewind the next step would land on 0.75 + 0.25 = 1 instead of 0.25.
    pulse->Reset();
    Play(pulse, {{true, 0.25f, 0.25f, false}});

    // Far beyond what repeated subtraction could wrap in a frame.
    AnimationPlayback* alert = AnimationPlayback::Create("Alert");
    // Only the lower bound is checked, since a float of this size has no fractional part left to
    // predict a progress from. What counts is that the call returns at all.
    EXPECT_GE(alert->Advance(true, 1e30f, finished), 0.0f);
    EXPECT_GE(pulse->Advance(true, 1e30f, finished), 0.0f);
    // A repeating playback that runs forward does not finish, however large the step.
    EXPECT_FALSE(finished);
}

} // namespace
} // namespace Corvanth
