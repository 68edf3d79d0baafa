/*
 * Saves and loads screenshots through the codec that ImageCodec picks for ".fsa" and compares the
 * result with bytes built by hand. A saved file is a 128-byte header followed by three bytes per
 * pixel, blue first, with no padding between rows. FsaHeader supplies both the header a save must
 * produce and, with single fields altered, the ones a load must refuse. Load hides the codec
 * lookup, and DataFolder gives each test a folder of its own to work in.
 */
#include "media/image/FsaCodec.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "platform/support/ImageTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Bytes;
using Testing::DataFolder;
using Testing::ExpectThrowText;
using Testing::MakeImage;
using Testing::ReadColors;
using Testing::Rgba;
using Testing::TempDir;

// Width and height go in low byte first, so a width of 3 becomes the bytes 3, 0 and 65535 becomes
// 255, 255. The resize fills the rest up to kHeaderSize with zeros, so comparing a whole header
// also requires zeros there.
std::string FsaHeader(const std::string& magic, int version, std::uint16_t width, std::uint16_t height)
{
    std::string header = magic + Bytes({version, 24, width & 255, width >> 8, height & 255, height >> 8});
    header.resize(FsaCodec::kHeaderSize, '\0');
    return header;
}

void Load(const DataFolder& folder, const std::string& name, RefPtr<BufferImage>& image,
          std::int32_t& alphaMode)
{
    ImageCodec::ForExtension(name)->LoadFile(folder.PathOf(name), image, {}, alphaMode);
}

TEST(FsaCodecTest, SavedScreenshotsHoldTheHeaderAndRowsTopFirst)
{
    DataFolder folder;
    const std::vector<std::uint32_t> colors{Rgba(1, 2, 3, 255),    Rgba(4, 5, 6, 255),
                                            Rgba(7, 8, 9, 255),    Rgba(10, 11, 12, 255),
                                            Rgba(13, 14, 15, 255), Rgba(16, 17, 18, 255)};
    ImageCodec::ForExtension("s.fsa")->SaveFile(folder.PathOf("s.fsa"), MakeImage("rgba32", 3, 2, colors));
    const std::string file = TempDir::ReadFile(folder.dir / "s.fsa");
    // 3 x 2 pixels of 3 bytes are 18 bytes, 146 with the header; a row padded to 12 bytes would
    // fail here.
    ASSERT_EQ(file.size(), 128u + 3 * 3 * 2);
    EXPECT_EQ(file.substr(0, 128), FsaHeader("FSA", 1, 3, 2));
    EXPECT_EQ(file.substr(128), Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));

    RefPtr<BufferImage> image;
    // No expected result is -1, so the check below passes only if the load sets the mode.
    std::int32_t alpha = -1;
    Load(folder, "s.fsa", image, alpha);
    EXPECT_EQ(alpha, ImageCodec::kAlphaOpaque);
    EXPECT_TRUE(image->GetFormat()->Equals(*PixelFormat::FromName("bgr24")));
    EXPECT_EQ(ReadColors(*image), colors);
}

TEST(FsaCodecTest, HeaderFaultsHaveTheirOwnTexts)
{
    // 2 x 2 pixels of 3 bytes need exactly 12, so each case that appends them whole has just its
    // header fault.
    const std::string pixels(12, '\x40');
    const struct
    {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"short", FsaHeader("FSA", 1, 2, 2).substr(0, 127), "File too small to be a valid screenshot."},
        {"magic", FsaHeader("FSB", 1, 2, 2) + pixels, "Not a valid screenshot."},
        {"version 0", FsaHeader("FSA", 0, 2, 2) + pixels, "Not a valid screenshot."},
        {"version 2", FsaHeader("FSA", 2, 2, 2) + pixels, "Screenshot format version is unsupported."},
        {"one byte short", FsaHeader("FSA", 1, 2, 2) + pixels.substr(1), "Screenshot file is incomplete."},
        // 12.9 GB of pixels claimed by a 128-byte file: refused before any pixel memory is asked for.
        {"huge", FsaHeader("FSA", 1, 65535, 65535), "Screenshot file is incomplete."},
    };
    DataFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.dir.WriteFile("case.fsa", c.bytes);
        RefPtr<BufferImage> image;
        std::int32_t alpha = -1;
        ExpectThrowText<BadImageFormatException>([&] { Load(folder, "case.fsa", image, alpha); }, c.text);
    }
}

TEST(FsaCodecTest, ImagesTooWideForTheSixteenBitHeaderAreNotSaved)
{
    DataFolder folder;
    // 65536 is one more than 16 bits can hold; cut to the header's two bytes it would read as 0.
    const std::vector<std::uint32_t> row(65536, Rgba(1, 1, 1, 255));
    ExpectThrowText<FileException>(
        [&] {
            ImageCodec::ForExtension("w.fsa")->SaveFile(folder.PathOf("w.fsa"),
                                                        MakeImage("rgb24", 65536, 1, row));
        },
        "Image is too large for a screenshot file.");
    // The width has to be refused before the file is created, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "w.fsa"));

    ImageCodec::ForExtension("w.fsa")->SaveFile(
        folder.PathOf("w.fsa"), MakeImage("rgb24", 65535, 1, std::vector<std::uint32_t>(65535, 0)));
    EXPECT_EQ(std::filesystem::file_size(folder.dir / "w.fsa"), 128u + 3 * 65535);
}

} // namespace
} // namespace Corvanth
