#include "platform/math/RectI.h"

#include "platform/math/RectF.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

TEST(RectITest, UnionJoinsEachAxisAndIgnoresZeroExtent)
{
    struct Case
    {
        RectI a, b, expected;
    };
    const Case cases[] = {
        {{0, 10, 0, 10}, {5, 20, -5, 5}, {0, 20, -5, 10}},
        // b has no width: a's horizontal range stays, the vertical ones join.
        {{0, 10, 0, 10}, {50, 50, -5, 20}, {0, 10, -5, 20}},
        // a has no height: b's vertical range is taken.
        {{0, 10, 3, 3}, {2, 4, 100, 120}, {0, 10, 100, 120}},
        {{0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        RectI result = RectI::Union(c.a, c.b);
        EXPECT_EQ(result, c.expected)
            << result.left << " " << result.right << " " << result.top << " " << result.bottom;
    }
}

TEST(RectITest, EmptyWhenEitherExtentIsZero)
{
    EXPECT_TRUE((RectI{3, 3, 0, 5}).IsEmpty());
    EXPECT_TRUE((RectI{0, 5, 2, 2}).IsEmpty());
    EXPECT_FALSE((RectI{0, 5, 0, 5}).IsEmpty());
    EXPECT_TRUE((RectF{1.5f, 1.5f, 0, 1}).IsEmpty());
    EXPECT_EQ(RectF::FromRectI(RectI{-1, 2, 3, 4}), (RectF{-1.0f, 2.0f, 3.0f, 4.0f}));
}

} // namespace
} // namespace Corvanth::Testing
