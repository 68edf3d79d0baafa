#pragma once
// A smoke run of the benchmarks (scripts/bench-smoke.sh sets VELMOR_BENCH_SMOKE=1) only checks
// that they run. Google Benchmark's iteration control shortens the measuring, not the fixtures
// made before it: the programs that build files of hundreds of mebibytes build small ones in it.

#include <cstdlib>
#include <string_view>

namespace Corvanth
{

inline bool IsBenchSmokeRun()
{
    const char* value = std::getenv("VELMOR_BENCH_SMOKE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

} // namespace Corvanth
