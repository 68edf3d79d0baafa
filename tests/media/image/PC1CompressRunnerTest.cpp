/*
 * Checks the run-length token stream that CompressRunner writes and reads: 16-bit words whose top
 * three bits give the kind and whose low 13 bits give a count. Encode and Decode wrap the two
 * directions for whole, tightly packed pictures, so tests can compare words or pixels as plain
 * vectors. The encoder is held to exact words for chosen pictures and to a round trip over random
 * ones. The decoder is also fed streams written by hand, which reach token kinds, clipping and
 * errors that the expected encoder outputs do not show.
 */
#include "media/image/PC1CompressRunner.h"

#include "media/support/MediaTestSupport.h"
#include "core/Exceptions.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

using PC1::CompressRunner;
using Testing::ExpectThrowText;
using Testing::Rgba;
using Words = std::vector<std::uint16_t>;

Words Encode(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels)
{
    Words tokens;
    CompressRunner::Compress(width, height, reinterpret_cast<const std::uint8_t*>(pixels.data()), width * 4,
                             tokens);
    return tokens;
}

// Words go out low byte first, the order Decompress reads: 0x4001 becomes 01 40.
std::vector<std::uint8_t> Bytes(const Words& words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t word : words)
    {
        bytes.push_back(static_cast<std::uint8_t>(word));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

// Decodes into a width x height block that starts filled with a marker colour, so a pixel the
// decoder left alone stands out.
std::vector<std::uint32_t> Decode(const Words& words, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF);
    const std::vector<std::uint8_t> bytes = Bytes(words);
    // No mask is passed, and the rectangle goes in as left, right, top, bottom.
    CompressRunner::Decompress(bytes, reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, nullptr, 0,
                               0, 0, width, 0, height);
    return pixels;
}

Words Repeat(std::uint16_t word, std::size_t count)
{
    // The parentheses matter: braces would select the initializer-list constructor instead of
    // count copies of one word.
    return Words(count, word);
}

Words Join(std::initializer_list<Words> parts)
{
    Words joined;
    for (const Words& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

constexpr std::uint32_t kRed = Rgba(255, 0, 0, 255);
// 255 >> 3 is 31, and 31 << 11 is 0xF800. Decoding gives 31 << 3 = 248, not 255.
constexpr std::uint16_t kRedWord = 0xF800;
// Red as it comes back: each channel keeps only its RGB565 bits.
constexpr std::uint32_t kDecodedRed = Rgba(248, 0, 0, 255);

// An opaque run (0x4000) is followed by one colour word per pixel. A translucent run (0x6000) has
// its alphas first, two to a word with the earlier pixel in the low byte, so 1, 2, 3 become 0x0201
// and 0x0003. 0x8000 skips transparent pixels, 0xC000 ends a row and 0x0000 ends the image. The
// count in an end of row belongs to the next row's leading transparent pixels; short transparent
// tails of the current row get no token.
TEST(PC1CompressRunnerTest, EncodesRunsAsTheFormatLaysThemOut)
{
    const std::uint32_t t = 0;
    // Each channel holds the smallest value that survives RGB565: 8 >> 3, 4 >> 2 and 8 >> 3 are
    // all 1, which packs to 0x0821.
    const std::uint32_t half = Rgba(8, 4, 8, 128);
    const struct
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<std::uint32_t> pixels;
        Words tokens;
    } cases[] = {
        {"height 0", 5, 0, {}, {0x0000}},
        {"width 0", 0, 3, {}, {0xC000, 0xC000, 0xC000, 0x0000}},
        {"transparent row", 3, 1, {t, t, t}, {0xC000, 0x0000}},
        {"translucent run of 3",
         3,
         1,
         {Rgba(8, 0, 0, 1), Rgba(0, 4, 0, 2), Rgba(0, 0, 8, 3)},
         {0x6003, 0x0201, 0x0003, 0x0800, 0x0020, 0x0001, 0xC000, 0x0000}},
        {"leading transparent of the next row goes into the end of row",
         3,
         2,
         {kRed, t, t, t, t, half},
         {0x4001, kRedWord, 0xC002, 0x6001, 0x0080, 0x0821, 0xC000, 0x0000}},
        {"a transparent stretch between runs",
         4,
         1,
         {kRed, t, t, kRed},
         {0x4001, kRedWord, 0x8002, 0x4001, kRedWord, 0xC000, 0x0000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.width, c.height, c.pixels), c.tokens);
    }
}

TEST(PC1CompressRunnerTest, RunsAreSplitAt8191PixelsAndTheLastTransparentPieceEndsTheRow)
{
    std::vector<std::uint32_t> row(10001, 0);
    row[10000] = kRed;
    // The 10,000 transparent pixels split into 8191 (0x1FFF) and 1809 (0x711).
    EXPECT_EQ(Encode(10001, 1, row), (Words{0x9FFF, 0x8711, 0x4001, kRedWord, 0xC000, 0x0000}));

    // A row that ends in 10,000 transparent pixels; the next row starts with 3 of them.
    std::vector<std::uint32_t> rows(2 * 10001, 0);
    rows[0] = kRed;
    rows[10001 + 3] = kRed;
    // After the first red, one full piece of 8191 is written and the other 1809 pixels are left to
    // the end of row, whose count of 3 describes the next row. The second row has 9997 left, so
    // again one piece is written and 1806 are implied.
    EXPECT_EQ(Encode(10001, 2, rows),
              (Words{0x4001, kRedWord, 0x9FFF, 0xC003, 0x4001, kRedWord, 0x9FFF, 0xC000, 0x0000}));

    const std::vector<std::uint32_t> opaque(9000, kRed);
    // 8191 + 809 = 9000, and 0x329 is 809. The second piece needs its own token in front of its
    // colours.
    EXPECT_EQ(Encode(9000, 1, opaque),
              Join({{0x5FFF}, Repeat(kRedWord, 8191), {0x4329}, Repeat(kRedWord, 809), {0xC000, 0x0000}}));
}

TEST(PC1CompressRunnerTest, RoundTripKeepsAlphaExactlyAndColourToRgb565)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(23);
    const std::uint32_t width = 37, height = 11;
    std::vector<std::uint32_t> pixels(width * height);
    for (std::uint32_t& pixel : pixels)
    {
        const std::uint32_t kind = random() % 3;
        // The third kind stays within 1 to 254, so it cannot turn into a transparent or opaque
        // pixel by chance.
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random() % 254;
        pixel = (random() & 0xFFFFFF) | (alpha << 24);
    }
    const Words tokens = Encode(width, height, pixels);
    EXPECT_LE(tokens.size(), CompressRunner::WorstCaseTokenCount(width, height));
    const std::vector<std::uint32_t> decoded = Decode(tokens, width, height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Transparent pixels carry random colour here, which the format drops, so they must come
        // back as plain 0. For the rest the mask keeps all of alpha, five bits of red and blue and
        // six of green.
        const std::uint32_t expected = (pixels[i] >> 24) == 0 ? 0 : pixels[i] & 0xFFF8FCF8;
        EXPECT_EQ(decoded[i], expected);
    }
}

TEST(PC1CompressRunnerTest, DecodesIntoItsRectangleOnlyAndMarksOpaquePixelsInTheMask)
{
    // Stream rectangle (10, 13, 20, 22): three columns, two rows, drawn at (1, 1) of a 5 x 4 block
    // whose rows are padded to 6 pixels. The first row's run reaches past the right edge.
    const Words tokens{0x4004, kRedWord, kRedWord, kRedWord, 0x001F, 0xC001, 0xA001, 0x0040, 0x0000};
    std::vector<std::uint32_t> pixels(6 * 4, 0x11111111);
    std::uint32_t* first = pixels.data() + 6 + 1;
    auto mask = MakeRef<ImageAlphaHitTest>();
    mask->Resize(5, 4);
    const std::vector<std::uint8_t> bytes = Bytes(tokens);
    // The run of 4 meets a row of 3, so its last colour, 0x001F, is consumed but not drawn. 0xC001
    // then starts the second row with one transparent pixel, 0xA001 with alpha word 0x0040 makes
    // one white pixel without a colour word, and the end of image clears the third column.
    CompressRunner::Decompress(bytes, reinterpret_cast<std::uint8_t*>(first), 6 * 4, mask.Get(), 1, 1, 10, 13,
                               20, 22);
    const std::uint32_t o = 0x11111111, r = kDecodedRed, w = 0x40FFFFFF;
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{o, o, o, o, o, o, //
                                                  o, r, r, r, o, o, //
                                                  o, 0, w, 0, o, o, //
                                                  o, o, o, o, o, o}));
    // The translucent pixel at (2, 2) must leave its bit clear; only the three red ones set
    // theirs.
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(mask->GetBit(x, y), y == 1 && x >= 1 && x <= 3) << x << "," << y;
}

TEST(PC1CompressRunnerTest, EndOfImageClearsTheRestAndAnEndOfRowAfterTheLastRowEndsDecoding)
{
    EXPECT_EQ(Decode({0x4001, kRedWord, 0x0000}, 3, 2), (std::vector<std::uint32_t>{kDecodedRed, 0, 0, 0, 0, 0}));
    // The word after the last end of row is never read, so it may be anything, or missing.
    EXPECT_EQ(Decode({0x8001, 0x4001, kRedWord, 0xC000}, 2, 1), (std::vector<std::uint32_t>{0, kDecodedRed}));
    // 0x2000 is an unknown kind and would be refused if it were read.
    EXPECT_EQ(Decode({0xC000, 0x2000}, 2, 1), (std::vector<std::uint32_t>{0, 0}));
    // With no rows to fill, even the first word stays unread, although its kind, 0xE000, is an
    // error elsewhere.
    EXPECT_EQ(Decode({0xFFFF}, 0, 0), (std::vector<std::uint32_t>{}));
}

TEST(PC1CompressRunnerTest, UnknownKindsAndStreamsThatEndEarlyAreRefused)
{
    // Payload must be present in full, whatever the row width: 0x4009 still needs nine colour
    // words in a row of 2. 0xA003 needs two alpha words, since three alphas do not fit in one.
    const struct
    {
        const char* name;
        Words tokens;
        const char* error;
    } cases[] = {
        {"kind 0x2000", {0x2001, 0x0000}, "Unrecognized PC2 token while decoding."},
        {"kind 0xE000", {0x8001, 0xE000}, "Unrecognized PC2 token while decoding."},
        {"no end", {0x8001}, "PC1 is incomplete."},
        {"empty", {}, "PC1 is incomplete."},
        {"opaque colours missing", {0x4002, kRedWord}, "PC1 is incomplete."},
        {"translucent colours missing", {0x6002, 0x2020, kRedWord}, "PC1 is incomplete."},
        {"alpha words missing", {0xA003, 0x2020}, "PC1 is incomplete."},
        {"payload of a run past the edge", {0x4009, kRedWord, kRedWord}, "PC1 is incomplete."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectThrowText<BadImageFormatException>([&] { Decode(c.tokens, 2, 2); }, c.error);
    }

    // Every proper prefix of a real stream fails rather than leaving pixels undescribed.
    std::vector<std::uint32_t> pixels(16 * 3, Rgba(10, 20, 30, 100));
    // One opaque pixel splits the first row's translucent run, so the cuts below fall inside both
    // kinds of payload.
    pixels[5] = kRed;
    const Words tokens = Encode(16, 3, pixels);
    // The loop stops before the prefix that lacks only the closing 0x0000, because that one
    // decodes: the last end of row already finishes the picture.
    for (std::size_t length = 0; length + 1 < tokens.size(); ++length)
        ExpectThrowText<BadImageFormatException>(
            [&] { Decode(Words(tokens.begin(), tokens.begin() + length), 16, 3); }, "PC1 is incomplete.");
}

TEST(PC1CompressRunnerTest, AnOddTrailingByteIsNotAWord)
{
    // The first two bytes form 0x4001, a run of one opaque pixel; the lone third byte is only half
    // of its colour.
    std::vector<std::uint8_t> bytes{0x01, 0x40, 0x00};
    std::uint32_t pixel = 0;
    ExpectThrowText<BadImageFormatException>(
        [&] {
            CompressRunner::Decompress(bytes, reinterpret_cast<std::uint8_t*>(&pixel), 4, nullptr, 0, 0, 0, 1,
                                       0, 1);
        },
        "PC1 is incomplete.");
}

} // namespace
} // namespace Corvanth
