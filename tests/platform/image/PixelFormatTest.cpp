/*
 * Fixes the contract of pixel formats: equal descriptions give one shared object, bad layouts are
 * refused, and colours convert to pixels and back by exact rules. Formats come from FromName or
 * FromMasks, and identity is tested by comparing raw pointers. The conversion tests are tables
 * whose numbers show how a zero pixel serves as the transparent key in formats without alpha.
 */
#include "platform/image/PixelFormat.h"

#include "platform/support/ImageTestSupport.h"
#include "core/Exceptions.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Testing;

TEST(PixelFormatTest, StockFormatsAreInternedAndNamedExactly)
{
    EXPECT_EQ(PixelFormat::FromName("rgbx32").Get(), PixelFormat::FromName("rgb32").Get());
    // Spelling out the masks of a stock format must yield the stock object itself, so callers may
    // compare formats by pointer.
    EXPECT_EQ(
        PixelFormat::FromName("rgba32").Get(),
        PixelFormat::FromMasks(0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, ColorSpace::Unspecified, 32).Get());
    // The colour masks are not the whole identity: being an OpenGL format and the colour space
    // also keep formats apart.
    EXPECT_NE(PixelFormat::FromName("rgba32").Get(), PixelFormat::FromName("gl-rgba8").Get());
    EXPECT_NE(PixelFormat::FromName("gl-rgba8").Get(), PixelFormat::FromName("gl-srgba8").Get());
    EXPECT_FALSE(PixelFormat::FromName("rgba32")->Equals(*PixelFormat::FromName("gl-rgba8")));
    EXPECT_TRUE(PixelFormat::FromName("gl-lrgba8")->NotEquals(*PixelFormat::FromName("gl-srgba8")));
    ExpectThrowText<std::invalid_argument>([] { PixelFormat::FromName("RGBA32"); },
                                           "format: Unrecognized stock format.");
    EXPECT_THROW(PixelFormat::FromName(nullptr), NullPointerException);
}

TEST(PixelFormatTest, RegistryHandsOneFormatToConcurrentFirstRequests)
{
    // Sized before any thread starts, so each thread writes its own element without a lock and no
    // element moves. The joins below must finish before the results are read.
    std::vector<PixelFormat*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&seen, i] {
                seen[i] =
                    PixelFormat::FromMasks(0xF00, 0xF0, 0xF, 0xF000, false, ColorSpace::Linear, 16).Get();
            });
    for (auto& thread : threads)
        thread.join();
    for (PixelFormat* format : seen)
        EXPECT_EQ(format, seen[0]);
}

TEST(PixelFormatTest, ConstructionChecksDepthAndComputesShiftsAndLosses)
{
    ExpectThrowText<std::invalid_argument>(
        [] { PixelFormat::FromMasks(0xF, 0xF0, 0xF00, 0, false, ColorSpace::Unspecified, 12); },
        "bpp: Must be 8, 16, 24, or 32.");
    // A 10-bit channel would need a negative loss.
    ExpectThrowText<std::invalid_argument>(
        [] { PixelFormat::FromMasks(0x3FF, 0xFFC00, 0x3FF00000, 0, false, ColorSpace::Unspecified, 32); },
        "mask: Channels wider than 8 bits are not supported.");
    // A shift is the position of a channel's lowest bit and a loss is 8 minus its width: red has 5
    // bits starting at bit 11, so its loss is 3. A channel that is absent, like alpha here,
    // reports shift 32 and loss 8.
    RefPtr<PixelFormat> f565 = PixelFormat::FromName("rgb16-565");
    EXPECT_EQ(f565->GetShift(Channel::Red), 11u);
    EXPECT_EQ(f565->GetLoss(Channel::Red), 3u);
    EXPECT_EQ(f565->GetShift(Channel::Green), 5u);
    EXPECT_EQ(f565->GetLoss(Channel::Green), 2u);
    EXPECT_EQ(f565->GetShift(Channel::Alpha), 32u);
    EXPECT_EQ(f565->GetLoss(Channel::Alpha), 8u);
    EXPECT_FALSE(f565->HasAlpha());
    EXPECT_EQ(f565->GetBytesPerPixel(), 2u);
    EXPECT_TRUE(PixelFormat::FromName("gl-srgba8")->IsOpenGl());
    EXPECT_EQ(PixelFormat::FromName("gl-srgba8")->GetColorSpace(), ColorSpace::Srgb);
}

// In a format without alpha, pixel 0 stands for transparent. An opaque colour that would round
// down to 0 must therefore keep one bit, or it would read back as transparent.
TEST(PixelFormatTest, PackAndUnpackFollowTheColourKeyRules)
{
    struct Case
    {
        const char* format;
        std::uint32_t color;
        std::uint32_t pixel;
    };
    // Colours are R | G << 8 | B << 16 | A << 24.
    const Case packs[] = {
        {"rgb16-565", 0xFF000004, 0x0800}, // red 4 keeps one bit instead of vanishing
        {"rgb16-565", 0xFFFFFFFF, 0xFFFF},
        {"rgb16-565", 0x00FFFFFF, 0x0000}, // transparent becomes the zero pixel
        {"rgb24", 0x00123456, 0x000000},
        {"rgb24", 0x01123456, 0x123456},
        {"bgr24", 0xFF030201, 0x010203},
        {"rgba32", 0x00123456, 0x00123456}, // with alpha nothing is keyed
        {"rgb16-555", 0xFF010000, 0x0001},
    };
    for (const Case& c : packs)
        EXPECT_EQ(PixelFormat::FromName(c.format)->PackColor(c.color), c.pixel) << c.format << " " << c.color;
    // The raw variant skips that rule: red 4 >> 3 is 0, so the pixel is 0 although the colour is
    // opaque.
    EXPECT_EQ(PixelFormat::FromName("rgb16-565")->PackColorRaw(0xFF000004), 0u);

    // Here the pixel is the input and the colour the expected result. Five-bit blue 1 becomes 1 <<
    // 3 = 8, and six-bit green 63 becomes 63 << 2 = 252.
    const Case unpacks[] = {
        {"rgb16-555", 0xFF080000, 0x0001},  // blue 8, opaque
        {"rgb16-555", 0x00000000, 0x0000},  // zero pixel is transparent black
        {"rgb16-565", 0xFFF8FCF8, 0xFFFF},  // no replication of high bits: 31 reads as 248
        {"rgbx32", 0xFF000000, 0xAB000000}, // unused byte alone still makes the pixel opaque
        {"bgr32", 0xFF010203, 0x00030201},  {"rgba32", 0x80402010, 0x80402010},
    };
    for (const Case& c : unpacks)
        EXPECT_EQ(PixelFormat::FromName(c.format)->UnpackColor(c.pixel), c.color)
            << c.format << " " << c.pixel;

    std::uint8_t alpha = 0;
    // Red 0xF8 gives 31 << 11 = 0xF800, green 8 gives 2 << 5 = 0x40, and blue 4 is lost, which
    // adds up to 0xF840. Alpha has no place in the pixel and comes back through the second
    // argument.
    EXPECT_EQ(PixelFormat::PackRgb565(0x7F0408F8, alpha), 0xF840);
    EXPECT_EQ(alpha, 0x7F);
}
