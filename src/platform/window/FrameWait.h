#pragma once
// The frame-rate limit of the window's present step: how long a frame lasted and how long to
// sleep so that presents are at least the frame delay apart, with longer waits while the window
// is hidden (0.25 s) or has neither input nor mouse focus (0.1 s), so that an inactive client
// uses little processor time. Plain computation; any thread.

#include <cstdint>

namespace Corvanth
{

struct FrameWait
{
    // Seconds from the previous present's tick to this one's, the previous sleep included.
    double elapsedSeconds = 0.0;
    // The whole milliseconds to sleep now (truncated); 0 when the frame already took long enough.
    std::uint32_t sleepMilliseconds = 0;
};

// lastPresentTick and tick are the window timer's ticks at the previous and at this present;
// swapped says whether this frame was shown.
FrameWait ComputeFrameWait(std::uint64_t lastPresentTick, std::uint64_t tick, float frameDelay, bool swapped,
                           bool hasFocus);

} // namespace Corvanth
