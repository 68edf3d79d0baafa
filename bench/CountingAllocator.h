#pragma once
// Benchmarks that report heap allocations link CountingAllocator.cpp, which replaces the global
// allocation functions of the whole program with counting ones.

#include <cstdint>

namespace Corvanth::Bench
{

// Calls of operator new so far.
std::uint64_t AllocationCount();

} // namespace Corvanth::Bench
