/*
 * Exercises the PC1 codec from both sides: files it saves are compared word for word, and files
 * put together by hand probe what it accepts and refuses. A file is a 32-byte header, an optional
 * block that is skipped, and a stream of 16-bit tokens with their payload. HandMadePC1 builds such
 * files and can make the header disagree with the contents; LoadBytes writes them to disk and
 * loads them through ImageCodec. The last two tests run under a memory limit to show that bad
 * headers are refused before pixels are allocated.
 */
#include "media/image/PC1Codec.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::ExpectThrowText;
using Testing::MakeImage;
using Testing::ReadColors;
using Testing::Rgba;
using Testing::TempDir;

// Low byte first whatever the machine's own order: 615530 is 0x0009646A and becomes 6A 64 09 00.
std::string Le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The same order for 16-bit words, so 0xF800 becomes 00 F8. Tokens and their payload words are
// both written this way.
std::string Words(std::initializer_list<std::uint16_t> words)
{
    std::string bytes;
    for (const std::uint16_t word : words)
    {
        bytes.push_back(static_cast<char>(word));
        bytes.push_back(static_cast<char>(word >> 8));
    }
    return bytes;
}

// A PC1 file put together by hand; by default the header's token length is that of the tokens.
struct HandMadePC1
{
    HandMadePC1() = default;
    // In the initialisers the name outside the brackets is the member and the one inside is the
    // parameter. The remaining members keep their defaults and are set afterwards by the cases
    // that need them.
    HandMadePC1(std::uint32_t width, std::uint32_t height, std::string tokens, std::uint32_t version = 2)
        : width(width), height(height), tokens(std::move(tokens)), version(version)
    {
    }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string tokens;
    std::uint32_t version = 2;
    std::string block;
    // Left empty, the header tells the truth about the tokens; a value here makes it claim some
    // other length.
    std::optional<std::uint32_t> tokenLength;
    std::string magic = "PC1f";
    // Placed after the tokens and counted by no length in the header.
    std::string trailing;

    // Four bytes of magic and seven 32-bit fields make the 32-byte header; then come the block,
    // the tokens and the trailing bytes. The block length is taken from the block itself, so only
    // the token length can be made to disagree.
    std::string Bytes() const
    {
        return magic + Le32(width) + Le32(height) + Le32(PC1Codec::kFormatTag) +
               Le32(tokenLength.value_or(static_cast<std::uint32_t>(tokens.size()))) + Le32(version) +
               Le32(static_cast<std::uint32_t>(block.size())) + Le32(0) + block + tokens + trailing;
    }
};

// Starts from an empty image and hands back what the codec put there; errors pass through to the
// caller.
RefPtr<BufferImage> LoadFile(const DataFolder& folder, const std::string& name,
                             const ImageLoadOptions& options, std::int32_t& alphaMode)
{
    RefPtr<BufferImage> image;
    ImageCodec::ForExtension(name)->LoadFile(folder.PathOf(name), image, options, alphaMode);
    return image;
}

// Each call has a DataFolder of its own, so cases cannot see each other's files. The name "a.pc1"
// matters, because the size errors quote it.
RefPtr<BufferImage> LoadBytes(const std::string& bytes, const ImageLoadOptions& options = {})
{
    DataFolder folder;
    folder.dir.WriteFile("a.pc1", bytes);
    std::int32_t alphaMode = -1;
    return LoadFile(folder, "a.pc1", options, alphaMode);
}

// Colours are stored as 5, 6 and 5 bits, with red in the top five. Red 248 is 31 * 8, the largest
// value that survives the trip, and its word is 0xF800.
constexpr std::uint32_t kRed = Rgba(248, 0, 0, 255);
constexpr std::uint16_t kRedWord = 0xF800;

TEST(PC1CodecTest, SavedFilesHoldTheHeaderAndTokensAndLoadBack)
{
    DataFolder folder;
    const std::vector<std::uint32_t> colors{Rgba(255, 0, 0, 255), Rgba(9, 9, 9, 0), Rgba(0, 255, 0, 128),
                                            Rgba(1, 2, 3, 0),     Rgba(7, 7, 7, 0), Rgba(0, 0, 255, 255)};
    ImageCodec::ForExtension("a.pc1")->SaveFile(folder.PathOf("a.pc1"), MakeImage("rgba32", 3, 2, colors));
    // Word by word: 0x4001 is a run of one opaque pixel, followed by its colour; 0x8001 skips one
    // transparent pixel; 0x6001 is one translucent pixel, followed by alpha 0x80 and then green.
    // 0xC002 ends the row and skips two pixels of the next, where 0x4001 places blue. 0xC000 ends
    // that row and 0x0000 ends the picture.
    const std::string tokens =
        Words({0x4001, 0xF800, 0x8001, 0x6001, 0x0080, 0x07E0, 0xC002, 0x4001, 0x001F, 0xC000, 0x0000});
    const std::string file = TempDir::ReadFile(folder.dir / "a.pc1");
    EXPECT_EQ(file, "PC1f" + Le32(3) + Le32(2) + Le32(615530) +
                        Le32(static_cast<std::uint32_t>(tokens.size())) + Le32(2) + Le32(0) + Le32(0) +
                        tokens);

    std::int32_t alphaMode = -1;
    const RefPtr<BufferImage> image = LoadFile(folder, "a.pc1", {}, alphaMode);
    EXPECT_EQ(alphaMode, ImageCodec::kAlphaPremultiplied);
    EXPECT_TRUE(image->GetFormat()->Equals(*PixelFormat::FromName("rgba32")));
    // Not the colours that went in: 255 comes back as 248 in five bits and 252 in six, and
    // transparent pixels lose their colour. Alpha 128 is unchanged because it has a word of its
    // own.
    EXPECT_EQ(ReadColors(*image), (std::vector<std::uint32_t>{Rgba(248, 0, 0, 255), 0, Rgba(0, 252, 0, 128),
                                                              0, 0, Rgba(0, 0, 248, 255)}));
}

TEST(PC1CodecTest, OtherFormatsAreConvertedBeforeEncoding)
{
    DataFolder folder;
    // 16, 32 and 64 fit the 5-6-5 bits without loss, so the comparison can be exact, and since
    // they differ, swapped channels would show.
    ImageCodec::ForExtension("b.pc1")->SaveFile(folder.PathOf("b.pc1"),
                                                MakeImage("bgr24", 2, 1, {Rgba(16, 32, 64, 255), kRed}));
    std::int32_t alphaMode = -1;
    EXPECT_EQ(ReadColors(*LoadFile(folder, "b.pc1", {}, alphaMode)),
              (std::vector<std::uint32_t>{Rgba(16, 32, 64, 255), kRed}));
}

TEST(PC1CodecTest, HeaderVariantsThatLoad)
{
    // The end token comes after one pixel of two; the pixel never reached must read as transparent
    // zero.
    const std::string redThenEnd = Words({0x4001, kRedWord, 0x0000});
    HandMadePC1 trailing{2, 1, redThenEnd};
    HandMadePC1 withBlock{2, 1, redThenEnd};
    // Three bytes put the tokens at offset 35, so the reader must cope with words that start at an
    // odd address.
    withBlock.block = "\x01\x02\x03";
    trailing.trailing = Words({0x2000});
    const struct
    {
        const char* name;
        HandMadePC1 file;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<std::uint32_t> colors;
    } cases[] = {
        {"empty picture", {0, 0, ""}, 0, 0, {}},
        {"version 1 reads like version 2", {2, 1, redThenEnd, 1}, 2, 1, {kRed, 0}},
        {"the block after the header is skipped", withBlock, 2, 1, {kRed, 0}},
        {"bytes after the tokens are ignored", trailing, 2, 1, {kRed, 0}},
        {"a side of the texture limit", {32768, 1, Words({0x0000})}, 32768, 1,
         std::vector<std::uint32_t>(32768)},
        {"no rows but a texture's width", {32768, 0, ""}, 32768, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The picture without rows has no tokens either, and still loads; with a row, missing
        // tokens are an error, as the next test shows.
        const RefPtr<BufferImage> image = LoadBytes(c.file.Bytes());
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(ReadColors(*image), c.colors);
    }
}

TEST(PC1CodecTest, FaultyFilesFailWithTheirTexts)
{
    const std::string end = Words({0x0000});
    HandMadePC1 tooNew{1, 1, end, 3};
    HandMadePC1 versionZero{1, 1, end, 0};
    HandMadePC1 badMagic{1, 1, end};
    badMagic.magic = "PC1F";
    HandMadePC1 tokensPastFile{1, 1, end};
    // The header claims two words where the file has one.
    tokensPastFile.tokenLength = 4;
    HandMadePC1 blockPastFile{1, 1, ""};
    blockPastFile.block = "ab";
    // The file has 34 bytes. Block and tokens would each fit after the header alone, but 32 + 2 +
    // 2 is 36, so the lengths must be checked as a sum.
    blockPastFile.tokenLength = 2;
    // Three bytes that are all present, so the fault is the odd length and not a missing byte.
    HandMadePC1 oddTokens{1, 1, end + "x"};
    // The header gives one word, but the opaque run needs two: the word after the tokens must not
    // be taken as its colour.
    HandMadePC1 payloadPastTokens{2, 1, Words({0x4002, kRedWord})};
    payloadPastTokens.trailing = Words({kRedWord, 0x0000});
    HandMadePC1 noTokens{1, 1, ""};
    // The pixel count is 2^32, which wraps to 0 in 32 bits, so the sides must be checked by
    // themselves.
    HandMadePC1 hugePicture{65536, 65536, end};
    HandMadePC1 badToken{1, 1, Words({0xE001})};
    HandMadePC1 oneTooWide{32769, 1, end};
    // Zero columns make the pixel count zero, so no check on total size would catch these rows.
    HandMadePC1 fourBillionRows{0, 0xFFFFFFFFu, end};
    // Both sides fit a texture, but the pixels would take 4 GiB.
    HandMadePC1 pastTheBudget{32768, 32768, end};

    const struct
    {
        const char* name;
        // Apart from the file cut to 31 bytes, one short of a header, these files have a full
        // header and fail on a field, a length or a token.
        std::string bytes;
        const char* error;
    } cases[] = {
        {"31 bytes", HandMadePC1{}.Bytes().substr(0, 31), "File too small to be a valid PC1 image."},
        {"magic", badMagic.Bytes(), "PC1 is invalid."},
        {"version 0", versionZero.Bytes(), "PC1 is invalid."},
        {"version 3", tooNew.Bytes(), "PC1 version is unsupported (too new)."},
        {"tokens past the file", tokensPastFile.Bytes(), "PC1 is incomplete."},
        {"block past the file", blockPastFile.Bytes(), "PC1 is incomplete."},
        {"odd token length", oddTokens.Bytes(), "PC1 tokens are of the wrong size."},
        {"payload past the tokens", payloadPastTokens.Bytes(), "PC1 is incomplete."},
        {"rows but no tokens", noTokens.Bytes(), "PC1 is incomplete."},
        {"more pixels than a texture holds", hugePicture.Bytes(),
         "PC1 'a.pc1' is too large: 65536 x 65536 pixels, more than the texture limit of 32768 on a side."},
        {"one pixel wider than a texture", oneTooWide.Bytes(),
         "PC1 'a.pc1' is too large: 32769 x 1 pixels, more than the texture limit of 32768 on a side."},
        {"no columns but four billion rows", fourBillionRows.Bytes(),
         "PC1 'a.pc1' is too large: 0 x 4294967295 pixels, more than the texture limit of 32768 on a side."},
        {"past the decoded-surface budget", pastTheBudget.Bytes(),
         "PC1 'a.pc1' is too large: 32768 x 32768 pixels of 4 bytes take 4096 MiB, more than the 1024 MiB "
         "that one decoded surface may take."},
        {"unknown token", badToken.Bytes(), "Unrecognized PC2 token while decoding."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The exact text matters as much as the type, since the same exception class serves for
        // each of these faults.
        ExpectThrowText<BadImageFormatException>([&] { LoadBytes(c.bytes); }, c.error);
    }
}

TEST(PC1CodecTest, CropTakesTheTopLeftPartOnlyForRectanglesAtTheOriginInsideThePicture)
{
    // 3 x 2: red at (0, 0) and (2, 1).
    const std::string bytes =
        HandMadePC1{3, 2, Words({0x4001, kRedWord, 0xC000, 0x8002, 0x4001, kRedWord, 0xC000, 0x0000})}
            .Bytes();
    const struct
    {
        const char* name;
        // Zero switches cropping off, and the rectangle is then ignored.
        std::uint8_t flag;
        // The sides go left, right, top, bottom: {0, 2, 0, 1} is the first two columns of the
        // first row. A rectangle that does not qualify raises no error; the whole picture is
        // loaded instead.
        RectI crop;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {"top-left 2 x 1", 1, {0, 2, 0, 1}, 2, 1},
        {"whole picture", 1, {0, 3, 0, 2}, 3, 2},
        {"empty", 1, {0, 0, 0, 0}, 0, 0},
        {"flag clear", 0, {0, 2, 0, 1}, 3, 2},
        {"not at the left", 1, {1, 2, 0, 1}, 3, 2},
        {"not at the top", 1, {0, 2, 1, 2}, 3, 2},
        {"wider than the picture", 1, {0, 4, 0, 1}, 3, 2},
        {"taller than the picture", 1, {0, 1, 0, 3}, 3, 2},
        {"negative right", 1, {0, -1, 0, 1}, 3, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageLoadOptions options;
        options.cropFlag = c.flag;
        options.crop = c.crop;
        const RefPtr<BufferImage> image = LoadBytes(bytes, options);
        // A wrong size stops the test here, before the colours are compared by position.
        ASSERT_EQ(image->GetWidth(), c.width);
        ASSERT_EQ(image->GetHeight(), c.height);
        const std::vector<std::uint32_t> colors = ReadColors(*image);
        // Width 3 means the whole picture, whether it was asked for or was the fallback, so its
        // six pixels are compared.
        if (c.width == 3)
        {
            EXPECT_EQ(colors, (std::vector<std::uint32_t>{kRed, 0, 0, 0, 0, kRed}));
        }
        else if (!colors.empty())
        {
            // A real crop must still start with the red corner. The empty crop has no pixel to
            // index and is kept out by the condition.
            EXPECT_EQ(colors[0], kRed);
        }
    }
}

// A header may claim gigabytes of pixels over a few bytes; its lengths are checked against the
// file before the pixel buffer is made, so it fails the same way with little address space.
TEST(PC1CodecTest, LyingHeaderIsRefusedBeforeThePixelsAreAllocated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    // Each side is within 32768, but the pixels would take 3.6 GB, over the budget for one
    // surface. The text expected is nevertheless the one for an incomplete file, so the lengths
    // must be checked before the budget.
    HandMadePC1 file{30000, 30000, Words({0x0000})};
    file.tokenLength = 1000;
    DataFolder folder;
    folder.dir.WriteFile("huge.pc1", file.Bytes());
    // In this style the child runs the test program afresh instead of going on from a fork of the
    // parent. The memory limit is set in the child, so later tests are not affected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the outcomes apart: 0 is the expected error, 1 the same exception with
    // another text, 2 memory running out and 3 a load that succeeded. The limit is 768 MiB of
    // address space, far less than the pixels would need.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 768ull << 20;
            setrlimit(RLIMIT_AS, &limit);
            try
            {
                std::int32_t alphaMode = -1;
                LoadFile(folder, "huge.pc1", {}, alphaMode);
            }
            catch (const BadImageFormatException& error)
            {
                // _Exit ends the child at once, without running destructors or exit handlers under
                // the tight limit.
                std::_Exit(std::string(error.what()) == "PC1 is incomplete." ? 0 : 1);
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

// 34 bytes: a header of 2^30 x 1 pixels and the one word that ends the picture. Every length in
// it agrees with the file, so only the side tells that no texture can show it; loading it used to
// allocate and fill 4 GiB. Refused from the header, it fails the same way with little address space.
TEST(PC1CodecTest, ASideNoTextureCanHaveIsRefusedBeforeThePixelsAreAllocated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    // At 4 bytes a pixel, 2^30 pixels are 4 GiB, which cannot fit under the 768 MiB limit set
    // below.
    const std::string bytes = HandMadePC1{1u << 30, 1, Words({0x0000})}.Bytes();
    // 32 bytes of header and one word; the test means little if the file is not this small.
    ASSERT_EQ(bytes.size(), 34u);
    DataFolder folder;
    // Lying in a subfolder, the file also shows that the error quotes the whole path and not just
    // the file name.
    folder.dir.WriteFile("Art/wide.pc1", bytes);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 768ull << 20;
            setrlimit(RLIMIT_AS, &limit);
            try
            {
                std::int32_t alphaMode = -1;
                LoadFile(folder, "Art/wide.pc1", {}, alphaMode);
            }
            catch (const BadImageFormatException& error)
            {
                const bool expected = std::string(error.what()) ==
                                      "PC1 'Art/wide.pc1' is too large: 1073741824 x 1 pixels, more than the "
                                      "texture limit of 32768 on a side.";
                // The child's error output is shown when the death test fails, so a changed
                // message can be read there.
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(expected ? 0 : 1);
            }
            catch (const std::bad_alloc&)
            {
                // Reaching this means that the pixels were asked for before the side was checked.
                std::_Exit(2);
            }
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace Corvanth
