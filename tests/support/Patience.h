#pragma once
// How long a test waits for something bound to happen soon: a reply on loopback, a worker's
// result, a child program's output. A loaded machine running the sanitizer build can take
// seconds for what takes milliseconds on a quiet one, so the limit is generous; every wait ends
// as soon as its condition holds, so a passing test never pays for it.

#include <chrono>
#include <functional>
#include <thread>

namespace Corvanth::Testing
{

inline constexpr std::chrono::seconds kPatience{60};
// The same for calls that take a time-out in milliseconds (poll and its wrappers).
inline constexpr int kPatienceMilliseconds = static_cast<int>(std::chrono::milliseconds(kPatience).count());

// Runs a step and then checks the condition, a millisecond apart, until the condition holds
// (true) or the limit has passed (false).
inline bool PollUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      std::chrono::milliseconds limit = kPatience)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Corvanth::Testing
