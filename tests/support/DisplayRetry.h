#pragma once
// Opening the X display in a display test. An X server that is still coming up, or one that
// refuses a connection for a moment, makes SDL's video start fail with "x11 not available" (or
// "No available video device" when no driver is named). Such a start is tried again a few times
// with a short back-off, each retry said on standard error, so that a display slow to answer is
// not a test failure; any other failure, and the last attempt's, reaches the caller.

#include <chrono>
#include <functional>
#include <string_view>

namespace Corvanth::Testing
{

// Attempts in all, the first included; the waits between them double from the first delay
// (100, 200, 400 and 800 ms by default: 1.5 s before the last attempt).
constexpr int kDisplayAttempts = 5;
constexpr std::chrono::milliseconds kFirstDisplayRetryDelay{100};

// True for the error texts SDL gives when it could not open the X display.
bool IsNoDisplayError(std::string_view message);

// Runs start (SDL_Init for video, SdlDriver::Initialize, anything that opens the display and
// throws a std::exception when it cannot) until it returns. A throw whose text IsNoDisplayError
// is tried again after the back-off, up to kDisplayAttempts in all; what names the start in the
// retry lines on standard error.
void RetryWhileNoDisplay(std::string_view what, const std::function<void()>& start,
                         std::chrono::milliseconds firstDelay = kFirstDisplayRetryDelay);

} // namespace Corvanth::Testing
