/*
 * Checks that the generator repeats a known sequence for a given seed and covers its full 15-bit
 * range.
 */
#include "core/system/Random15.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

TEST(Random15Test, SeededWithOneGivesTheClassicSequence)
{
    // Seeding first makes the result independent of earlier draws.
    Random15::Seed(1);
    const std::vector<std::int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    std::vector<std::int32_t> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i)
        drawn.push_back(Random15::Next());
    EXPECT_EQ(drawn, expected);
}

TEST(Random15Test, StaysWithinFifteenBitsAndReachesBothEnds)
{
    Random15::Seed(12345);
    bool sawZero = false;
    bool sawMax = false;
    // Two million draws over 32768 values average about 61 hits each, so missing either end would
    // be a real defect.
    for (int i = 0; i < 2'000'000; ++i)
    {
        const std::int32_t value = Random15::Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, Random15::kMax);
        sawZero = sawZero || value == 0;
        sawMax = sawMax || value == Random15::kMax;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawMax);
}

} // namespace
} // namespace Corvanth
