#pragma once
// What the client's window benchmarks share: the CPU time of the calling thread, so that the
// client's own work is measured apart from the other threads of the run.

#include <ctime>

namespace Corvanth
{

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace Corvanth
