/*
 * Pins a byte lookup with one row of 256 channel values for each alpha, and the inverse lookup
 * that undoes it. The table, single-channel, pixel and row entry points must agree with one
 * another. Exactness is asked of the corrected bytes, so pixels may be read back and corrected
 * again without shifting.
 */
#include "platform/SrgbAlphaCorrection.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

TEST(SrgbAlphaCorrectionTest, TableEdgesAreIdentityOrZero)
{
    const std::uint8_t* table = SrgbAlphaCorrection::GetTable();
    for (int c = 0; c < 256; ++c)
    {
        EXPECT_EQ(table[255 * 256 + c], c) << "opaque row, channel " << c;
        EXPECT_EQ(table[0 * 256 + c], c) << "transparent row, channel " << c;
        EXPECT_EQ(table[c * 256 + 0], 0) << "black channel, alpha " << c;
    }
}

TEST(SrgbAlphaCorrectionTest, TranslucentChannelsBrightenLikeGammaEncodedAlpha)
{
    // Half alpha: a channel equal to the alpha stays white-ish at alpha^(1/2.2).
    EXPECT_EQ(SrgbAlphaCorrection::CorrectChannel(128, 128), 186);
    // The channel's share of the alpha is kept while the alpha is gamma-encoded: 64 / 128 of 186.4
    // is 93.2, stored as 93. The next check finds the same byte at row 128, column 64.
    EXPECT_EQ(SrgbAlphaCorrection::CorrectChannel(64, 128), 93);
    EXPECT_EQ(SrgbAlphaCorrection::GetTable()[128 * 256 + 64], 93);
}

TEST(SrgbAlphaCorrectionTest, PixelsThatPassAndRoundTrips)
{
    struct Case
    {
        std::uint32_t pixel;
        bool changes;
    };
    const Case cases[] = {
        {0x00000000u, false}, {0xFF102030u, false}, {0x80404040u, true},
        {0x10080402u, true},  {0x80000000u, false},
    };
    for (const Case& c : cases)
    {
        std::uint32_t pixel = c.pixel;
        SrgbAlphaCorrection::CorrectPixel(reinterpret_cast<std::uint8_t*>(&pixel));
        EXPECT_EQ(pixel != c.pixel, c.changes) << std::hex << c.pixel;
        EXPECT_EQ(pixel >> 24, c.pixel >> 24);
        std::uint32_t back = pixel;
        SrgbAlphaCorrection::UncorrectRow(reinterpret_cast<std::uint8_t*>(&back), 1);
        std::uint32_t again = back;
        // Source and destination are the same pixel, so the row form must also work in place.
        SrgbAlphaCorrection::CorrectRow(reinterpret_cast<std::uint8_t*>(&again),
                                        reinterpret_cast<std::uint8_t*>(&again), 1);
        EXPECT_EQ(again, pixel) << std::hex << c.pixel;
    }
}

TEST(SrgbAlphaCorrectionTest, CorrectingWhatWasReadBackNeverDrifts)
{
    const std::uint8_t* table = SrgbAlphaCorrection::GetTable();
    const std::uint8_t* inverse = SrgbAlphaCorrection::GetInverseTable();
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
        {
            const std::uint8_t corrected = table[a * 256 + c];
            // The inverse need not return c itself, only a channel that corrects to the same byte.
            ASSERT_EQ(table[a * 256 + inverse[a * 256 + corrected]], corrected) << a << " " << c;
        }
}

} // namespace
} // namespace Corvanth
