// The smoothed bar fractions of the status bars and the single-element lookups of the windows.

#include "client/forms/BarFractions.h"
#include "client/forms/WindowUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Corvanth
{
namespace
{

// The result -1 marks an unknown fraction: a negative value or a maximum that is not above zero.
// Otherwise the quotient is capped at 1, so 150 of 100 gives 1.0 and not 1.5.
TEST(BarFractionsTest, FractionClampsAndRefusesUnknownValues)
{
    struct Case
    {
        double value;
        double maximum;
        float fraction;
    };
    const Case cases[] = {{50, 100, 0.5f}, {150, 100, 1.0f}, {0, 100, 0.0f}, {-1, 100, -1.0f},
                          {10, 0, -1.0f},  {10, -5, -1.0f},  {1, 3, 1.0f / 3.0f}};
    for (const Case& test : cases)
        EXPECT_FLOAT_EQ(BarFractions::Fraction(test.value, test.maximum), test.fraction)
            << test.value << " / " << test.maximum;
}

TEST(BarFractionsTest, SmoothsHalfWayInOneFifthOfASecondFromAKnownValue)
{
    BarFractions bars;
    EXPECT_FALSE(bars.HasPrimary());
    EXPECT_FALSE(bars.HasSecondary());
    // The first known value is taken as is.
    UpdateBarFractions(bars, 100, 80, 0.2f, 50);
    EXPECT_FLOAT_EQ(bars.GetPrimary(), 0.5f);
    EXPECT_FLOAT_EQ(bars.GetSecondary(), 0.8f);
    // The primary moves half of the remaining distance in 0.2 seconds: 0.5 + (1.0 - 0.5) / 2 =
    // 0.75. The secondary is already at its target of 0.8 and stays there.
    UpdateBarFractions(bars, 100, 80, 0.2f, 100);
    EXPECT_FLOAT_EQ(bars.GetPrimary(), 0.75f);
    EXPECT_FLOAT_EQ(bars.GetSecondary(), 0.8f);
    // A bar without a secondary value drops it at once.
    UpdateBarFractions(bars, 100, -1, 0.2f, 100);
    EXPECT_FALSE(bars.HasSecondary());
    EXPECT_FLOAT_EQ(bars.SecondaryOr(0.25f), 0.25f);
}

TEST(BarFractionsTest, MaximumZeroClearsBothAtOnce)
{
    BarFractions bars;
    UpdateBarFractions(bars, 100, 100, 0.01f, 100);
    // Only 0.01 seconds pass, too little for smoothing to get far, so reaching -1 here shows that
    // an unknown maximum bypasses the smoothing.
    UpdateBarFractions(bars, 0, 100, 0.01f, 100);
    EXPECT_FLOAT_EQ(bars.GetPrimary(), -1.0f);
    EXPECT_FLOAT_EQ(bars.GetSecondary(), -1.0f);
    EXPECT_FLOAT_EQ(bars.PrimaryOr(0.0f), 0.0f);
}

TEST(BarFractionsTest, SingleElementOnlyForExactlyOne)
{
    int first = 1;
    int second = 2;
    EXPECT_EQ(SingleElementOrNull(std::vector<int*>{}), nullptr);
    EXPECT_EQ(SingleElementOrNull(std::vector<int*>{&first}), &first);
    EXPECT_EQ(SingleElementOrNull(std::vector<int*>{&first, &second}), nullptr);
    // For integers the "none" result is 0, so a list holding the single value 0 looks the same to
    // the caller as an empty one.
    EXPECT_EQ(SingleElementOrNull(std::vector<std::int32_t>{7}), 7);
    EXPECT_EQ(SingleElementOrNull(std::vector<std::int32_t>{7, 8}), 0);
    EXPECT_TRUE(ListContains(std::vector<int*>{&first, &second}, &second));
    EXPECT_FALSE(ListContains(std::vector<int*>{&first}, &second));
    // Searching for null is an error and throws; it is not answered with false.
    EXPECT_THROW(ListContains(std::vector<int*>{&first}, static_cast<int*>(nullptr)), std::exception);
}

} // namespace
} // namespace Corvanth
