/*
 * Checks how PNG files are loaded and saved, with ffmpeg as an independent party that writes most
 * inputs and reads the outputs back. Pixels in memory are premultiplied by alpha. A .png file
 * holds straight colours, converted on the way in and out, while a .pngp file has the same
 * container but its colours pass through unchanged. The extension alone makes that choice, so
 * tests copy the same bytes from one name to the other. Files that need exact control over header
 * and data are built by HandMadePng, and failures are checked by exception type and full text.
 */
#include "media/image/PngCodec.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "media/image/ImageLoader.h"
#include "platform/support/ImageTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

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

void Save(const DataFolder& folder, const std::string& name, const RefPtr<BufferImage>& image)
{
    ImageCodec::ForExtension(name)->SaveFile(folder.PathOf(name), image);
}

// PNG stores its integers most significant byte first: 16384 (0x4000) becomes 00 00 40 00.
std::string BigEndian32(std::uint32_t value)
{
    return Bytes({int(value >> 24), int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255)});
}

// The length counts the data only, while the checksum covers the type and the data but not the
// length. Mixing these up would make the reader reject the chunk before reaching what a test wants
// to check.
std::string Chunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + typed + BigEndian32(crc);
}

// A PNG file put together by hand: signature, header, the given compressed data, end.
std::string HandMadePng(std::uint32_t width, std::uint32_t height, int colorType, const std::string& rawRows)
{
    // compressBound gives the worst-case size that compress needs as room; compress then sets
    // length to the bytes really written, and the resize drops the rest.
    std::string compressed(compressBound(static_cast<uLong>(rawRows.size())), '\0');
    uLongf length = static_cast<uLongf>(compressed.size());
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
             reinterpret_cast<const Bytef*>(rawRows.data()), static_cast<uLong>(rawRows.size()));
    compressed.resize(length);
    // The five bytes after the size are bit depth 8, the colour type, and 0 for compression
    // method, filter method and no interlacing. Callers must put a filter byte in front of each
    // row in rawRows.
    const std::string header = BigEndian32(width) + BigEndian32(height) + Bytes({8, colorType, 0, 0, 0});
    return Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}) + Chunk("IHDR", header) +
           Chunk("IDAT", compressed) + Chunk("IEND", "");
}

TEST(PngCodecTest, StraightColoursArePremultipliedOnLoadAndPremultipliedFilesKeptAsStored)
{
    DataFolder folder;
    // Half-transparent red, and a transparent green that only a premultiplied file may keep.
    const std::string pixels = Bytes({255, 0, 0, 128, 0, 255, 0, 0});
    EncodeWithFfmpeg(folder.dir, "rgba", 2, 1, pixels, "a.png", "rgba");
    // Byte for byte the same file, so any difference between the two loads comes from the
    // extension.
    folder.dir.WriteFile("a.pngp", TempDir::ReadFile(folder.dir / "a.png"));

    const Loaded straight = Load(folder, "a.png");
    EXPECT_EQ(straight.alphaMode, ImageCodec::kAlphaPremultiplied);
    EXPECT_TRUE(straight.image->GetFormat()->Equals(*PixelFormat::FromName("rgba32")));
    // Red becomes 255 * 128 / 255 = 128, and the transparent green loses its colour.
    EXPECT_EQ(ReadColors(*straight.image), (std::vector<std::uint32_t>{Rgba(128, 0, 0, 128), 0}));

    const Loaded stored = Load(folder, "a.pngp");
    // The separate alpha mode tells users of the image that pixels with alpha 0 may still carry
    // colour, as the green one does here.
    EXPECT_EQ(stored.alphaMode, ImageCodec::kAlphaPremultipliedColoredTransparent);
    EXPECT_EQ(ReadColors(*stored.image),
              (std::vector<std::uint32_t>{Rgba(255, 0, 0, 128), Rgba(0, 255, 0, 0)}));
}

TEST(PngCodecTest, RgbFilesAreOpaqueWithThreeBytesPerPixel)
{
    DataFolder folder;
    EncodeWithFfmpeg(folder.dir, "rgb24", 3, 2,
                     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}), "rgb.png",
                     "rgb24");
    // Without alpha there is nothing to premultiply, so both extensions must give the same result.
    // The first pass merely writes rgb.png back over itself.
    for (const char* name : {"rgb.png", "rgb.pngp"})
    {
        SCOPED_TRACE(name);
        folder.dir.WriteFile(name, TempDir::ReadFile(folder.dir / "rgb.png"));
        const Loaded loaded = Load(folder, name);
        EXPECT_EQ(loaded.alphaMode, ImageCodec::kAlphaOpaque);
        EXPECT_TRUE(loaded.image->GetFormat()->Equals(*PixelFormat::FromName("rgb24")));
        EXPECT_EQ(ReadColors(*loaded.image),
                  (std::vector<std::uint32_t>{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255),
                                              Rgba(10, 11, 12, 255), Rgba(13, 14, 15, 255),
                                              Rgba(16, 17, 18, 255)}));
    }
}

TEST(PngCodecTest, ImagesAreAcceptedUpToSixteenThousandPixelsASide)
{
    DataFolder folder;
    // The limit holds for each side by itself, so 16384 passes and 16385 fails in either
    // direction, even for an image one pixel thick.
    const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        bool accepted;
    } cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& c : cases)
    {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(name);
        EncodeWithFfmpeg(folder.dir, "rgb24", c.width, c.height,
                         std::string(std::size_t(c.width) * c.height * 3, 'r'), name, "rgb24");
        if (c.accepted)
        {
            const Loaded loaded = Load(folder, name);
            EXPECT_EQ(loaded.image->GetWidth(), c.width);
            EXPECT_EQ(loaded.image->GetHeight(), c.height);
        }
        else
            // Said as what it is: the picture is too large, not of features the codec lacks.
            ExpectThrowText<BadImageFormatException>(
                [&] { Load(folder, name); }, "PNG '" + name + "' is too large: " + std::to_string(c.width) +
                                                 " x " + std::to_string(c.height) +
                                                 " pixels, more than 16384 on a side.");
    }
}

TEST(PngCodecTest, PaletteGreyAndSixteenBitFilesAreRefused)
{
    DataFolder folder;
    for (const char* format : {"pal8", "gray", "ya8", "rgb48be", "rgba64be", "gray16be"})
    {
        SCOPED_TRACE(format);
        const std::string name = std::string(format) + ".png";
        // The 12 bytes are 2 x 2 pixels of three bytes; ffmpeg converts them to the format under
        // test as it writes the file.
        EncodeWithFfmpeg(folder.dir, "rgb24", 2, 2, std::string(12, 'p'), name, format);
        ExpectThrowText<BadImageFormatException>([&] { Load(folder, name); },
                                                 "PNG file uses unsupported features.");
    }
}

TEST(PngCodecTest, DamagedFilesFailWithTheirOwnTexts)
{
    DataFolder folder;
    EncodeWithFfmpeg(folder.dir, "rgba", 8, 8, std::string(256, 'a'), "good.png", "rgba");
    const std::string good = TempDir::ReadFile(folder.dir / "good.png");
    std::string badCrc = good;
    // The checksum starts at 8 (signature) + 4 (length) + 4 (type) + 13 (header data) = 29.
    // Flipping one bit is certain to make it wrong.
    badCrc[29] ^= 1; // the header chunk's checksum
    // The text depends on how far reading gets. Without all eight signature bytes the file is not
    // a PNG; with them, later damage is a read failure. Twenty bytes end right after the width,
    // and cutting 20 from the end removes the 12-byte IEND chunk and 8 bytes before it.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"empty.png", "", "File is not a valid PNG image."},
        {"seven.png", good.substr(0, 7), "File is not a valid PNG image."},
        {"notpng.png", "GIF89a" + std::string(100, '\0'), "File is not a valid PNG image."},
        {"signature.png", good.substr(0, 8), "Unable to read PNG file."},
        {"halfheader.png", good.substr(0, 20), "Unable to read PNG file."},
        {"badcrc.png", badCrc, "Unable to read PNG file."},
        {"cut.png", good.substr(0, good.size() - 20), "Unable to read PNG file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.dir.WriteFile(c.name, c.bytes);
        ExpectThrowText<BadImageFormatException>([&] { Load(folder, c.name); }, c.text);
    }
}

TEST(PngCodecTest, SavedFilesHoldStraightColoursAndTheSourceStaysPremultiplied)
{
    DataFolder folder;
    const std::vector<std::uint32_t> premultiplied{Rgba(128, 0, 0, 128), Rgba(0, 0, 0, 0),
                                                   Rgba(10, 20, 30, 255), Rgba(0, 64, 0, 64)};
    const RefPtr<BufferImage> image = MakeImage("rgba32", 2, 2, premultiplied);

    Save(folder, "straight.png", image);
    // Saving must not divide the caller's pixels in place.
    EXPECT_EQ(ReadColors(*image), premultiplied);
    // Straight values come from dividing by alpha: red 128 * 255 / 128 = 255 and green 64 * 255 /
    // 64 = 255. The opaque pixel is unchanged.
    EXPECT_EQ(DecodeWithFfmpeg(folder.dir, "straight.png", "rgba"),
              Bytes({255, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 255, 0, 64}));

    Save(folder, "stored.pngp", image);
    folder.dir.WriteFile("stored.png", TempDir::ReadFile(folder.dir / "stored.pngp"));
    // Here green stays 64 at alpha 64, so nothing was divided.
    EXPECT_EQ(DecodeWithFfmpeg(folder.dir, "stored.png", "rgba"),
              Bytes({128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 64, 0, 64}));

    // Our own reader gives the premultiplied colours back from either file.
    EXPECT_EQ(ReadColors(*Load(folder, "straight.png").image), premultiplied);
    EXPECT_EQ(ReadColors(*Load(folder, "stored.pngp").image), premultiplied);
}

TEST(PngCodecTest, ImagesWithoutAlphaAreSavedAsRgb)
{
    DataFolder folder;
    const std::vector<std::uint32_t> colors{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255)};
    // The formats differ in channel order and, for bgr32, in pixel size, yet the file must come
    // out the same: three bytes per pixel, red first.
    for (const char* format : {"rgb24", "bgr24", "bgr32"})
    {
        SCOPED_TRACE(format);
        Save(folder, "opaque.png", MakeImage(format, 3, 1, colors));
        const std::string file = TempDir::ReadFile(folder.dir / "opaque.png");
        // Guards the index below; the assertion ends the test if the file is too short.
        ASSERT_GT(file.size(), 26u);
        // Offset 25 is 16 bytes of signature, length and type, 8 of width and height, and 1 of bit
        // depth.
        EXPECT_EQ(file[25], 2) << "colour type RGB";
        EXPECT_EQ(DecodeWithFfmpeg(folder.dir, "opaque.png", "rgb24"), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        const Loaded loaded = Load(folder, "opaque.png");
        EXPECT_EQ(loaded.alphaMode, ImageCodec::kAlphaOpaque);
        EXPECT_EQ(ReadColors(*loaded.image), colors);
    }
}

TEST(PngCodecTest, EmptyImageCannotBeWritten)
{
    DataFolder folder;
    ExpectThrowText<BadImageFormatException>(
        [&] { Save(folder, "empty.png", MakeImage("rgba32", 0, 0, {})); }, "Unable to write PNG file.");
}

// A header may claim a gibibyte of pixels over a few bytes of data. The decoder must refuse such
// a file without making the pixel buffer, so it fails the same way with little address space.
TEST(PngCodecTest, HugeHeaderOverTinyDataIsRefusedBeforeThePixelsAreAllocated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    DataFolder folder;
    // Each side is just within the accepted limit, so the size check does not catch this file. Its
    // pixels would take 16384 * 16384 * 4 bytes = 1 GiB, while the 4096 raw bytes do not fill even
    // one row of 65537.
    folder.dir.WriteFile("huge.png", HandMadePng(16384, 16384, 6, std::string(4096, '\0')));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set in a child process, so it cannot starve the tests that follow. At 768 MiB
    // of address space a 1 GiB buffer cannot be reserved, even if it were never touched. Only the
    // soft limit changes; the hard one is passed back as read.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 768ull << 20;
            setrlimit(RLIMIT_AS, &limit);
            try
            {
                Load(folder, "huge.png");
            }
            catch (const BadImageFormatException& error)
            {
                // Exit codes tell the outcomes apart: 0 for the expected text, 1 for another text,
                // 2 for a failed allocation and 3 for a load that succeeded.
                std::_Exit(std::string(error.what()) == "Unable to read PNG file." ? 0 : 1);
            }
            catch (const std::bad_alloc&)
            {
                std::_Exit(2);
            }
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
#endif
}

// Shows that HandMadePng makes files the reader accepts, so the refusal of the huge file is not
// owed to badly built chunks. Each row is 1 + 2 * 3 = 7 bytes, 14 in all.
TEST(PngCodecTest, HandMadeFilesDecodeThroughTheSameReader)
{
    DataFolder folder;
    // Two rows of two RGB pixels, each row with filter byte 0.
    folder.dir.WriteFile("hand.png",
                         HandMadePng(2, 2, 2, Bytes({0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12})));
    EXPECT_EQ(ReadColors(*Load(folder, "hand.png").image),
              (std::vector<std::uint32_t>{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255),
                                          Rgba(10, 11, 12, 255)}));
}

} // namespace
} // namespace Corvanth
