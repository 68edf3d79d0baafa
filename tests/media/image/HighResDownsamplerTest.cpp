/*
 * Checks the gamma tables first and then the downsampler that shrinks a block of pixels by a power
 * of two in each direction. A caller fills the buffer from GetSourceBlock, then calls Downsample
 * with an optional alpha-correction table, a destination and its pitch in bytes. Colours are
 * averaged as linear light, which is why the table tests come first, while alpha is averaged as
 * plain numbers. Pixels are 32-bit words with red in the lowest byte.
 */
#include "media/image/HighResDownsampler.h"

#include "core/Exceptions.h"
#include "media/image/GammaTables.h"

#include <cmath>
#include <gtest/gtest.h>
#include <new>
#include <vector>

using namespace Corvanth;

namespace
{

constexpr std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// An alpha-correction table whose entries are recognisable: [a][c] = c ^ a.
std::vector<std::uint8_t> MarkerTable()
{
    // One row of 256 entries per alpha value, so the entry for alpha 128 and colour 10 is at 128 *
    // 256 + 10 and holds 138.
    std::vector<std::uint8_t> table(256 * 256);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
            table[a * 256 + c] = static_cast<std::uint8_t>(c ^ a);
    return table;
}

} // namespace

TEST(GammaTablesTest, TablesFollowThePowerLaw)
{
    const float* linear = GammaTables::GetLinearFromStandard();
    EXPECT_EQ(linear[0], 0.0f);
    EXPECT_EQ(linear[255], 1.0f);
    EXPECT_NEAR(linear[128], std::pow(128.0 / 255.0, 2.2), 1e-6);
    const std::uint8_t* standard = GammaTables::GetStandardFromLinear();
    EXPECT_EQ(standard[0], 0);
    EXPECT_EQ(standard[GammaTables::kLinearSteps], 255);
    // Half the light is 255 * 0.5^(1 / 2.2), about 186.
    EXPECT_EQ(standard[32768], 186);
    // A byte survives the round trip through linear light.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(GammaTables::ToStandard(GammaTables::ToLinear(static_cast<std::uint8_t>(i))), i, 1) << i;
    // Values outside 0 to 1 are clamped and must not index past the ends of the table.
    EXPECT_EQ(GammaTables::ToStandard(2.0f), 255);
    EXPECT_EQ(GammaTables::ToStandard(-1.0f), 0);
}

TEST(HighResDownsamplerTest, AveragesColourInLinearLightAndAlphaAsIs)
{
    HighResDownsampler downsampler(4, 2, 1);
    EXPECT_EQ(downsampler.GetOutputWidth(), 2u);
    EXPECT_EQ(downsampler.GetOutputHeight(), 1u);
    // Rows of four, so the left 2 x 2 square is entries 0, 1, 4 and 5 and the right one is 2, 3, 6
    // and 7. The right square's alpha is (0 + 0 + 200 + 100) / 4 = 75. Its colour is still 186,
    // because transparent black counts as fully as the green pixels: the colours are not weighted
    // by alpha.
    const std::uint32_t block[8] = {Rgba(255, 0, 0, 255), Rgba(0, 0, 0, 255),  Rgba(0, 0, 0, 0),
                                    Rgba(0, 0, 0, 0),     Rgba(0, 0, 0, 255),  Rgba(255, 0, 0, 255),
                                    Rgba(0, 255, 0, 200), Rgba(0, 255, 0, 100)};
    std::copy(std::begin(block), std::end(block), downsampler.GetSourceBlock());
    std::uint32_t out[2] = {};
    downsampler.Downsample(nullptr, reinterpret_cast<std::uint8_t*>(out), 8);
    // Two red and two black pixels give half the light: byte 186, not 128.
    EXPECT_EQ(out[0], Rgba(186, 0, 0, 255));
    EXPECT_EQ(out[1], Rgba(0, 186, 0, 75));
}

TEST(HighResDownsamplerTest, ShiftTwoAndGeneralShiftsAgree)
{
    // A 16 x 16 block of one grey reduces to that grey at every shift.
    for (std::uint32_t shift : {2u, 3u, 4u})
    {
        HighResDownsampler downsampler(16, 16, shift);
        std::fill(downsampler.GetSourceBlock(), downsampler.GetSourceBlock() + 256, Rgba(100, 150, 200, 255));
        const std::uint32_t side = 16 >> shift;
        // The extra last word is a guard: shifts 2, 3 and 4 write 16, 4 and 1 pixels, and the word
        // after them must keep its fill.
        std::vector<std::uint32_t> out(side * side + 1, 0xDEADBEEF);
        downsampler.Downsample(nullptr, reinterpret_cast<std::uint8_t*>(out.data()), side * 4);
        for (std::uint32_t i = 0; i < side * side; ++i)
        {
            const std::uint32_t pixel = out[i];
            // The trip to linear light and back may round a byte by one; alpha skips that trip and
            // has to match exactly.
            EXPECT_NEAR(pixel & 0xFF, 100, 1) << shift;
            EXPECT_NEAR((pixel >> 8) & 0xFF, 150, 1) << shift;
            EXPECT_NEAR((pixel >> 16) & 0xFF, 200, 1) << shift;
            EXPECT_EQ(pixel >> 24, 255u) << shift;
        }
        EXPECT_EQ(out[side * side], 0xDEADBEEF) << "wrote past the output at shift " << shift;
    }
}

TEST(HighResDownsamplerTest, ShiftZeroCopiesAndCorrectsOnlyTranslucentPixels)
{
    HighResDownsampler downsampler(3, 2, 0);
    const std::uint32_t block[6] = {Rgba(10, 20, 30, 128), Rgba(10, 20, 30, 255), 0u,
                                    Rgba(5, 6, 7, 0),      Rgba(1, 2, 3, 4),      Rgba(9, 9, 9, 9)};
    std::copy(std::begin(block), std::end(block), downsampler.GetSourceBlock());
    // Rows written at a pitch wider than the row.
    std::vector<std::uint32_t> out(8, 0xFFFFFFFF);
    // A row takes 12 bytes and the pitch is 16, so the fourth word of each row must keep its fill.
    downsampler.Downsample(nullptr, reinterpret_cast<std::uint8_t*>(out.data()), 16);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{block[0], block[1], block[2], 0xFFFFFFFF, block[3], block[4],
                                               block[5], 0xFFFFFFFF}));

    const std::vector<std::uint8_t> table = MarkerTable();
    // With the table, alpha 128 turns colour 10 into 138. The opaque pixel shows that the table is
    // skipped for it, since looking it up would give 10 ^ 255 = 245.
    downsampler.Downsample(table.data(), reinterpret_cast<std::uint8_t*>(out.data()), 16);
    EXPECT_EQ(out[0], Rgba(10 ^ 128, 20 ^ 128, 30 ^ 128, 128));
    EXPECT_EQ(out[1], block[1]);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[4], Rgba(5, 6, 7, 0));
    EXPECT_EQ(out[5], Rgba(1 ^ 4, 2 ^ 4, 3 ^ 4, 4));
    // The block itself is left as it was.
    EXPECT_EQ(downsampler.GetSourceBlock()[0], block[0]);
}

TEST(HighResDownsamplerTest, SizesAndShiftAreCheckedBeforeAllocating)
{
    EXPECT_THROW(HighResDownsampler(0xFFFFFFFFu, 0xFFFFFFFFu, 1), std::bad_alloc);
    // 2^31 pixels of 4 bytes are 2^33 bytes, a product that would wrap to 0 in 32 bits and pass
    // for a tiny block.
    EXPECT_THROW(HighResDownsampler(65536, 32768, 1), std::bad_alloc);
    // Shifting a 32-bit value by 40 is undefined in C++, so the shift must be refused before it is
    // used on the sizes.
    EXPECT_THROW(HighResDownsampler(4, 4, 40), std::out_of_range);
    HighResDownsampler empty(0, 0, 2);
    // With no output pixels the null destination must not be touched.
    empty.Downsample(nullptr, nullptr, 0);
}
