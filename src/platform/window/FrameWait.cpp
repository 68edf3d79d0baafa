/*
 * Takes the larger of the requested delay and a floor set by the window's state, then returns what
 * the elapsed time has left of it.
 */
#include "FrameWait.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr float kHiddenWait = 0.25f;
constexpr float kUnfocusedWait = 0.1f;

} // namespace

FrameWait ComputeFrameWait(std::uint64_t lastPresentTick, std::uint64_t tick, float frameDelay, bool swapped,
                           bool hasFocus)
{
    FrameWait wait;
    wait.elapsedSeconds = static_cast<double>(tick - lastPresentTick) / 1000.0;
    float floor = !swapped ? kHiddenWait : (!hasFocus ? kUnfocusedWait : 0.0f);
    double delay = static_cast<double>(std::max(frameDelay, floor));
    // An unfocused frame of 40 ms with a short frameDelay sleeps 60 ms. The test keeps a negative
    // remainder from the unsigned cast.
    if (delay > wait.elapsedSeconds)
        wait.sleepMilliseconds = static_cast<std::uint32_t>((delay - wait.elapsedSeconds) * 1000.0);
    return wait;
}

} // namespace Corvanth
