#pragma once
// Reports an operation that took at least its threshold on the console ("GC::Collect took 2
// seconds."). Created at the start of the operation on the thread that runs it.

#include "core/Stopwatch.h"

namespace Corvanth
{

class ProfileScope
{
public:
    static constexpr double kDefaultThreshold = 0.1;

    // The description (UTF-8) is not copied: it must outlive the scope (usually a literal).
    explicit ProfileScope(const char* description, double threshold = kDefaultThreshold,
                          const MonotonicClock& clock = MonotonicClock::System());

    // Measures from construction or from the previous report.
    void Report();

private:
    const char* m_description;
    double m_threshold;
    Stopwatch m_stopwatch;
};

} // namespace Corvanth
