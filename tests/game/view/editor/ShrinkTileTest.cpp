// The preview's shrink of a read-back tile: every byte of an output pixel is the truncated mean
// of its source box, for the 512 x 512 tile and for other sizes, and only the asked-for part of
// the output is written.

#include "game/view/editor/MapPreviewTask.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

// The size of a source tile, and how many rows and columns of the 128 x 128 output are asked for.
// The test fills a source with random bytes, shrinks it, and works out each output byte again by
// plain summing.
struct Case
{
    std::int32_t width;
    std::int32_t height;
    std::int32_t rows;
    std::int32_t columns;
};

TEST(ShrinkTileTest, EveryByteIsTheTruncatedMeanOfItsBox)
{
    // 512 x 512 gives boxes of 4 x 4, and 37 x 100 asks for part of the output. At 300 x 200 the
    // boxes vary, being 2 or 3 pixels wide, and at 640 they are 5 wide.
    const Case cases[] = {
        {512, 512, 128, 128}, {512, 512, 37, 100}, {300, 200, 128, 128}, {640, 512, 128, 128}};
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const Case& c : cases)
    {
        // Eight spare bytes end each row, so code that took the pitch to be width times 4 would
        // read shifted pixels.
        const std::ptrdiff_t pitch = c.width * 4 + 8;
        std::vector<std::uint8_t> source(static_cast<std::size_t>(pitch) * c.height);
        for (std::uint8_t& byte : source)
            byte = static_cast<std::uint8_t>(random());
        // The target is two rows and columns larger than the full output, and its filler shows any
        // write outside the asked-for part.
        constexpr std::ptrdiff_t targetPitch = 130 * 4;
        std::vector<std::uint8_t> target(targetPitch * 130, 0xAB);
        ShrinkTile(source.data(), pitch, c.width, c.height, target.data(), targetPitch, c.rows, c.columns);
        for (std::int32_t m = 0; m < 130; ++m)
            for (std::int32_t i = 0; i < 130; ++i)
                for (int channel = 0; channel < 4; ++channel)
                {
                    const std::uint8_t actual = target[m * targetPitch + i * 4 + channel];
                    if (m >= c.rows || i >= c.columns)
                    {
                        ASSERT_EQ(actual, 0xAB) << "outside " << m << "," << i;
                        continue;
                    }
                    // A box ends where the next one begins, as both edges come from the same
                    // formula. At height 200, row 1 runs from 1.56 to 3.125, which truncates to
                    // source rows 1 and 2.
                    const auto y0 = static_cast<std::int32_t>(static_cast<float>(m) * c.height / 128);
                    const auto y1 = static_cast<std::int32_t>(static_cast<float>(m + 1) * c.height / 128);
                    const auto x0 = static_cast<std::int32_t>(static_cast<float>(i) * c.width / 128);
                    const auto x1 = static_cast<std::int32_t>(static_cast<float>(i + 1) * c.width / 128);
                    std::uint32_t sum = 0;
                    for (std::int32_t y = y0; y < y1; ++y)
                        for (std::int32_t x = x0; x < x1; ++x)
                            sum += source[y * pitch + x * 4 + channel];
                    // The count cannot be 0, because the smallest side is 200 and a box is
                    // therefore more than one pixel long. The integer division below does the
                    // truncating.
                    const auto count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
                    ASSERT_EQ(actual, sum / count) << c.width << "x" << c.height << " " << m << "," << i;
                }
    }
}

} // namespace
} // namespace Corvanth
