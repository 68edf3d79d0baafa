// The integer triple's text and the particle code's randomly scaled vector.

#include "game/view/input/FormatIntTriple.h"
#include "world/particles/ParticleRandom.h"
#include "world/particles/VectorSource.h"

#include "core/GC.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

// Checks two small helpers by exact comparison: the joining of three integers into text, up to
// both 32-bit limits, and a random vector whose numbers are predicted by a second copy of the
// generator.
TEST(CoordinateTextTest, FormatIntTripleJoinsWithCommaAndSpace)
{
    EXPECT_EQ(FormatIntTriple(12, -3, 0), "12, -3, 0");
    EXPECT_EQ(FormatIntTriple(0, 0, 0), "0, 0, 0");
    EXPECT_EQ(FormatIntTriple(INT32_MIN, INT32_MAX, -1), "-2147483648, 2147483647, -1");
}

// ResetAll has to come first so that the local state and the generator under test start together.
// One number u scales all three components; a draw per component would already give a different y
// in the first vector.
TEST(CoordinateTextTest, ScaledRandomVectorDrawsOneRand48NumberPerVector)
{
    ParticleRandom::ResetAll();
    // rand48 from its default state: state * 0x5DEECE66D + 11 mod 2^48, the top 31 bits.
    std::uint64_t state = 0x1330E;
    auto next = [&state]
    {
        // The 64-bit product may wrap, but the mask keeps just the low 48 bits, which wrapping
        // leaves exact.
        state = (state * 0x5DEECE66DULL + 11) & ((std::uint64_t{1} << 48) - 1);
        return static_cast<std::uint32_t>(state >> 17);
    };
    auto* scaled = GC::New<ScaledRandomVector>(2.0f, -4.0f, 8.0f);
    for (int draw = 0; draw < 3; ++draw)
    {
        const float u = static_cast<float>(next()) * 0x1p-31f;
        const Vector3f value = scaled->Get();
        EXPECT_EQ(value.x, 2.0f * u);
        EXPECT_EQ(value.y, -4.0f * u);
        EXPECT_EQ(value.z, 8.0f * u);
    }
    auto* zero = GC::New<ScaledRandomVector>(0.0f, 0.0f, 0.0f);
    for (int draw = 0; draw < 3; ++draw)
        EXPECT_EQ(zero->Get(), (Vector3f{0, 0, 0}));
}

} // namespace
} // namespace Corvanth
