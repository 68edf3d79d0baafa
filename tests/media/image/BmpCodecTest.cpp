/*
 * Reads and writes bitmap files and compares them with hand-made bytes and with ffmpeg's view of
 * them. Loading is checked for both row orders, for 24 and 32 bits, for a longer header, and for a
 * list of faulty files, each with the exact text it must raise. BmpFields and MakeBmp build files
 * from valid defaults, so a test changes just the fields it is about. Saving is checked byte by
 * byte for one pixel, and then by having ffmpeg and the codec itself read the file back.
 */
#include "media/image/BmpCodec.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "platform/support/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Bytes;
using Testing::DataFolder;
using Testing::DecodeWithFfmpeg;
using Testing::EncodeWithFfmpeg;
using Testing::ExpectThrowText;
using Testing::Load;
using Testing::Loaded;
using Testing::MakeImage;
using Testing::ReadColors;
using Testing::Rgba;
using Testing::TempDir;

// Gives four bytes, lowest first: 0x01020304 becomes 4, 3, 2, 1.
std::string Le32(std::uint32_t value)
{
    return Bytes({int(value & 255), int((value >> 8) & 255), int((value >> 16) & 255), int(value >> 24)});
}

// Gives two bytes, lowest first: 24 becomes 24, 0.
std::string Le16(std::uint16_t value)
{
    return Bytes({value & 255, value >> 8});
}

// The fields of a bitmap's two headers; the defaults describe a valid 2 x 2, 24-bit file.
struct BmpFields
{
    std::string signature = "BM";
    // The type is wider than the 32-bit field in the file, so -1 cannot be mistaken for a size
    // under test.
    std::int64_t fileSize = -1; // -1: the real length
    // The two headers take 14 + 40 = 54 bytes, and the pixels follow at once.
    std::uint32_t dataOffset = 54;
    // This changes only the number written; MakeBmp still writes a header of 40 bytes.
    std::uint32_t infoSize = 40;
    std::int32_t width = 2;
    // A positive height means the bottom row is stored first, a negative one the top row.
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    // Two rows of 2 * 3 = 6 bytes, each padded to 8.
    std::string pixels = std::string(16, '\x7f');
};

std::string MakeBmp(const BmpFields& f)
{
    // The named fields take 20 bytes and the zeros another 20, which makes the 40 of the default
    // header size. A negative width or height is written as its two's complement bits.
    std::string info = Le32(f.infoSize) + Le32(static_cast<std::uint32_t>(f.width)) +
                       Le32(static_cast<std::uint32_t>(f.height)) + Le16(f.planes) + Le16(f.bitsPerPixel) +
                       Le32(f.compression) + std::string(20, '\0');
    const std::size_t length = 14 + info.size() + f.pixels.size();
    // With the defaults the real length is 14 + 40 + 16 = 70.
    const auto fileSize =
        f.fileSize < 0 ? static_cast<std::uint32_t>(length) : static_cast<std::uint32_t>(f.fileSize);
    return f.signature + Le32(fileSize) + Le32(0) + Le32(f.dataOffset) + info + f.pixels;
}

TEST(BmpCodecTest, FilesWrittenByFfmpegLoadTopRowFirst)
{
    DataFolder folder;
    const std::string rgb = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    EncodeWithFfmpeg(folder.dir, "rgb24", 3, 2, rgb, "rgb.bmp", "bgr24");
    // Three pixels make 9 bytes, padded to 12 per row.
    EXPECT_EQ(TempDir::ReadFile(folder.dir / "rgb.bmp").size(), 54u + 2 * 12);
    const Loaded loaded = Load(folder, "rgb.bmp");
    EXPECT_EQ(loaded.alphaMode, ImageCodec::kAlphaOpaque);
    EXPECT_TRUE(loaded.image->GetFormat()->Equals(*PixelFormat::FromName("bgr24")));
    EXPECT_EQ(
        ReadColors(*loaded.image),
        (std::vector<std::uint32_t>{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255),
                                    Rgba(10, 11, 12, 255), Rgba(13, 14, 15, 255), Rgba(16, 17, 18, 255)}));

    // In 32 bits the fourth byte is not alpha: black reads as transparent, every other colour opaque.
    EncodeWithFfmpeg(folder.dir, "rgba", 2, 1, Bytes({0, 0, 0, 0, 9, 8, 7, 0}), "bgra.bmp", "bgra");
    const Loaded wide = Load(folder, "bgra.bmp");
    EXPECT_EQ(wide.alphaMode, ImageCodec::kAlphaOpaque);
    EXPECT_TRUE(wide.image->GetFormat()->Equals(*PixelFormat::FromName("bgr32")));
    // Both pixels carry 0 in the fourth byte, yet the second must come out with alpha 255.
    EXPECT_EQ(ReadColors(*wide.image), (std::vector<std::uint32_t>{0, Rgba(9, 8, 7, 255)}));
}

TEST(BmpCodecTest, HeightSignChoosesTheRowOrder)
{
    DataFolder folder;
    // Row one is blue 1, row two blue 2 (bytes blue, green, red; two padding bytes each).
    const std::string pixels = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    BmpFields bottomUp;
    bottomUp.pixels = pixels;
    BmpFields topDown = bottomUp;
    topDown.height = -2;
    folder.dir.WriteFile("up.bmp", MakeBmp(bottomUp));
    folder.dir.WriteFile("down.bmp", MakeBmp(topDown));
    // Black comes back as 0, alpha included, in 24 bits as well.
    const std::uint32_t first = Rgba(0, 0, 1, 255), second = Rgba(0, 0, 2, 255), black = 0;
    // With height 2 the row stored first is the bottom one, so the second stored row leads the
    // result.
    EXPECT_EQ(ReadColors(*Load(folder, "up.bmp").image),
              (std::vector<std::uint32_t>{second, black, first, black}));
    EXPECT_EQ(ReadColors(*Load(folder, "down.bmp").image),
              (std::vector<std::uint32_t>{first, black, second, black}));
}

TEST(BmpCodecTest, LargerInformationHeadersAreSkippedByTheDataOffset)
{
    DataFolder folder;
    BmpFields fields;
    // A header of 124 bytes is 84 longer than the default, so the pixels start at 14 + 124 = 138.
    fields.infoSize = 124;
    fields.dataOffset = 54 + 84;
    // MakeBmp writes just 40 header bytes, so the other 84 are put in front of the pixels here.
    // The row 3, 2, 1, 6, 5, 4 comes first in the file and therefore lands at the bottom.
    fields.pixels = std::string(84, '\0') + Bytes({3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0});
    folder.dir.WriteFile("v5.bmp", MakeBmp(fields));
    EXPECT_EQ(ReadColors(*Load(folder, "v5.bmp").image),
              (std::vector<std::uint32_t>{Rgba(7, 8, 9, 255), Rgba(10, 11, 12, 255), Rgba(1, 2, 3, 255),
                                          Rgba(4, 5, 6, 255)}));
}

TEST(BmpCodecTest, HeaderFaultsAreReportedInOrder)
{
    // Starts from the valid defaults and lets the caller alter some fields, so the fault lies in
    // what was altered.
    const auto with = [](auto change)
    {
        BmpFields fields;
        change(fields);
        return MakeBmp(fields);
    };
    const std::string valid = MakeBmp({});
    // The unaltered file has 70 bytes, 16 of them pixels. A stated size of 71 or 69 therefore
    // disagrees with it, and an offset of 71 lies behind its end. Three rows of 8 bytes need 24,
    // and so do two rows of three 32-bit pixels.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"short", valid.substr(0, 53), "Bitmap is too small to have any proper data."},
        {"signature", with([](BmpFields& f) { f.signature = "MB"; }), "Bitmap is invalid."},
        {"size plus one", with([](BmpFields& f) { f.fileSize = 54 + 16 + 1; }),
         "Bitmap has a bad file header."},
        {"size minus one", with([](BmpFields& f) { f.fileSize = 54 + 16 - 1; }),
         "Bitmap has a bad file header."},
        {"offset past end", with([](BmpFields& f) { f.dataOffset = 54 + 17; }),
         "Bitmap has a bad file header."},
        {"info header", with([](BmpFields& f) { f.infoSize = 12; }),
         "Bitmap has a bad or unsupported header."},
        {"negative width", with([](BmpFields& f) { f.width = -2; }),
         "Bitmap requires unsupported/strange features."},
        {"planes", with([](BmpFields& f) { f.planes = 2; }), "Bitmap requires unsupported/strange features."},
        {"compressed", with([](BmpFields& f) { f.compression = 1; }),
         "Bitmap requires unsupported/strange features."},
        {"16 bits", with([](BmpFields& f) { f.bitsPerPixel = 16; }),
         "Only 24 and 32 bit modes are implemented."},
        {"palette", with([](BmpFields& f) { f.bitsPerPixel = 8; }),
         "Only 24 and 32 bit modes are implemented."},
        {"rows missing", with([](BmpFields& f) { f.height = 3; }), "Bitmap is incomplete."},
        {"32 bits short",
         with(
             [](BmpFields& f)
             {
                 f.width = 3;
                 f.bitsPerPixel = 32;
             }),
         "Bitmap is incomplete."},
        // Sizes that ask for far more than the file holds, and more than 4 GiB, are refused from the
        // header alone, before any pixel memory is asked for.
        {"huge",
         with(
             [](BmpFields& f)
             {
                 // Four bytes times 0x7FFFFFFF squared is just below 2^64, more than a signed
                 // 64-bit number can hold.
                 f.width = f.height = 0x7FFFFFFF;
                 f.bitsPerPixel = 32;
             }),
         "Bitmap is incomplete."},
        {"huge top-down",
         with(
             [](BmpFields& f)
             {
                 f.width = 0x7FFFFFFF;
                 // INT32_MIN has no positive counterpart in 32 bits, so its 2^31 rows have to be
                 // counted in a wider type.
                 f.height = INT32_MIN;
             }),
         "Bitmap is incomplete."},
        // A row of 2^32 bytes, which 32-bit arithmetic would count as none.
        {"row wraps",
         with(
             [](BmpFields& f)
             {
                 f.width = 0x40000000;
                 f.height = 1;
                 f.bitsPerPixel = 32;
             }),
         "Bitmap is incomplete."},
    };
    DataFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.dir.WriteFile("case.bmp", c.bytes);
        ExpectThrowText<BadImageFormatException>([&] { Load(folder, "case.bmp"); }, c.text);
    }
}

TEST(BmpCodecTest, SavedBitmapsAreBottomUpTwentyFourBitFilesThatFfmpegReads)
{
    DataFolder folder;
    ImageCodec::ForExtension("one.bmp")->SaveFile(folder.PathOf("one.bmp"),
                                                  MakeImage("rgba32", 1, 1, {Rgba(1, 2, 3, 255)}));
    // One pixel takes 3 bytes padded to 4, so the size field holds 54 + 4 = 58.
    const std::string header = Bytes({'B',  'M',  58, 0, 0,    0,    0, 0, 0, 0,  54, 0, 0, 0, 40, 0, 0, 0, 1,
                                      0,    0,    0,  1, 0,    0,    0, 1, 0, 24, 0,  0, 0, 0, 0,  0, 0, 0, 0,
                                      0x12, 0x0B, 0,  0, 0x12, 0x0B, 0, 0, 0, 0,  0,  0, 0, 0, 0,  0});
    // Blue is stored first, then green and red, and a zero pads the row.
    EXPECT_EQ(TempDir::ReadFile(folder.dir / "one.bmp"), header + Bytes({3, 2, 1, 0}));

    const std::vector<std::uint32_t> colors{Rgba(1, 2, 3, 255),    Rgba(4, 5, 6, 255),
                                            Rgba(7, 8, 9, 255),    Rgba(10, 11, 12, 255),
                                            Rgba(13, 14, 15, 255), Rgba(16, 17, 18, 255)};
    // Whatever the channel order of the source, and with or without alpha, the same 24-bit pixels
    // have to result.
    for (const char* format : {"rgba32", "rgb24", "bgr24"})
    {
        SCOPED_TRACE(format);
        ImageCodec::ForExtension("three.bmp")
            ->SaveFile(folder.PathOf("three.bmp"), MakeImage(format, 3, 2, colors));
        EXPECT_EQ(TempDir::ReadFile(folder.dir / "three.bmp").size(), 54u + 2 * 12);
        // ffmpeg gives the top row first, so a wrong row order in the file shows here even if the
        // codec's own loader made the matching mistake.
        EXPECT_EQ(DecodeWithFfmpeg(folder.dir, "three.bmp", "rgb24"),
                  Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
        EXPECT_EQ(ReadColors(*Load(folder, "three.bmp").image), colors);
    }
}

} // namespace
} // namespace Corvanth
