#pragma once
// The process-wide 15-bit pseudo-random generator (values 0 to 32767, seeded with 1), for the
// draws whose odds were written against that range. Any thread.

#include <cstdint>

namespace Corvanth
{

class Random15
{
public:
    static constexpr std::int32_t kMax = 32767;

    Random15() = delete;

    // The next value, 0 to kMax.
    static std::int32_t Next();
    static void Seed(std::uint32_t seed);
};

} // namespace Corvanth
