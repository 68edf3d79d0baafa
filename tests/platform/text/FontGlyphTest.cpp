/*
 * Checks how text is measured, fitted to a width, trimmed and drawn, using real outline fonts and
 * a small bitmap font generated here. The usual path is to measure a text, pass that rectangle and
 * a list of colour spans to the rasteriser, and read the resulting image back as packed pixels.
 * Those pixels are then compared with arithmetic on glyph metrics, with another drawing of the
 * same text, or with a slow reference blend written out in this code. The rectangle sets both the
 * image size and its origin, so pixel comparisons rely on two drawings sharing the same bounds.
 * The later tests repeat such comparisons while glyph copies and open font files are being
 * replaced, and count file reads to show that cached glyphs are reused.
 */
#include "platform/support/TextTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/vfs/FileSystem.h"
#include "data/stream/Stream.h"
#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"
#include "platform/text/FontSize.h"
#include "platform/text/FreeTypeLibrary.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectText;
using Testing::FontFolder;
using Testing::ReadTextPixels;
using Testing::TextPixels;

// Opaque white makes each premultiplied channel equal to the glyph coverage, so a white drawing
// doubles as a coverage map for the tests below.
constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);
constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kBlue = Color::FromArgb(255, 0, 0, 255);
// Not mapped by any font.
constexpr char16_t kUnmapped = u'\uFFFF';

// Keeps the spans in the order listed, which matters because later spans are drawn over earlier
// ones. A span is start, exclusive end and colour: {0, 3, kRed} covers characters 0, 1 and 2. Add,
// used elsewhere, takes colour, count and start instead.
ColorSpans Spans(std::initializer_list<ColorSpan> list)
{
    ColorSpans spans;
    for (const ColorSpan& span : list)
        spans.Append(span);
    return spans;
}

class FontGlyphTest : public testing::Test
{
protected:
    // Uses m_fonts while initialising m_manager, so m_fonts has to stay declared before it. The
    // scale of 1.0 makes point sizes equal pixel sizes in these tests.
    FontGlyphTest() : m_manager(GC::New<FontManager>(m_fonts.fileSystem, 1.0f))
    {
        m_sans = m_fonts.Size(m_manager, "DejaVuSans.ttf", 16);
    }
    // The manager and its sizes are garbage-collected objects held by raw pointers, so nothing
    // here deletes them. The collection runs in the destructor body, before m_fonts is destroyed
    // as a member.
    ~FontGlyphTest() override { CollectText(nullptr); }

    // The text in one colour, measured first.
    TextPixels Render(FontSize* font, const std::u16string& text, Color color = kWhite, bool srgb = false)
    {
        // The image gets exactly the measured rectangle, so two calls with the same font and text
        // give images that can be compared index by index.
        RectI bounds = font->MeasureText(text.c_str(), text.size());
        ColorSpans spans;
        spans.Add(color, static_cast<std::uint32_t>(text.size()), 0);
        return ReadTextPixels(*font->RasterizeText(text.c_str(), text.size(), bounds, spans, srgb));
    }

    // Gives the pen movement, not the ink width: an overhang of the last glyph is not part of it.
    // The tests use it to build width limits and to find where one letter ends.
    int Advance(const std::u16string& text) { return m_sans->MeasureAdvance(text.c_str(), text.size()); }

    FontFolder m_fonts;
    FontManager* m_manager;
    FontSize* m_sans;
};

TEST_F(FontGlyphTest, MeasuresSpanTheInkAndReachTheFinalPen)
{
    std::optional<GlyphBitmap> h = m_sans->GetGlyph(u'H');
    ASSERT_TRUE(h);
    EXPECT_EQ(h->format, 2) << "anti-aliased coverage";
    EXPECT_GT(h->width, 0);
    // top counts pixels upwards from the baseline while rectangles count y downwards, hence the
    // sign change below. A glyph with top 12 and height 12 covers y from -12 up to, but not
    // including, 0. RectI lists left, right, top, bottom.
    EXPECT_GT(h->top, 0);
    // The box reaches at least to the pen after the glyph.
    EXPECT_EQ(m_sans->MeasureText(u"H"),
              (RectI{h->left, std::max(h->left + h->width, int(h->xAdvance)), -h->top, h->height - h->top}));
    EXPECT_FALSE(m_sans->GetGlyph(kUnmapped));

    EXPECT_EQ(m_sans->MeasureText(u""), (RectI{0, 0, 0, 0}));
    std::optional<GlyphBitmap> space = m_sans->GetGlyph(u' ');
    ASSERT_TRUE(space);
    EXPECT_EQ(m_sans->MeasureText(u"   "), (RectI{0, 3 * space->xAdvance, 0, 0})) << "no ink: empty y range";
    // A character without a glyph adds neither ink nor advance, so three of them measure like an
    // empty string.
    const std::u16string unmapped(3, kUnmapped);
    EXPECT_EQ(m_sans->MeasureText(unmapped.c_str()), (RectI{0, 0, 0, 0}));
    EXPECT_EQ(m_sans->MeasureAdvance(unmapped.c_str()), 0);

    // Ink of "Hj": j reaches below the baseline, and the rectangle covers both glyphs.
    std::optional<GlyphBitmap> j = m_sans->GetGlyph(u'j');
    ASSERT_TRUE(j);
    // The trailing unmapped character must leave the result as it is for "Hj" alone. The count of
    // 3 is passed explicitly so that it is included.
    RectI both = m_sans->MeasureText(u"Hj\uFFFF", 3);
    // j is placed at the pen left by H, so its left bearing is added to that advance. A negative
    // bearing could put j's ink to the left of its own pen position, which is why both edges are
    // taken as a minimum or maximum over the two glyphs.
    EXPECT_EQ(both.left, std::min(h->left, h->xAdvance + j->left));
    EXPECT_EQ(both.right, std::max(h->xAdvance + j->left + j->width, h->xAdvance + j->xAdvance));
    EXPECT_EQ(both.top, -std::max<int>(h->top, j->top));
    EXPECT_EQ(both.bottom, j->height - j->top);
    EXPECT_EQ(m_sans->MeasureAdvance(u"Hj"), h->xAdvance + j->xAdvance);
    // An explicit count stops the measurement before the end of the string: only H is counted
    // here.
    EXPECT_EQ(m_sans->MeasureAdvance(u"Hj", 1), h->xAdvance);

    EXPECT_THROW(m_sans->MeasureText(nullptr), NullPointerException);
    // A null text is refused even when the count is zero and no character would be read.
    EXPECT_THROW(m_sans->MeasureAdvance(nullptr, 0), NullPointerException);
    EXPECT_THROW(m_sans->FitCharacters(10, nullptr), NullPointerException);
}

TEST_F(FontGlyphTest, FitAndBreakStopAtTheFirstOverflow)
{
    // The limits are exact advances of a prefix, which shows that a text reaching the maximum
    // exactly still fits.
    const int four = Advance(u"ab c");
    const int three = Advance(u"abc");
    struct Case
    {
        std::u16string text;
        int maximum;
        std::size_t fit;
        std::size_t breakAt;
    };
    // The fit is the length of the longest prefix within the maximum; the break goes back to the
    // last space if the text overflows. For "ab cd" limited to the width of "ab c", four
    // characters fit and the space at index 2 becomes the break. At 1000 the whole text fits, so
    // the break is the end, 5, and not that space. For " abcdef" the only space is at index 0,
    // where breaking would make no progress, so the break equals the fit, 4.
    const Case cases[] = {
        {u"ab cd", four, 4, 2},           // the space before the overflow
        {u"abcdef", three, 3, 3},         // no space: a hard break
        {u"ab cd", Advance(u"ab"), 2, 2}, // the first character that does not fit is the space
        {u"ab cd", 1000, 5, 5},
        {u" abcdef", Advance(u" abc"), 4, 4}, // position 0 is never a break
        {u"abcdef", 0, 0, 0},
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.text) + " in " + std::to_string(c.maximum));
        // 99 is longer than any case text, so an output that was left unwritten shows up as a
        // mismatch.
        std::size_t fit = 99;
        std::size_t breakAt = 99;
        EXPECT_EQ(m_sans->FindBreak(c.maximum, c.text.c_str(), fit, breakAt), c.breakAt);
        EXPECT_EQ(fit, c.fit);
        EXPECT_EQ(breakAt, c.breakAt);
        EXPECT_EQ(m_sans->FitCharacters(c.maximum, c.text.c_str()), c.fit);
    }
    // Zero advance means that these never overflow, even at a maximum of 0, where the mapped text
    // "abcdef" above fits no character.
    const std::u16string unmapped(4, kUnmapped);
    EXPECT_EQ(m_sans->FitCharacters(0, unmapped.c_str()), 4u) << "characters without glyphs always fit";
}

TEST_F(FontGlyphTest, WhitespaceIsTrimmedFromEitherEnd)
{
    // Nine characters: three blanks, "ab c", then two blanks. Trimming the front leaves offset 3
    // and count 6, trimming the back leaves count 7, and trimming both leaves offset 3 and count
    // 4. The inner space has to survive, and U+3000 shows that more than ASCII blanks are
    // recognised.
    const std::u16string text = u" \t\u3000ab c \n";
    struct Case
    {
        // One signature for the three functions: they shorten the count and may move the start
        // pointer. The lambda in the table adapts the trailing variant, and it converts to this
        // pointer type because it captures nothing.
        void (*trim)(std::size_t&, const char16_t*&);
        std::size_t offset;
        std::size_t count;
    };
    const Case cases[] = {
        {&TrimLeadingWhitespace, 3, 6},
        {[](std::size_t& n, const char16_t*& t) { TrimTrailingWhitespace(n, t); }, 0, 7},
        {&TrimWhitespace, 3, 4},
    };
    for (const Case& c : cases)
    {
        std::size_t count = text.size();
        const char16_t* start = text.c_str();
        c.trim(count, start);
        EXPECT_EQ(start - text.c_str(), static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(count, c.count);
    }
    // Blank text must trim down to a count of zero, with neither end running past the other. Where
    // the pointer ends up is left open.
    std::size_t count = 2;
    const char16_t* blank = u"  ";
    TrimWhitespace(count, blank);
    EXPECT_EQ(count, 0u);
    // The terminator is not a space, so a scan for spaces stops at the end of a string.
    EXPECT_FALSE(IsLayoutSpace(u'\0'));
    EXPECT_FALSE(IsLayoutSpace(u'x'));
}

TEST_F(FontGlyphTest, CoverageIsPremultipliedWhite)
{
    TextPixels pixels = Render(m_sans, u"Qg");
    RectI bounds = m_sans->MeasureText(u"Qg");
    ASSERT_EQ(pixels.width, static_cast<std::uint32_t>(bounds.Width()));
    ASSERT_EQ(pixels.height, static_cast<std::uint32_t>(bounds.Height()));
    int partial = 0;
    int full = 0;
    for (std::uint32_t color : pixels.colors)
    {
        const std::uint8_t a = TextPixels::Alpha(color);
        // Premultiplied white is 255 * a / 255 in each channel, which is a itself without any
        // rounding loss.
        ASSERT_EQ(TextPixels::Red(color), a);
        ASSERT_EQ(TextPixels::Green(color), a);
        ASSERT_EQ(TextPixels::Blue(color), a);
        // The comparison adds 0 or 1. Counting both kinds of pixel rules out an image that is
        // blank or has hard edges only, which would pass the channel checks.
        partial += a > 0 && a < 255;
        full += a == 255;
    }
    EXPECT_GT(partial, 10) << "anti-aliased edges";
    EXPECT_GT(full, 0);
    // Every row and column of the measured box holds ink.
    for (std::uint32_t y = 0; y < pixels.height; ++y)
    {
        bool ink = false;
        for (std::uint32_t x = 0; x < pixels.width; ++x)
            ink |= pixels.At(x, y) != 0;
        EXPECT_TRUE(ink) << "row " << y;
    }

    // Half-transparent white: coverage scaled by the span's alpha.
    TextPixels half = Render(m_sans, u"Qg", Color::FromArgb(128, 128, 128, 128));
    for (std::size_t i = 0; i < pixels.colors.size(); ++i)
    {
        // The order of the truncating divisions is part of what is checked: alpha is scaled first
        // and the colour is then multiplied by that rounded alpha. Coverage 255 gives alpha 128
        // and red 128 * 128 / 255 = 64; coverage 100 gives alpha 50 and red 25.
        const unsigned a = TextPixels::Alpha(pixels.colors[i]) * 128u / 255u;
        ASSERT_EQ(TextPixels::Alpha(half.colors[i]), a);
        ASSERT_EQ(TextPixels::Red(half.colors[i]), 128u * a / 255u);
    }
}

TEST_F(FontGlyphTest, SpansColourTheirOwnLettersOnly)
{
    const std::u16string word = u"HELLO";
    const RectI bounds = m_sans->MeasureText(word.c_str(), word.size());
    // Drawn with the same measured bounds as the coloured image, so its alpha at a given position
    // is the coverage expected there.
    TextPixels white = Render(m_sans, word);
    TextPixels colored = ReadTextPixels(*m_sans->RasterizeText(word.c_str(), word.size(), bounds,
                                                               Spans({{0, 3, kRed}, {3, 5, kBlue}}), false));
    // The third letter ends before the fourth begins (no overlap in this word).
    const int split = Advance(u"HEL") - bounds.left;
    int red = 0;
    int blue = 0;
    for (std::uint32_t y = 0; y < white.height; ++y)
    {
        for (std::uint32_t x = 0; x < white.width; ++x)
        {
            const std::uint32_t expectedAlpha = TextPixels::Alpha(white.At(x, y));
            const std::uint32_t color = colored.At(x, y);
            // Both span colours are opaque, so colouring must not change alpha, and neither red
            // nor blue may bring in any green.
            ASSERT_EQ(TextPixels::Alpha(color), expectedAlpha) << x << "," << y;
            ASSERT_EQ(TextPixels::Green(color), 0) << x << "," << y;
            if (expectedAlpha == 0)
                continue;
            // split is an image column: the pen position after "HEL" less bounds.left, because
            // column 0 of the image stands for x = bounds.left.
            if (static_cast<int>(x) < split)
            {
                // Pixels are packed with red in the lowest byte and alpha in the highest. Coverage
                // 0x80 therefore gives 0x80000080 for red, and 0x80800000 for blue in the other
                // branch.
                ASSERT_EQ(color, expectedAlpha | expectedAlpha << 24) << "red at " << x << "," << y;
                ++red;
            }
            else
            {
                ASSERT_EQ(color, expectedAlpha << 16 | expectedAlpha << 24) << "blue at " << x << "," << y;
                ++blue;
            }
        }
    }
    EXPECT_GT(red, blue) << "three letters red, two blue";
    EXPECT_GT(blue, 0);

    // Listed out of order, the same spans draw the same pixels.
    EXPECT_EQ(ReadTextPixels(*m_sans->RasterizeText(word.c_str(), word.size(), bounds,
                                                    Spans({{3, 5, kBlue}, {0, 3, kRed}}), false)),
              colored);

    // Characters outside every span are not drawn; a later span is laid over an earlier one.
    TextPixels none =
        ReadTextPixels(*m_sans->RasterizeText(word.c_str(), word.size(), bounds, ColorSpans(), false));
    // No spans still yields an image of the full size, with each pixel transparent.
    EXPECT_EQ(none.colors, std::vector<std::uint32_t>(none.colors.size(), 0u));
    TextPixels over = ReadTextPixels(*m_sans->RasterizeText(word.c_str(), word.size(), bounds,
                                                            Spans({{0, 5, kRed}, {0, 5, kBlue}}), false));
    for (std::size_t i = 0; i < over.colors.size(); ++i)
    {
        // Each span's coverage c gives (c, c, 0, 0) red and (c, 0, 0, c) blue, blue laid over red.
        const std::uint8_t a = TextPixels::Alpha(white.colors[i]);
        // Color lists alpha first, then red, green and blue, and the first argument lies on top.
        // At full coverage blue hides the red entirely; at coverage 128 about half of the red
        // underneath remains and alpha rises to roughly 191.
        const Color blended = PremultipliedOver(Color{a, 0, 0, a}, Color{a, a, 0, 0});
        ASSERT_EQ(over.colors[i], std::uint32_t(blended.r) | std::uint32_t(blended.g) << 8 |
                                      std::uint32_t(blended.b) << 16 | std::uint32_t(blended.a) << 24)
            << i;
    }

    // The exception is caught by hand because its message is checked too. The second span ends at
    // 6 in a word of five characters; an end of 5, as used above, is the largest accepted.
    try
    {
        m_sans->RasterizeText(word.c_str(), word.size(), bounds, Spans({{0, 3, kRed}, {0, 6, kBlue}}), false);
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "coloring: A span exists which is out of range.");
    }
}

TEST_F(FontGlyphTest, SpanColoursAreMadeLinearForAnSrgbFrame)
{
    const Color grey = Color::FromArgb(255, 128, 128, 128);
    TextPixels gamma = Render(m_sans, u"I", grey, false);
    TextPixels linear = Render(m_sans, u"I", grey, true);
    const Color converted = ConvertColorForFrame(grey, 0, true);
    // Makes sure that the two frames really differ, since otherwise the loop would compare equal
    // values. An sRGB value of 128 is about 0.216 in linear light, or 55 of 255.
    ASSERT_LT(converted.r, 100);
    bool checked = false;
    for (std::size_t i = 0; i < gamma.colors.size(); ++i)
    {
        // Only fully covered pixels are compared, because there 128 * 255 / 255 gives the span
        // colour back exactly. The flag proves that at least one such pixel was found.
        if (TextPixels::Alpha(gamma.colors[i]) != 255)
            continue;
        ASSERT_EQ(TextPixels::Red(gamma.colors[i]), 128);
        ASSERT_EQ(TextPixels::Red(linear.colors[i]), converted.r);
        checked = true;
    }
    EXPECT_TRUE(checked);
}

// The rasteriser's pixels against a plain blend of FreeType's own glyph bitmaps, pixel by pixel:
// each span walks the text, and each covered pixel gets the premultiplied span colour laid over
// what is there.
TextPixels ReferenceRaster(FontSize* font, const std::u16string& text, const RectI& bounds,
                           const ColorSpans& spans, bool srgb)
{
    // An inverted rectangle has a negative extent and becomes an empty image instead of a huge
    // allocation.
    const int width = std::max(0, bounds.Width());
    const int height = std::max(0, bounds.Height());
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4, 0);
    for (const ColorSpan& span : spans.GetSpans())
    {
        // The colour is converted before it is multiplied by coverage; converting premultiplied
        // values would give different pixels.
        const Color color = ConvertColorForFrame(span.color, 0, srgb);
        // The pen starts again at 0 for each span and walks the text from its beginning, so a
        // span's glyphs land in the same place whatever other spans are listed.
        int pen = 0;
        for (std::size_t index = 0; index < span.end; ++index)
        {
            const std::optional<GlyphBitmap> glyph = font->GetGlyph(text[index]);
            if (!glyph)
                continue;
            // The start test sits in the loop condition so that characters before the span draw
            // nothing but still reach the pen advance below.
            for (int row = 0; index >= span.start && row < glyph->height; ++row)
            {
                for (int column = 0; column < glyph->width; ++column)
                {
                    // Moves a glyph pixel from pen coordinates to image coordinates. With top 12
                    // and bounds.top -12, row 0 becomes 0 - 12 + 12 = 0, the first image row.
                    const int x = pen + glyph->left - bounds.left + column;
                    const int y = row - glyph->top - bounds.top;
                    // Reads one coverage byte per pixel, so this reference suits anti-aliased
                    // glyphs and not one-bit ones. Rows are pitch bytes apart, which can be more
                    // than the width.
                    const unsigned coverage = glyph->pixels[row * glyph->pitch + column];
                    if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0)
                        continue;
                    std::uint8_t* pixel = &bytes[(std::size_t(y) * width + x) * 4];
                    // Both divisions truncate, and the rasteriser must match them exactly.
                    // Coverage 200 with colour (140, 40, 220, 90) gives alpha 200 * 140 / 255 =
                    // 109, then red 17, green 94 and blue 38.
                    const unsigned alpha = coverage * color.a / 255;
                    const unsigned top[4] = {color.r * alpha / 255, color.g * alpha / 255,
                                             color.b * alpha / 255, alpha};
                    for (int channel = 0; channel < 4; ++channel)
                        pixel[channel] = static_cast<std::uint8_t>(
                            std::min(255u, top[channel] + pixel[channel] * (255 - alpha) / 255));
                }
            }
            pen += glyph->xAdvance;
        }
    }
    TextPixels pixels{std::uint32_t(width), std::uint32_t(height), {}};
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        pixels.colors.push_back(std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
                                std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24);
    return pixels;
}

TEST_F(FontGlyphTest, PixelsMatchAPlainBlendOfTheGlyphBitmaps)
{
    FontSize* serif = m_fonts.Size(m_manager, "DejaVuSerif.ttf", 23);
    FontSize* mono = m_fonts.Size(m_manager, "DejaVuSansMono.ttf", 9);
    const Color translucent = Color::FromArgb(140, 40, 220, 90);
    // With alpha 7, coverage up to 36 truncates to alpha 0 and leaves the pixel as it was; 37 is
    // the first to give alpha 1. This exercises the rounding at the low end.
    const Color faint = Color::FromArgb(7, 255, 255, 255);
    const Color grey = Color::FromArgb(255, 128, 100, 30);
    struct Case
    {
        FontSize* font;
        std::u16string text;
        std::vector<ColorSpan> spans;
        bool srgb;
        int grow; // pixels added to every side of the measured rectangle; negative cuts
    };
    // The span lists cover neighbouring, overlapping and nested spans, as well as gaps that stay
    // undrawn. No end may exceed the text length, for example 41 in the first text, so a changed
    // text needs its spans adjusted.
    const Case cases[] = {
        {m_sans,
         u"Player7: fjord jiffy, W.A.V. \u00e6\u00f8 (q|j) 42%",
         {{0, 7, grey}, {7, 9, kWhite}, {9, 41, kBlue}},
         false,
         0},
        {m_sans,
         u"Player7: fjord jiffy, W.A.V. \u00e6\u00f8 (q|j) 42%",
         {{0, 7, grey}, {7, 9, kWhite}, {9, 41, kBlue}},
         true,
         0},
        {serif, u"ff fj Tj yj AV//\\\\", {{0, 18, translucent}}, false, 0},
        {serif, u"ff fj Tj yj AV//\\\\", {{0, 18, translucent}, {3, 9, kRed}, {0, 18, faint}}, true, 0},
        {serif, u"overlapping spans", {{4, 12, kRed}, {0, 17, translucent}, {8, 10, grey}}, false, -3},
        {mono, u"mono 0123 {}[]", {{0, 14, kWhite}, {2, 6, translucent}}, false, 5},
        {m_sans, u"gaps  between  spans", {{0, 3, kRed}, {9, 12, faint}, {15, 20, grey}}, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.text) + (c.srgb ? " (sRGB)" : ""));
        ColorSpans spans = Spans({});
        for (const ColorSpan& span : c.spans)
            spans.Append(span);
        RectI bounds = c.font->MeasureText(c.text.c_str(), c.text.size());
        // With grow -3 the image loses three pixels on each side, six in width and height, and
        // glyphs at the edge are cut. With 5 the ink must stay put relative to a wider,
        // transparent border.
        bounds =
            RectI{bounds.left - c.grow, bounds.right + c.grow, bounds.top - c.grow, bounds.bottom + c.grow};
        const TextPixels drawn =
            ReadTextPixels(*c.font->RasterizeText(c.text.c_str(), c.text.size(), bounds, spans, c.srgb));
        const TextPixels expected = ReferenceRaster(c.font, c.text, bounds, spans, c.srgb);
        ASSERT_EQ(drawn.width, expected.width);
        ASSERT_EQ(drawn.height, expected.height);
        // Counts drawn pixels so that two blank images cannot pass as a match.
        std::size_t inked = 0;
        for (std::size_t i = 0; i < expected.colors.size(); ++i)
        {
            ASSERT_EQ(drawn.colors[i], expected.colors[i])
                << "pixel " << i % expected.width << "," << i / expected.width;
            inked += expected.colors[i] != 0;
        }
        EXPECT_GT(inked, 20u);
    }
}

// At the largest size a few hundred distinct characters fill the size's own glyph copies several
// times over; whatever they hold, a text draws the same pixels before and after.
TEST_F(FontGlyphTest, ManyLargeGlyphsDrawTheSameAfterTheCopiesStartAgain)
{
    FontSize* large = m_fonts.Size(m_manager, "DejaVuSans.ttf", 160);
    std::u16string characters;
    // The ranges are inclusive and give 94 + 223 + 57 + 64 = 438 characters, or 73 groups of six.
    // The first entry spells out std::pair so that the list's type can be deduced. A code without
    // a glyph is skipped by the reference as well.
    for (const auto& [first, last] : {std::pair{0x21, 0x7E}, {0xA1, 0x17F}, {0x391, 0x3C9}, {0x410, 0x44F}})
        for (int character = first; character <= last; ++character)
            characters += static_cast<char16_t>(character);
    // Returns the rasteriser's image and the reference image for six characters, three red and
    // then three white. The text must really hold six, because the spans reach to index 6.
    auto render = [&](std::size_t start)
    {
        const std::u16string text = characters.substr(start, 6);
        const RectI bounds = large->MeasureText(text.c_str(), text.size());
        ColorSpans spans;
        spans.Add(kRed, 3, 0);
        spans.Add(kWhite, 3, 3);
        return std::pair{
            ReadTextPixels(*large->RasterizeText(text.c_str(), text.size(), bounds, spans, false)),
            ReferenceRaster(large, text, bounds, spans, false)};
    };
    const auto first = render(0);
    EXPECT_EQ(first.first, first.second);
    // The bound admits only complete groups, which the fixed spans in render need.
    for (std::size_t start = 6; start + 6 <= characters.size(); start += 6)
    {
        const auto drawn = render(start);
        ASSERT_EQ(drawn.first, drawn.second) << "characters from " << start;
    }
    const auto again = render(0);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.first, again.second);
    // The size reports the memory of its glyph copies: more than 1 MiB after this many large
    // glyphs.
    EXPECT_GT(large->GetExternalSize(), std::size_t(1) << 20);
}

// Whatever rectangle is passed, glyph pixels land where the measured rectangle puts them and
// never outside the image.
TEST_F(FontGlyphTest, GlyphBlitsAreClippedToTheImage)
{
    const std::u16string text = u"Wqj|";
    const RectI measured = m_sans->MeasureText(text.c_str(), text.size());
    TextPixels full = Render(m_sans, text);
    // In order: cut on each side, enlarged on each side, a strip three pixels wide, mostly below
    // the text, entirely to the right, entirely above and to the left, and inverted. The last must
    // give an image without pixels.
    const RectI cases[] = {
        {measured.left + 3, measured.right - 4, measured.top + 2, measured.bottom - 3},
        {measured.left - 5, measured.right + 7, measured.top - 4, measured.bottom + 6},
        {measured.left + 6, measured.left + 9, measured.top, measured.bottom},
        {measured.left, measured.right, measured.bottom - 2, measured.bottom + 40},
        {measured.right + 2, measured.right + 30, measured.top, measured.bottom},
        {measured.left - 30, measured.left - 1, measured.top - 30, measured.top - 1},
        {measured.right, measured.left, measured.bottom, measured.top},
    };
    for (const RectI& bounds : cases)
    {
        SCOPED_TRACE(std::to_string(bounds.left) + ".." + std::to_string(bounds.right) + " x " +
                     std::to_string(bounds.top) + ".." + std::to_string(bounds.bottom));
        ColorSpans white;
        white.Add(kWhite, static_cast<std::uint32_t>(text.size()), 0);
        TextPixels clipped =
            ReadTextPixels(*m_sans->RasterizeText(text.c_str(), text.size(), bounds, white, false));
        ASSERT_EQ(clipped.width, static_cast<std::uint32_t>(std::max(0, bounds.Width())));
        ASSERT_EQ(clipped.height, static_cast<std::uint32_t>(std::max(0, bounds.Height())));
        for (std::uint32_t y = 0; y < clipped.height; ++y)
        {
            for (std::uint32_t x = 0; x < clipped.width; ++x)
            {
                // Maps a pixel of the clipped image to the fully drawn one through their shared
                // text coordinates. If the rectangle starts 3 to the right, column 0 matches full
                // column 3; if it starts 5 to the left, column 0 maps to -5, which lies outside
                // and must be transparent.
                const int fullX = static_cast<int>(x) + bounds.left - measured.left;
                const int fullY = static_cast<int>(y) + bounds.top - measured.top;
                const bool inside =
                    fullX >= 0 && fullY >= 0 && fullX < measured.Width() && fullY < measured.Height();
                ASSERT_EQ(clipped.At(x, y), inside ? full.At(fullX, fullY) : 0u) << x << "," << y;
            }
        }
    }
}

// A bitmap font drawn by the test: one strike, glyph "A" of rows FF, 81, FF, ...
std::string MakeBdfFont(int ascent, int descent)
{
    const int height = ascent + descent;
    const std::string h = std::to_string(height);
    const std::string d = std::to_string(descent);
    // The minus before the descent is written literally, so descent has to be positive. The glyph
    // box is 8 wide but the advance is 9, which leaves one empty column after each glyph for the
    // pixel test to find.
    std::string font =
        "STARTFONT 2.1\nFONT -test-mono-medium-r-normal--" + h + "-0-75-75-c-80-iso10646-1\nSIZE " + h +
        " 75 75\nFONTBOUNDINGBOX 8 " + h + " 0 -" + d + "\nSTARTPROPERTIES 3\nPIXEL_SIZE " + h +
        "\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " + d +
        "\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 9 0\nBBX 8 " + h + " 0 -" +
        d + "\nBITMAP\n";
    for (int row = 0; row < height; ++row)
        font += row % 2 ? "81\n" : "FF\n";
    return font + "ENDCHAR\nENDFONT\n";
}

TEST_F(FontGlyphTest, OneBitGlyphsSetTheSpanColourUnblended)
{
    // The file has to exist before the size is requested. Ascent 8 and descent 2 make a strike of
    // 10 pixels, the size asked for next.
    m_fonts.folder.WriteFile("Mono10.bdf", MakeBdfFont(8, 2));
    FontSize* mono = m_fonts.Size(m_manager, "Mono10.bdf", 10);
    std::optional<GlyphBitmap> a = mono->GetGlyph(u'A');
    ASSERT_TRUE(a);
    EXPECT_EQ(a->format, 1);
    EXPECT_EQ(a->xAdvance, 9);
    EXPECT_FALSE(mono->GetGlyph(u'B'));

    // Not premultiplied: the bytes are the span's own.
    const Color translucent = Color::FromArgb(128, 200, 100, 50);
    TextPixels pixels = Render(mono, u"ABA", translucent);
    ASSERT_EQ(pixels.width, 18u) << "A, B without glyph, A one advance later, up to the final pen";
    ASSERT_EQ(pixels.height, 10u);
    // Red stays 200 although alpha is 128; a premultiplied pixel would hold 200 * 128 / 255 = 100.
    const std::uint32_t ink = 200u | 100u << 8 | 50u << 16 | 128u << 24;
    for (std::uint32_t y = 0; y < pixels.height; ++y)
    {
        for (std::uint32_t x = 0; x < pixels.width; ++x)
        {
            // The second A starts at x = 9, directly after the first advance, because B moves the
            // pen by nothing. Columns 8 and 17 are the gaps, even rows are solid, and odd rows
            // have only columns 0 and 7 set.
            const std::uint32_t column = x >= 9 ? x - 9 : x;
            const bool set = x != 8 && x != 17 && (y % 2 == 0 || column == 0 || column == 7);
            ASSERT_EQ(pixels.At(x, y), set ? ink : 0u) << x << "," << y;
        }
    }
}

TEST_F(FontGlyphTest, FontsUsedInTurnDrawTheSameAfterTheCacheReopensThem)
{
    const char* const names[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"};
    const std::u16string text = u"Reopened 123";
    std::vector<TextPixels> first;
    for (const char* name : names)
        first.push_back(Render(m_fonts.Size(m_manager, name, 13), text));
    // The fonts must look different, or drawing from the wrong reopened face would go unnoticed.
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    // Each round asks for a size from 20 to 23 that has not been used before, so new sizes keep
    // competing with the 13-pixel ones for room.
    for (int round = 0; round < 4; ++round)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            // Other sizes in between push the faces and sizes out of the cache's small limits.
            Render(m_fonts.Size(m_manager, names[(i + 1) % 3], 20 + round), text);
            FontSize* size = m_fonts.Size(m_manager, names[i], 13);
            EXPECT_EQ(Render(size, text), first[i]) << names[i] << " round " << round;
            // The size draws from its own glyph copies; FreeType's reopened face gives the same.
            ColorSpans white;
            white.Add(kWhite, static_cast<std::uint32_t>(text.size()), 0);
            EXPECT_EQ(ReferenceRaster(size, text, size->MeasureText(text.c_str(), text.size()), white, false),
                      first[i])
                << names[i] << " round " << round;
            // Three fonts are in use but at most two streams may be open, so at least one face
            // must have been closed and has to be reopened when needed.
            EXPECT_LE(m_manager->GetLibrary()->GetOpenStreamCount(), 2u);
        }
    }
}

// Counts the reads of every stream it opens through the file system it wraps.
class CountingFileSystem : public FileSystem
{
public:
    explicit CountingFileSystem(RefPtr<FileSystem> inner) : m_inner(std::move(inner)) {}

    RefPtr<Stream> Open(const std::string& path, std::uint32_t access, VirtualFileSystem& fileSystem) override
    {
        RefPtr<Stream> stream = m_inner->Open(path, access, fileSystem);
        // A failed open is passed on as null instead of being wrapped. The wrapper refers to this
        // object's counter, so the file system must outlive the streams it opened.
        return stream ? RefPtr<Stream>(MakeRef<CountingStream>(stream, reads)) : stream;
    }
    void List(const std::string& directory, std::vector<std::string>& names) override
    {
        m_inner->List(directory, names);
    }

    std::size_t reads = 0;

private:
    class CountingStream : public Stream
    {
    public:
        CountingStream(RefPtr<Stream> inner, std::size_t& reads) : m_inner(std::move(inner)), m_reads(reads)
        {
        }
        std::uint32_t Read(void* destination, std::uint32_t count) override
        {
            // Counts calls, not bytes, and does so before forwarding, so a read that returns
            // nothing counts too. Seeks and position queries are not counted.
            ++m_reads;
            return m_inner->Read(destination, count);
        }
        std::uint32_t Write(const void* source, std::uint32_t count) override
        {
            return m_inner->Write(source, count);
        }
        std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
        {
            return m_inner->Seek(offset, origin);
        }
        std::uint32_t GetAccess() const override { return m_inner->GetAccess(); }
        std::int64_t GetLength() override { return m_inner->GetLength(); }
        std::int64_t GetPosition() override { return m_inner->GetPosition(); }
        void ClearError() override { m_inner->ClearError(); }
        bool HasError() const override { return m_inner->HasError(); }
        bool HasMore() override { return m_inner->HasMore(); }
        void Close() override { m_inner->Close(); }
        void Flush() override { m_inner->Flush(); }

    private:
        RefPtr<Stream> m_inner;
        std::size_t& m_reads;
    };

    RefPtr<FileSystem> m_inner;
};

// Once the glyphs of a text are cached, measuring it again reads nothing from the font file, also
// when the memory the caches are made in held other data before.
TEST(FontGlyphCacheTest, CachedGlyphsAreNotLoadedAgain)
{
    Testing::FontFolder fonts;
    // The typed pointer is kept so that the test can reset and read the counter after the file
    // system has been mounted.
    auto counting = MakeRef<CountingFileSystem>(MakeRef<NativeFileSystem>(fonts.folder.Path().string()));
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(counting);
    // Every block the C library hands out now starts full of non-zero bytes, as reused memory
    // does.
    mallopt(M_PERTURB, 0x55);
    // The manager, the face, the size and the first measurement all come while the fill is active.
    // glibc fills new blocks with the complement of the given byte, here 0xAA, so a cache that
    // relied on zeroed memory would misbehave.
    FontManager* manager = GC::New<FontManager>(fileSystem, 1.0f);
    FontSize* font = manager->GetFace("DejaVuSans.ttf")->GetSize(16);
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789 PACK MY BOX";
    const RectI measured = font->MeasureText(text.c_str(), text.size());
    // The setting applies to the whole process, so it is switched off before other tests run. The
    // counter is cleared next, since opening the font and loading its glyphs had to read the file.
    mallopt(M_PERTURB, 0);
    counting->reads = 0;
    for (int round = 0; round < 20; ++round)
        ASSERT_EQ(font->MeasureText(text.c_str(), text.size()), measured);
    EXPECT_EQ(counting->reads, 0u);
    // This test has no fixture, so it collects the manager itself while the file system and the
    // folder still exist.
    CollectText(nullptr);
}

} // namespace
} // namespace Corvanth
