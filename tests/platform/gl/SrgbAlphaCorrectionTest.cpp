/*
 * Checks the lookup table first, then holds the pixel and row passes to that table. A table row
 * belongs to one alpha and has 256 channel entries, so a value sits at alpha * 256 + channel, and
 * the inverse table is laid out the same way. Undoing a correction need not give the original
 * channel, so the round trips ask that correcting once more gives the same corrected value.
 */
#include "platform/gl/SrgbAlphaCorrection.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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
    // The first argument is the channel, the second the alpha, and the channel is scaled by
    // alpha^(1/2.2) over alpha. 128/255 raised to 1/2.2 is 0.731, or 186 of 255; a channel of 64
    // is half its alpha, so it gets half of that, 93.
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
    // Zero and opaque pixels pass as they are. 0x80000000 is translucent but unchanged too,
    // because its colour channels are 0 and the table maps 0 to 0.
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
        // Source and destination are the same memory, so the row pass must also work in place.
        SrgbAlphaCorrection::CorrectRow(reinterpret_cast<std::uint8_t*>(&again),
                                        reinterpret_cast<std::uint8_t*>(&again), 1);
        EXPECT_EQ(again, pixel) << std::hex << c.pixel;
    }
}

// The row passes work several pixels at a time: every alpha and channel value in every byte
// position, mixed with pixels that pass, at every length and start, must give what the table gives
// pixel by pixel.
TEST(SrgbAlphaCorrectionTest, RowsMapEveryPixelByTheTable)
{
    const std::uint8_t* table = SrgbAlphaCorrection::GetTable();
    const std::uint8_t* inverse = SrgbAlphaCorrection::GetInverseTable();
    std::mt19937 random(5);
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c)
        {
            const std::uint32_t other = random() & 0xFF;
            // The value c goes to byte c % 3 and the random one to the next, wrapping round: c = 5
            // fills bits 16 to 23 and the random value bits 0 to 7. The remaining colour byte is
            // 0.
            pixels.push_back((a << 24) | (c << (8 * (c % 3))) | (other << (8 * ((c + 1) % 3))));
            if (random() % 4 == 0)
                pixels.push_back(random() % 2 == 0 ? 0u : (0xFF000000u | (random() & 0xFFFFFF)));
        }
    auto expected = [](const std::uint8_t* lookUp, std::uint32_t pixel)
    {
        if (pixel == 0 || (pixel >> 24) == 0xFF)
            return pixel;
        const std::uint8_t* row = lookUp + (pixel >> 24) * 256;
        return row[pixel & 0xFF] | (std::uint32_t{row[(pixel >> 8) & 0xFF]} << 8) |
               (std::uint32_t{row[(pixel >> 16) & 0xFF]} << 16) | (pixel & 0xFF000000u);
    };
    for (const std::uint8_t* lookUp : {table, inverse})
    {
        std::vector<std::uint32_t> mapped(pixels.size());
        if (lookUp == table)
            SrgbAlphaCorrection::CorrectRow(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                            reinterpret_cast<std::uint8_t*>(mapped.data()), pixels.size());
        else
        {
            // UncorrectRow changes its row in place, so it gets a copy and the input stays for the
            // comparison.
            mapped = pixels;
            SrgbAlphaCorrection::UncorrectRow(reinterpret_cast<std::uint8_t*>(mapped.data()), mapped.size());
        }
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(mapped[i], expected(lookUp, pixels[i]))
                << std::hex << pixels[i] << " at " << std::dec << i;
    }
    // Short rows and odd starts end in the pixel-at-a-time tail.
    for (std::size_t start = 0; start < 9; ++start)
        for (std::size_t count = 0; count < 40; ++count)
        {
            // A count of 0 makes an empty row, which the pass must accept.
            std::vector<std::uint32_t> row(pixels.begin() + 1000 + start,
                                           pixels.begin() + 1000 + start + count);
            const std::vector<std::uint32_t> before = row;
            SrgbAlphaCorrection::CorrectRow(reinterpret_cast<const std::uint8_t*>(row.data()),
                                            reinterpret_cast<std::uint8_t*>(row.data()), row.size());
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(row[i], expected(table, before[i])) << start << " " << count << " " << i;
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
            // The inverse is held to account just for values the table yields, not for the whole
            // range of a row.
            ASSERT_EQ(table[a * 256 + inverse[a * 256 + corrected]], corrected) << a << " " << c;
        }
}

} // namespace
} // namespace Corvanth
