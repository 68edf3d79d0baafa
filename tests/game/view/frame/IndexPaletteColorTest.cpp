// The speakers' palette: |n| mod 11, for every int.

#include "game/view/frame/IndexPaletteColor.h"

#include <climits>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

TEST(IndexPaletteColorTest, EveryNumberPicksItsMagnitudeModEleven)
{
    const ColorF red{1.0f, 0.0f, 0.0f, 1.0f};
    const ColorF green{0.0f, 1.0f, 0.0f, 1.0f};
    const ColorF first{0.75f, 0.75f, 1.0f, 1.0f};
    // The sign is dropped before the remainder is taken, so -12 and 12 both give 1. INT_MIN is the
    // hard case: its magnitude does not fit a 32-bit int, so negating it in that type would
    // overflow. INT_MIN + 1 has the magnitude of INT_MAX.
    const std::pair<std::int32_t, ColorF> cases[] = {
        {0, first},
        {1, red},
        {12, red},
        {-12, red},
        {-1, red},
        {6, {1.0f, 0.627f, 0.0f, 1.0f}},
        {10, {0.75f, 0.5f, 1.0f, 1.0f}},
        {11, first},
        {INT_MAX, red},   // 2147483647 = 11 * 195225786 + 1
        {INT_MIN, green}, // |INT_MIN| = 2147483648 = 11 * 195225786 + 2
        {INT_MIN + 1, red},
    };
    for (const auto& [number, colour] : cases)
        EXPECT_EQ(IndexPaletteColor(number), colour) << number;
}

} // namespace
} // namespace Corvanth
