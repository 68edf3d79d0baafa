/*
 * Decodes hand-built PC3 frames into a small locked surface and checks the pixels, the hit mask,
 * the stream position and the geometry the image reports. A test describes a frame as a box plus
 * command, info, colour and alpha sections, has it turned into bytes, and passes these to the
 * fixture's Decode, which builds a PC3Image that reads the stream while it is constructed. Surface
 * and mask belong to the fixture, so successive decodes in one test draw over the same pixels.
 * Broken frames are expected to throw during that construction.
 */
#include "media/art/PC3Image.h"

#include "core/CollectTestSupport.h"
#include "media/support/ArtTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/MemoryStream.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Bytes;
using Testing::PackCommands;
using Testing::PC3FrameSections;
using Testing::Rgba;

// A cleared rgba32 surface of 16 x 8 pixels with its hit mask, locked while a frame decodes.
class PC3ImageTest : public Testing::CollectingTest
{
protected:
    PC3ImageTest()
        : surface(
              BufferImage::Create(MemoryImageBuffer::Create(16, 8, 32), PixelFormat::FromName("gl-rgba8"))),
          mask(MakeRef<ImageAlphaHitTest>())
    {
        // The mask shares the surface's coordinates, so both have to be 16 x 8.
        mask->Resize(16, 8);
    }

    // Decodes the frame at (x, y); outer size chain (w, h) in logical units.
    PC3Image* Decode(const std::string& frameBytes, std::uint32_t x, std::uint32_t y, std::uint32_t scale = 1,
                     std::uint32_t shift = 0, std::int32_t outerWidth = 8, std::int32_t outerHeight = 4)
    {
        // The stream is kept in the fixture so that a test can check how far the decoder read once
        // the image is built.
        stream = MakeRef<MemoryStream>(
            MakeRef<MemoryBuffer>(frameBytes.data(), static_cast<std::uint32_t>(frameBytes.size())));
        // The constructor writes through the raw pixel pointer, so the lock has to span it; it
        // ends on return, before Pixel reads the surface.
        ImageLock lock(*surface, "test", LockMode::WriteOnly);
        // The outer size is passed in output pixels: 3 x 2 logical units at scale 2 become 6 x 4.
        return GC::New<PC3Image>(x, y, outerWidth * static_cast<std::int32_t>(scale),
                                 outerHeight * static_cast<std::int32_t>(scale), stream.Get(),
                                 surface->GetPixels(), surface->GetPitch(), mask, scale, shift, false);
    }
    // Reads back the whole surface and picks one colour by its row-major index: (3, 2) is element
    // 2 * 16 + 3 = 35. x must stay below 16 and y below 8.
    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y)
    {
        return Testing::ReadColors(*surface)[y * 16 + x];
    }

    RefPtr<BufferImage> surface;
    RefPtr<ImageAlphaHitTest> mask;
    RefPtr<MemoryStream> stream;
};

// Builds sections for a box that starts at (0, 0) and whose right and bottom edges are exclusive.
// Command 0 skips pixels, 1 draws a translucent run, 2 a solid run, and 3 ends the row. Skips and
// runs take one info byte holding their length minus one; an end of row takes the next row's start
// column, but the last one takes none. A drawn pixel uses three colour bytes, a translucent one an
// alpha byte as well.
PC3FrameSections Sections(std::uint16_t right, std::uint16_t bottom, const std::vector<int>& commands,
                          const std::string& infos, const std::string& colors, const std::string& alphas = "")
{
    return PC3FrameSections{0, 0, right, bottom, PackCommands(commands), infos, colors, alphas};
}

TEST_F(PC3ImageTest, ASolidRunAndAnEndOfRowGiveTwoOpaquePixels)
{
    // Info 1 means two pixels, so the solid run uses all six colour bytes and fills the box's
    // width of 2.
    const std::string frame =
        Testing::WriteFrame(Sections(2, 1, {2, 3}, Bytes({1}), Bytes({10, 20, 30, 40, 50, 60})));
    // 9 bytes of box, 16 of lengths, then the sections: one command byte 0x0E.
    ASSERT_EQ(frame.size(), 9u + 16u + 1u + 1u + 6u);
    // Commands are packed two bits each from the low end: 2 + (3 << 2) = 14.
    EXPECT_EQ(static_cast<unsigned char>(frame[25]), 0x0Eu);
    PC3Image* image = Decode(frame, 3, 2);
    EXPECT_EQ(Pixel(3, 2), Rgba(10, 20, 30, 255));
    EXPECT_EQ(Pixel(4, 2), Rgba(40, 50, 60, 255));
    EXPECT_EQ(Pixel(5, 2), 0u);
    EXPECT_TRUE(mask->GetBit(3, 2));
    EXPECT_TRUE(mask->GetBit(4, 2));
    EXPECT_FALSE(mask->GetBit(5, 2));
    // The decoder has to stop right at the end of its frame, so that a frame stored behind it can
    // be read from there.
    EXPECT_EQ(stream->GetPosition(), static_cast<std::int64_t>(frame.size()));
    EXPECT_EQ(image->GetTypeName(), "PC3 image");
    EXPECT_EQ(image->GetOriginX(), 3);
    EXPECT_EQ(image->GetOriginY(), 2);
    // Width and height come from the outer size; the 2 x 1 box shows only in the inner rectangle.
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 4);
    EXPECT_EQ(image->GetInnerRectangle(), (Image::InnerRectangle{0, 0, 2, 1}));
    EXPECT_EQ(image->GetAlphaMode(), AlphaMode::Premultiplied);
    EXPECT_EQ(image->GetBufferImage(), nullptr);
    // Hit tests use surface coordinates: (4, 2) is the run's second pixel, and nothing was drawn
    // from column 5 on.
    EXPECT_TRUE(image->HitTest(4, 2, 1, 1));
    EXPECT_FALSE(image->HitTest(5, 2, 3, 3));
}

TEST_F(PC3ImageTest, AnEmptyBoxReadsNineBytesAndDrawsNothing)
{
    // Left and right are both 3, so the box has no columns although it spans three rows. Reading
    // stops before the section lengths, and the trailing text stays unread.
    const std::string frame = Testing::WriteFrame(PC3FrameSections{3, 1, 3, 4, "", "", "", ""}) + "trailing";
    PC3Image* image = Decode(frame, 0, 0);
    EXPECT_EQ(stream->GetPosition(), 9);
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 4);
    for (std::uint32_t color : Testing::ReadColors(*surface))
        EXPECT_EQ(color, 0u);
}

TEST_F(PC3ImageTest, SkipsLeaveZerosAndRowsStartAtTheirInfoColumn)
{
    // Row 0: skip 2, solid 1. Row 1 starts at column 5 (info 5, not 4), solid 1.
    const std::string frame =
        Testing::WriteFrame(Sections(8, 2, {0, 2, 3, 2, 3}, Bytes({1, 0, 5, 0}), Bytes({1, 2, 3, 4, 5, 6})));
    // The infos 1, 0, 5, 0 are used in command order: skip two pixels, draw one, start the next
    // row at column 5, draw one.
    Decode(frame, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(1, 0), 0u);
    EXPECT_EQ(Pixel(2, 0), Rgba(1, 2, 3, 255));
    EXPECT_EQ(Pixel(4, 1), 0u);
    EXPECT_EQ(Pixel(5, 1), Rgba(4, 5, 6, 255));
    EXPECT_FALSE(mask->GetBit(0, 0));
    EXPECT_FALSE(mask->GetBit(1, 0));
    EXPECT_TRUE(mask->GetBit(2, 0));
    EXPECT_TRUE(mask->GetBit(5, 1));
}

// In premultiplied form a pixel with alpha 0 and some colour can only add light, so such a pixel
// turns the image's mode additive. Colour 10 under alpha 20 and a fully empty pixel both leave it
// premultiplied.
TEST_F(PC3ImageTest, TranslucentPixelsOfAlphaZeroWithColourMakeTheImageAdditive)
{
    struct Case
    {
        std::string colors;
        std::string alphas;
        int mode;
    };
    const Case cases[] = {{Bytes({0, 0, 10}), Bytes({0}), AlphaMode::PremultipliedAdditive},
                          {Bytes({10, 10, 10}), Bytes({20}), AlphaMode::Premultiplied},
                          {Bytes({0, 0, 0}), Bytes({0}), AlphaMode::Premultiplied}};
    // Each decode replaces pixel (0, 0), and the colour and alpha bytes must arrive unchanged
    // whichever mode results.
    for (const Case& c : cases)
    {
        PC3Image* image =
            Decode(Testing::WriteFrame(Sections(1, 1, {1, 3}, Bytes({0}), c.colors, c.alphas)), 0, 0);
        EXPECT_EQ(image->GetAlphaMode(), c.mode);
        const auto* color = reinterpret_cast<const std::uint8_t*>(c.colors.data());
        EXPECT_EQ(Pixel(0, 0), Rgba(color[0], color[1], color[2], static_cast<std::uint8_t>(c.alphas[0])));
    }
}

// Each case withholds or exceeds one thing and supplies enough of the rest, so that the text tells
// which check fired. For example, six plus 7, 8, 9 is enough colour for a run of three pixels, so
// only the box width of 2 can stop that run.
TEST_F(PC3ImageTest, BrokenCommandStreamsFailWithTheirOwnTexts)
{
    struct Case
    {
        PC3FrameSections frame;
        const char* message;
    };
    const std::string six = Bytes({1, 2, 3, 4, 5, 6});
    // The texts mark commands 0, 1, 2 and 3 as Tr, TL, S and NL. In the first case the box wants
    // three rows, but the one packed byte holds four commands, enough for two. In the tenth,
    // skipping one pixel and drawing two would reach column 3 in a box 2 wide.
    const Case cases[] = {
        {Sections(2, 3, {2, 3, 2, 3}, Bytes({1, 0, 1, 0}), six + six), "No more commands."},
        {Sections(2, 1, {0}, "", ""), "Info past the end (Tr)."},
        {Sections(2, 1, {1}, "", ""), "Info past the end (TL)."},
        {Sections(2, 1, {1, 3}, Bytes({1}), Bytes({1, 2, 3}), Bytes({9, 9})), "Color past the end (TL)."},
        {Sections(2, 1, {1, 3}, Bytes({1}), six, Bytes({9})), "Alpha past the end (TL)."},
        {Sections(2, 1, {1, 3}, Bytes({2}), six + Bytes({7, 8, 9}), Bytes({9, 9, 9})),
         "Pixels out of range (TL)."},
        {Sections(2, 1, {2}, "", ""), "Info past the end (S)."},
        {Sections(2, 1, {2, 3}, Bytes({1}), Bytes({1, 2, 3, 4, 5})), "Color past the end (S)."},
        {Sections(2, 1, {2, 3}, Bytes({2}), six + Bytes({7, 8, 9})), "Pixels out of range (S)."},
        {Sections(2, 1, {0, 2, 3}, Bytes({0, 1}), six), "Pixels out of range (S)."},
        {Sections(2, 2, {2, 3, 2, 3}, Bytes({1}), six + six), "Info past the end (NL)."},
        {Sections(2, 1, {}, "", ""), "No more commands."},
    };
    for (const Case& c : cases)
        Testing::ExpectThrowText<FileException>([&] { Decode(Testing::WriteFrame(c.frame), 0, 0); },
                                                c.message);

    // A run of exactly the remaining width is fine.
    Decode(Testing::WriteFrame(Sections(2, 1, {0, 2, 3}, Bytes({0, 0}), Bytes({7, 8, 9}))), 0, 0);
    EXPECT_EQ(Pixel(1, 0), Rgba(7, 8, 9, 255));
    // Sections longer than the frame's bytes.
    std::string cut = Testing::WriteFrame(Sections(2, 1, {2, 3}, Bytes({1}), six));
    // Only the last colour byte goes; the stored section length still asks for all six.
    cut.resize(cut.size() - 1);
    Testing::ExpectThrowText<FileException>([&] { Decode(cut, 0, 0); }, "Cannot advance past the end.");
    // A box past the frame's outer size, and a frame past its surface.
    EXPECT_THROW(Decode(Testing::WriteFrame(Sections(9, 1, {2, 3}, Bytes({1}), six)), 0, 0),
                 std::out_of_range);
    // At x 15 a box 2 wide would need column 16, but the surface's last column is 15.
    Testing::ExpectThrowText<FileException>(
        [&] {
            Decode(Testing::WriteFrame(Sections(2, 1, {2, 3}, Bytes({1}), six)), 15, 0);
        },
        "Frame outside its surface.");
}

TEST_F(PC3ImageTest, OneHalvingAveragesTwoRowsAndColumnsAndWritesAfterTheSecondRow)
{
    // A 1 x 1 box stored at zoom 2: two rows of two pixels, reduced to one.
    const std::uint32_t color = Rgba(200, 100, 50, 255);
    const std::string frame =
        Testing::WriteFrame(Testing::EncodeFrame(0, 0, 1, 1, 2, {color, color, color, color}));
    PC3Image* image = Decode(frame, 2, 1, 1, 1);
    EXPECT_EQ(image->GetZoom(), 1);
    const std::uint32_t got = Pixel(2, 1);
    EXPECT_EQ(got >> 24, 255u);
    // Averaging may round, so a channel is allowed to be one off.
    EXPECT_NEAR(static_cast<int>(got & 0xFF), 200, 1);
    EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 100, 1);
    EXPECT_EQ(Pixel(3, 1), 0u);
    EXPECT_TRUE(mask->GetBit(2, 1));

    // Half opaque, half empty: alpha averages.
    const std::string half = Testing::WriteFrame(
        Testing::EncodeFrame(0, 0, 1, 1, 2, {Rgba(255, 255, 255, 255), 0, 0, Rgba(255, 255, 255, 255)}));
    Decode(half, 5, 5, 1, 1);
    // Two opaque pixels of four give 2 * 255 / 4 = 127.5, which may round either way.
    EXPECT_NEAR(static_cast<int>(Pixel(5, 5) >> 24), 128, 1);

    // Only the first source row: nothing is written before the second end of row.
    // (The packed byte's two unused slots are skips.)
    const std::string cut =
        Testing::WriteFrame(Sections(1, 1, {2, 3}, Bytes({1, 0, 0, 0}), Bytes({9, 9, 9, 9, 9, 9})));
    // The run fills the first source row, the end of row moves on to column 0, and the two filler
    // skips use up the last two infos, so the commands run out before a second end of row.
    Testing::ExpectThrowText<FileException>([&] { Decode(cut, 8, 3, 1, 1); }, "No more commands.");
    EXPECT_EQ(Pixel(8, 3), 0u);
}

TEST_F(PC3ImageTest, ScaleMultipliesTheBoxAndTheOuterSize)
{
    // A 1 x 1 box at scale 2 (stored at zoom 2, no halving): 2 x 2 output pixels.
    const std::uint32_t color = Rgba(1, 2, 3, 255);
    PC3Image* image =
        Decode(Testing::WriteFrame(Testing::EncodeFrame(1, 0, 2, 1, 2, {color, color, color, color})), 4, 4,
               2, 0, 3, 2);
    EXPECT_EQ(image->GetZoom(), 2);
    // The outer size is held as 6 output pixels and reported as 6 / 2 = 3 logical units; the inner
    // rectangle stays in logical units too.
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetOuterWidth(), 6);
    EXPECT_EQ(image->GetInnerRectangle(), (Image::InnerRectangle{1, 0, 2, 1}));
    // The box's left edge of 1 is not added to the position: its first pixel lands at (4, 4), and
    // its 2 x 2 output pixels end before column 6.
    EXPECT_EQ(Pixel(4, 4), color);
    EXPECT_EQ(Pixel(5, 5), color);
    EXPECT_EQ(Pixel(6, 4), 0u);
}

} // namespace
} // namespace Corvanth
