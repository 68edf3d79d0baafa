#include "../../core/CollectTestSupport.h"
#include "world/particles/ParticleRandom.h"
#include "world/particles/VectorSource.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

// The rise of the legacy particle systems.
constexpr float kRise = 0.0416666679f;

class ScaledRandomVectorTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { ParticleRandom::ResetAll(); }
};

TEST_F(ScaledRandomVectorTest, FirstDrawScalesByTheSeedsFirstValueInSinglePrecision)
{
    auto* rise = GC::New<ScaledRandomVector>(0.0f, 0.0f, kRise);
    // From the state 0x1330E the first 31-bit value is 89,400,484. The factor is rounded to a
    // float before the product, which a product taken in double and rounded once misses by a bit.
    const std::uint32_t first = 89400484;
    const float factor = static_cast<float>(first * 0x1p-31);
    const Vector3f drawn = rise->Get();
    EXPECT_EQ(drawn.x, 0.0f);
    EXPECT_EQ(drawn.y, 0.0f);
    EXPECT_EQ(drawn.z, kRise * factor);
    EXPECT_EQ(drawn.z, 0.0017345976f);
}

TEST_F(ScaledRandomVectorTest, DrawsStayBelowTheVectorAndShareOneSequence)
{
    auto* rise = GC::New<ScaledRandomVector>(0.0f, 0.0f, kRise);
    auto* other = GC::New<ScaledRandomVector>(0.0f, 0.0f, kRise);
    std::vector<float> interleaved;
    for (int draw = 0; draw < 500; ++draw)
    {
        const float z = (draw % 2 == 0 ? rise : other)->Get().z;
        EXPECT_GE(z, 0.0f);
        EXPECT_LT(z, kRise);
        interleaved.push_back(z);
    }
    ParticleRandom::ResetAll();
    for (float z : interleaved)
        EXPECT_EQ(rise->Get().z, z);
}

TEST_F(ScaledRandomVectorTest, TheHighestDrawsStayBelowTheVector)
{
    // From this seed the first 31-bit value is 2,147,483,590, one of the 64 highest, whose
    // factor rounds to 1.0f in single precision.
    constexpr std::uint32_t kSeed = 34469077;
    ParticleRandom probe(kSeed);
    ASSERT_GE(probe.Next(), 2147483648u - 64u);

    auto* source = GC::New<ScaledRandomVector>(0.5f, -2.0f, kRise);
    ParticleRandom::Scales().Seed(kSeed);
    const Vector3f drawn = source->Get();
    EXPECT_LT(drawn.z, kRise);
    EXPECT_GT(drawn.z, 0.0f);
    EXPECT_LT(drawn.x, 0.5f);
    EXPECT_GT(drawn.y, -2.0f);
}

} // namespace
} // namespace Corvanth
