/*
 * Holds vector, power-of-two, interpolation, text-parsing and quaternion functions to results
 * worked out by hand. Results that a float can hold exactly are compared for equality, while those
 * that pass through sine and cosine get a tolerance of 1e-6. The tests share no state and can run
 * in any order.
 */
#include "platform/math/VectorMath.h"

#include "core/Exceptions.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2f.h"
#include "platform/math/Vector3i.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

TEST(VectorMathTest, VectorOperations)
{
    EXPECT_EQ(Vector2f::Subtract(Vector2f{5, 1}, Vector2f{2, 3}), (Vector2f{3, -2}));
    EXPECT_EQ(Subtract(Vector3f{5, 1, 0}, Vector3f{2, 3, -1}), (Vector3f{3, -2, 1}));
    EXPECT_EQ(Negate(Vector3f{1, -2, 0}), (Vector3f{-1, 2, -0.0f}));
    EXPECT_EQ(Length(Vector3f{3, 4, 12}), 13.0f);
    EXPECT_EQ(Scale(Vector3f{1, 2, 3}, 2), (Vector3f{2, 4, 6}));
    EXPECT_EQ(Divide(Vector3f{1, 2, 3}, 2), (Vector3f{0.5f, 1, 1.5f}));
    EXPECT_EQ(Cross(Vector3f{1, 0, 0}, Vector3f{0, 1, 0}), (Vector3f{0, 0, 1}));
    EXPECT_EQ(Cross(Vector3f{0, 1, 0}, Vector3f{1, 0, 0}), (Vector3f{0, 0, -1}));
    // Worked out: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6, 1 * 5 - 2 * 4 = -3.
    EXPECT_EQ(Cross(Vector3f{1, 2, 3}, Vector3f{4, 5, 6}), (Vector3f{-3, 6, -3}));
    // Formed in double: (1 + 2^-12)^2 - (1 + 2^-11) keeps its 2^-24 instead of cancelling to 0.
    const float x = 1.0f + std::ldexp(1.0f, -12);
    EXPECT_EQ(Cross(Vector3f{0, x, 1.0f + std::ldexp(1.0f, -11)}, Vector3f{0, 1, x}).x,
              std::ldexp(1.0f, -24));
    EXPECT_EQ(Vector3i(7), (Vector3i{7, 7, 7}));
}

TEST(VectorMathTest, PowersOfTwo)
{
    struct Case
    {
        std::uint32_t n;
        int log2;
        std::uint32_t next;
    };
    // IntLog2 rounds down and gives -1 for 0, which has no logarithm. NextPowerOfTwo rounds up and
    // leaves a power of two as it is: 64 stays 64, 65 becomes 128, and 0 gives 1.
    const Case cases[] = {
        {0, -1, 1},   {1, 0, 1},       {2, 1, 2},
        {3, 1, 4},    {5, 2, 8},       {64, 6, 64},
        {65, 6, 128}, {1023, 9, 1024}, {0x80000000u, 31, 0x80000000u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntLog2(c.n), c.log2) << c.n;
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next) << c.n;
    }
    EXPECT_EQ(IntLog2(0xFFFFFFFFu), 31);
    // No 32-bit power of two lies above 2^31.
    try
    {
        NextPowerOfTwo(0x80000001u);
        FAIL() << "no exception";
    }
    catch (const ArgumentOutOfRangeException& exception)
    {
        EXPECT_STREQ(exception.what(), "n: Value out of range.");
    }
}

TEST(VectorMathTest, Interpolation)
{
    EXPECT_EQ(Lerp(10, 20, 0.25f), 12.5f);
    EXPECT_EQ(Lerp(10, 20, 0), 10.0f);
    // The ratio is the second weight's share of the sum, 3 / (1 + 3) = 0.75. LerpWeighted uses it
    // as the position between the ends: 10 + 10 * 0.75 = 17.5.
    EXPECT_EQ(WeightRatio(1, 3), 0.75f);
    EXPECT_EQ(LerpWeighted(10, 20, 1, 3), 17.5f);
    // b - a is formed in double: in float, 3e38 - (-3e38) overflows to infinity.
    EXPECT_EQ(Lerp(-3e38f, 3e38f, 0.5f), 0.0f);
    // With both weights 0 the share is 0 / 0, so callers get a NaN and no exception.
    EXPECT_TRUE(std::isnan(WeightRatio(0, 0)));
}

TEST(VectorMathTest, ParseFloatTripleReadsUpToThreeNumbers)
{
    struct Case
    {
        const char* text;
        Vector3f expected;
    };
    // Commas and semicolons both separate, missing numbers become 0 and a fourth one is ignored.
    // In the last case the "x" after 0.5 is skipped, and the blank field still takes the second
    // place as 0, so -2 lands in z.
    const Case cases[] = {
        {"1;2,3", {1, 2, 3}},          {"1,2", {1, 2, 0}}, {"", {0, 0, 0}}, {"1,2,3,4", {1, 2, 3}},
        {" 0.5x; ,-2", {0.5f, 0, -2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFloatTriple(c.text), c.expected) << c.text;
}

TEST(QuaternionTest, RotationsAndProducts)
{
    EXPECT_EQ(FormatMatrix4(Quaternion::ToMatrix(Quaternion{1, 0, 0, 0})),
              FormatMatrix4(Matrix4::Identity()));

    const float pi = 3.1415927f;
    Matrix4 quarter = Quaternion::ToMatrix(Quaternion::FromAngleZ(pi / 2));
    // Read column by column, the first column is the image of the x axis. A positive quarter turn
    // takes it to y, so element 1 is +1 and element 4 is -1. A transposed matrix would swap these
    // signs.
    EXPECT_NEAR(quarter[1], 1.0f, 1e-6f);
    EXPECT_NEAR(quarter[4], -1.0f, 1e-6f);
    EXPECT_NEAR(quarter[0], 0.0f, 1e-6f);
    EXPECT_EQ(quarter[10], 1.0f);

    Quaternion sum = Quaternion::Multiply(Quaternion::FromAngleZ(0.25f), Quaternion::FromAngleZ(0.5f));
    Quaternion direct = Quaternion::FromAngleZ(0.75f);
    EXPECT_NEAR(sum.w, direct.w, 1e-6f);
    EXPECT_NEAR(sum.z, direct.z, 1e-6f);

    // Components are in the order w, x, y, z. This one has length 1 (four times 0.25), so its
    // inverse equals its conjugate, and halves multiply without rounding, which permits the exact
    // comparison.
    const Quaternion q{0.5f, 0.5f, -0.5f, 0.5f};
    EXPECT_EQ(Quaternion::Conjugate(q), (Quaternion{0.5f, -0.5f, 0.5f, -0.5f}));
    EXPECT_EQ(Quaternion::Multiply(q, Quaternion::Inverse(q)), (Quaternion{1, 0, 0, 0}));
    // For other lengths the conjugate is divided by the squared length: 2 / 4 = 0.5.
    EXPECT_EQ(Quaternion::Inverse(Quaternion{2, 0, 0, 0}), (Quaternion{0.5f, -0.0f, -0.0f, -0.0f}));
    // i·j = k, j·i = -k.
    EXPECT_EQ(Quaternion::Multiply(Quaternion{0, 1, 0, 0}, Quaternion{0, 0, 1, 0}), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(Quaternion::Multiply(Quaternion{0, 0, 1, 0}, Quaternion{0, 1, 0, 0}),
              (Quaternion{0, 0, 0, -1}));
}

TEST(QuaternionTest, MapViewOrientationTurnsAboutZThenY)
{
    // A quaternion holds half angles, so these stand for 45 degrees about z and -30 degrees about
    // y.
    const double c1 = std::cos(3.1415927 / 8), s1 = std::sin(3.1415927 / 8);
    const double c2 = std::cos(-3.1415927 / 12), s2 = std::sin(-3.1415927 / 12);
    const Quaternion& q = Quaternion::MapViewOrientation();
    EXPECT_NEAR(q.w, c1 * c2, 1e-6);
    // The sign of x shows the order of the product. Z times y contains k·j = -i and gives -s1 *
    // s2, while the reverse order would give +s1 * s2.
    EXPECT_NEAR(q.x, -s1 * s2, 1e-6);
    EXPECT_NEAR(q.y, c1 * s2, 1e-6);
    EXPECT_NEAR(q.z, s1 * c2, 1e-6);
    EXPECT_EQ(&q, &Quaternion::MapViewOrientation());
}

} // namespace
} // namespace Corvanth::Testing
