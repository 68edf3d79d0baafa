/*
 * Builds document caches from formatted lines and checks their measures, positions, hit tests,
 * glyph pages and drawn pixels in a real GL window. The fixture's Build runs the formatter and
 * hands its lines to a cache; tests then query the cache or draw it and read the frame back. A
 * line can be shown in two ways, as glyph quads taken from shared pages or as one image of its
 * own, and several tests hold one against the other. The GL context and the glyph page side are
 * shared state, so tests that change them put them back.
 */
#include "platform/text/DocumentCache.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "platform/color/ColorSpans.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/RenderOperation.h"
#include "platform/gl/TexturedOperation.h"
#include "platform/image/Image.h"
#include "platform/image/PixelFormat.h"
#include "platform/support/TextTestSupport.h"
#include "platform/text/TextBounds.h"
#include "support/gl/GLTestWindow.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::FontFolder;
using Testing::GLTestWindow;
using Testing::ReadTextPixels;
using Testing::TextPixels;

// Frame size in pixels. The width is also the row length when a frame is indexed, at four bytes a
// pixel.
constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 120;
constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kBlue = Color::FromArgb(255, 0, 0, 255);
constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);
constexpr Color kGold = Color::FromArgb(255, 255, 200, 0);
constexpr Color kGrey = Color::FromArgb(255, 60, 90, 120);

// How many channel values differ by more than tolerance, and the largest difference.
std::pair<int, int> Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance)
{
    // The largest difference is kept even when it is within the tolerance, for use in failure
    // messages. With a tolerance of 2, values 100 and 103 count once and give a largest of 3; 100
    // and 102 count nothing.
    int count = 0;
    int largest = 0;
    // The loop runs over the length of a, so b must be at least as long.
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const int difference = std::abs(int(a[i]) - int(b[i]));
        largest = std::max(largest, difference);
        count += difference > tolerance ? 1 : 0;
    }
    return {count, largest};
}

// Every glyph of the lines with its place on a page, by character.
std::set<std::tuple<char16_t, GeneratedImage*, int, int>> Placements(DocumentCache* cache)
{
    // A set, so a glyph reused from the same place collapses into one entry, while a second copy
    // of it would add another. The page goes in as a pointer because a quad's page number indexes
    // its own document's list and means nothing across documents.
    std::set<std::tuple<char16_t, GeneratedImage*, int, int>> placed;
    for (std::size_t line = 0; line < cache->GetLineCount(); ++line)
    {
        std::u16string inked = cache->GetLineText(line);
        // Spaces have no quad, so they are dropped to make character i and quad i belong together.
        inked.erase(std::remove(inked.begin(), inked.end(), u' '), inked.end());
        const std::vector<GlyphQuad> quads = cache->GetLineQuads(line);
        EXPECT_EQ(quads.size(), inked.size()) << "one quad a visible character";
        // The expectation above does not stop the function, so the shorter length bounds the loop
        // when the counts differ.
        for (std::size_t i = 0; i < std::min(quads.size(), inked.size()); ++i)
            placed.insert({inked[i], cache->GetPages().at(quads[i].page), quads[i].u, quads[i].v});
    }
    return placed;
}

// Holds the window, the blit manager and a 16-pixel font at scale 1, which is why scaled and pixel
// results can be compared directly below.
class DocumentCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The window comes first because it brings the GL context the later steps work with. The
        // pixel projection lets drawing use the same coordinates as the frame that is read back.
        window = std::make_unique<GLTestWindow>(kWidth, kHeight);
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kWidth), std::uint32_t(kHeight), format), format);
        window->PushPixelProjection();
        fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
        font = folder.Size(fonts, "DejaVuSans.ttf", 16);
    }
    void TearDown() override
    {
        // The page side is static, so a value set by one test would carry over into the next.
        GlyphAtlas::SetPageSideForTesting(0);
        window.reset();
    }

    DocumentCache* Build(const std::u16string& text, TextBounds* bounds, const ColorSpans* spans = nullptr)
    {
        return Build(font, text, bounds, spans);
    }
    // The cache is not given the bounds, so callers pass the same ones again when they draw or ask
    // for positions; other bounds would not match the breaks made here. Without spans the text
    // comes out white.
    DocumentCache* Build(FontSize* size, const std::u16string& text, TextBounds* bounds,
                         const ColorSpans* spans = nullptr)
    {
        const std::vector<FormattedLine> lines =
            Formatter::FormatLines(size, bounds, true, text.c_str(), text.size());
        return spans ? GC::New<DocumentCache>(*spans, text, lines, size)
                     : GC::New<DocumentCache>(size, text, lines);
    }

    // A size of a new font manager, so that it is made with the glyph page side in force.
    FontSize* NewSize(unsigned pixels, const char* face = "DejaVuSans.ttf")
    {
        return folder.Size(GC::New<FontManager>(folder.fileSystem, 1.0f), face, pixels);
    }

    // The frame, over a grey that shows blending faults, after drawing either the document's
    // glyphs or each line's own image (one texture a line) at the same place.
    std::vector<std::uint8_t> Frame(DocumentCache* cache, TextBounds* bounds, RenderOperation* operation, float x,
                                    float y, bool lineImages)
    {
        window->Context().Clear(kGrey.ToPacked());
        const RectF clip{0, float(kWidth), 0, float(kHeight)};
        if (!lineImages)
            cache->Draw(clip, operation, x, y, bounds, TextAlignment::Left, true);
        // Does nothing in glyph mode. Otherwise it places each image from the cache's own line
        // positions, so both modes should put the ink on the same pixels.
        for (std::size_t line = 0; lineImages && line < cache->GetLineCount(); ++line)
        {
            GeneratedImage* image = cache->GetLineImage(line);
            // A line without ink, such as one of spaces, has no image.
            if (!image)
                continue;
            const float left = x + float(cache->GetLineX(bounds, line, 0, TextAlignment::Left));
            const float top = y + float(cache->GetLineY(line, true));
            // The target is as large as the image and the source rectangle covers it whole, so
            // nothing is scaled.
            operation->DrawRect(image, RectF{left, left + float(image->GetWidth()), top, top + float(image->GetHeight())},
                                RectF{0, float(image->GetWidth()), 0, float(image->GetHeight())});
        }
        return window->ReadFrame();
    }

    // How many pixels of the frame are not the grey.
    int Lit(const std::vector<std::uint8_t>& frame)
    {
        // Clears the window again and reads the grey back, so the comparison uses the values the
        // window really stores. The frame passed in is a copy, but whatever was on the window is
        // lost.
        window->Context().Clear(kGrey.ToPacked());
        const std::vector<std::uint8_t> grey = window->ReadFrame();
        int lit = 0;
        for (std::size_t i = 0; i < frame.size(); i += 4)
            lit += frame[i] != grey[i] || frame[i + 1] != grey[i + 1] ? 1 : 0;
        return lit;
    }

    // The box of the ink, relative to the pen, as opposed to the distance the pen moves, which
    // Advance gives. Spaces have only the latter.
    RectI Measure(const std::u16string& text) { return font->MeasureText(text.c_str(), text.size()); }
    int Advance(const std::u16string& text) { return font->MeasureAdvance(text.c_str(), text.size()); }

    void ClearToBlack() { window->Context().Clear(Color::FromArgb(255, 0, 0, 0).ToPacked()); }

    FontFolder folder;
    std::unique_ptr<GLTestWindow> window;
    GLBlitManager* manager = nullptr;
    FontManager* fonts = nullptr;
    FontSize* font = nullptr;
};

TEST_F(DocumentCacheTest, LinesKeepTheirTextInkAndAdvance)
{
    IndentedTextBounds* bounds = IndentedTextBounds::Create(200.0f, 20.0f, 10.0f);
    // The middle line is three spaces: it has an advance but nothing to draw, so the loop below
    // leaves it out.
    DocumentCache* cache = Build(u"Twelve jumps\n   \nend", bounds);
    ASSERT_EQ(cache->GetLineCount(), 3u);
    EXPECT_TRUE(cache->GetLineText(0) == u"Twelve jumps");
    EXPECT_TRUE(cache->GetLineText(1) == u"   ");
    // Text past the last line is empty and does not throw, unlike the image and y position of such
    // a line, checked further down.
    EXPECT_TRUE(cache->GetLineText(3).empty());

    for (std::size_t line : {0u, 2u})
    {
        const std::u16string text = cache->GetLineText(line);
        const RectI ink = Measure(text);
        GeneratedImage* image = cache->GetLineImage(line);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), ink.Width());
        EXPECT_EQ(image->GetHeight(), ink.Height());
        EXPECT_EQ(cache->GetLineXOffset(line), ink.left);
        EXPECT_EQ(cache->GetLineAdvance(line), Advance(text));
        EXPECT_EQ(cache->GetLineY(line, true),
                  static_cast<int>(line) * font->GetLineAdvance() + ink.top + font->GetAscender());
        EXPECT_EQ(cache->GetLineY(line, false),
                  static_cast<int>(line) * font->GetLineAdvance() + ink.top + font->GetLineAdvance());
        // The texture holds what the rasteriser drew.
        ColorSpans white;
        // White over the whole line, since a cache built without spans uses that colour.
        white.Add(kWhite, static_cast<std::uint32_t>(text.size()), 0);
        EXPECT_EQ(ReadTextPixels(*image->GetBufferImage()),
                  ReadTextPixels(*font->RasterizeText(text.c_str(), text.size(), ink, white, false)));
    }
    // Spaces have an advance but no ink: no image, the y offset of a line at the ascender.
    EXPECT_EQ(cache->GetLineImage(1), nullptr);
    EXPECT_EQ(cache->GetLineAdvance(1), Advance(u"   "));
    // The top counts as minus the ascender, so the two cancel and one line advance remains.
    EXPECT_EQ(cache->GetLineY(1, true), font->GetLineAdvance());
    EXPECT_EQ(cache->GetLineImageWidth(1), 0);
    // Widths and advances past the last line are 0 rather than an error.
    EXPECT_EQ(cache->GetLineImageWidth(9), 0);
    EXPECT_EQ(cache->GetLineAdvance(9), 0);

    // The widest line's advance, neither its ink width nor the 200 of the bounds.
    EXPECT_FLOAT_EQ(cache->GetWidth(), static_cast<float>(Advance(u"Twelve jumps")));
    EXPECT_FLOAT_EQ(cache->GetHeight(false), 3.0f * font->GetLineAdvance());
    // With the flag the last line counts from ascender to descender instead of as a full advance.
    // With an advance of 20, an ascender of 15 and a descender of -4, three lines are 40 + 19 = 59
    // high instead of 60.
    EXPECT_FLOAT_EQ(cache->GetHeight(true),
                    2.0f * font->GetLineAdvance() + font->GetAscender() - font->GetDescender());
    EXPECT_FLOAT_EQ(cache->GetLineHeight(), static_cast<float>(font->GetLineAdvance()));
    EXPECT_FLOAT_EQ(cache->GetFirstLineImageWidth(), static_cast<float>(Measure(u"Twelve jumps").Width()));

    DocumentCache* empty = Build(u"", bounds);
    EXPECT_EQ(empty->GetLineCount(), 0u);
    // A document without lines is still one line high, so an empty text keeps its place in a
    // layout.
    EXPECT_FLOAT_EQ(empty->GetHeight(false), static_cast<float>(font->GetLineAdvance()));
    EXPECT_FLOAT_EQ(empty->GetHeight(true), static_cast<float>(font->GetAscender() - font->GetDescender()));
    EXPECT_FLOAT_EQ(empty->GetFirstLineImageWidth(), 0.0f);
    // An empty rectangle at the origin, not one moved to 5, 5.
    EXPECT_EQ(empty->MeasureLines(5, 5, bounds, TextAlignment::Left, true), (RectI{}));

    // The plus signs turn the lambdas into plain function pointers; their own types differ and
    // could not share one list. The third call names a valid line and fails on its last argument,
    // with the same message.
    for (auto call :
         {+[](DocumentCache* c) { c->GetLineImage(3); }, +[](DocumentCache* c) { c->GetLineY(3, true); },
          +[](DocumentCache* c) { c->GetLineY(0, true, 3); }})
    {
        try
        {
            call(cache);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), "line: Document cache line number out of range.");
        }
    }
    const std::u16string text = u"abc";
    // The line would run from 2 to 4 in a text of three characters, and the constructor refuses
    // it.
    EXPECT_THROW(GC::New<DocumentCache>(font, text, std::vector<FormattedLine>{{2, 2}}), std::out_of_range);
    EXPECT_THROW(GC::New<DocumentCache>(nullptr, text, std::vector<FormattedLine>{}), NullPointerException);
}

// A line image no texture can hold is refused before its pixels are drawn (a side of two billion
// rows would otherwise ask for gigabytes first).
TEST_F(DocumentCacheTest, LineImagesPastTheTextureSideAreRefusedBeforeDrawing)
{
    ColorSpans white;
    white.Add(kWhite, 1, 0);
    struct Case
    {
        RectI bounds;
        const char* text;
    };
    // Rectangles are given as left, right, top, bottom, so the first is 40000 wide and the second
    // two billion high. The other side stays at 10, so the message shows which side was refused.
    const Case cases[] = {
        {RectI{0, 40000, 0, 10}, "width: Value out of range."},
        {RectI{0, 10, 0, 2000000000}, "height: Value out of range."},
    };
    for (const Case& c : cases)
    {
        try
        {
            // The bounds are passed in rather than measured, which lets a single letter ask for a
            // huge image.
            font->DrawText(u"a", 1, c.bounds, white);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST_F(DocumentCacheTest, LineXFollowsTheAlignmentAndCaretsFollowTheInk)
{
    IndentedTextBounds* bounds = IndentedTextBounds::Create(200.0f, 20.0f, 10.0f);
    // Wide enough for both lines; "Tj" and "jolt" start with a non-zero x offset.
    DocumentCache* cache = Build(u"Tj mix\njolt", bounds);
    ASSERT_EQ(cache->GetLineCount(), 2u);
    struct Case
    {
        std::size_t line;
        TextAlignment::Type alignment;
        int left;
        int width;
        int right;
    };
    const Case cases[] = {
        {0, TextAlignment::Left, 0, 200, 0},     {0, TextAlignment::Center, 0, 200, 0},
        {0, TextAlignment::Right, 0, 200, 0},    {1, TextAlignment::Left, 20, 200, 10},
        {1, TextAlignment::Center, 20, 200, 10}, {1, TextAlignment::Right, 20, 200, 10},
        {2, TextAlignment::Left, 20, 200, 10},   {2, TextAlignment::Center, 20, 200, 10},
        {2, TextAlignment::Right, 20, 200, 10},
    };
    // With an offset of zero the signs it takes in the three formulas below would go unchecked.
    ASSERT_NE(cache->GetLineXOffset(1), 0) << "the test needs an ink offset";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.line) + " " + std::to_string(c.alignment));
        const int xo = cache->GetLineXOffset(c.line);
        const int advance = cache->GetLineAdvance(c.line);
        int expected = 0;
        if (c.alignment == TextAlignment::Left)
            expected = xo + c.left;
        else if (c.alignment == TextAlignment::Center)
            expected = (c.width + c.left - c.right - advance + xo) / 2;
        else
            expected = c.width - xo - advance - c.right; // the x offset subtracted, as layouts expect
        EXPECT_EQ(cache->GetLineX(bounds, c.line, 0, c.alignment), expected);
        EXPECT_FLOAT_EQ(cache->GetScaledLineX(bounds, c.line, 0, c.alignment), static_cast<float>(expected));
    }
    EXPECT_EQ(cache->GetLineX(bounds, 2, 0, TextAlignment::Right), 190)
        << "past the last line: an empty line";

    // The caret after n characters: the line's position plus the ink of those characters.
    const int xo = cache->GetLineXOffset(1);
    for (std::size_t n = 1; n <= 4; ++n)
    {
        // The line's ink starts at xo + 20, and the leading characters' ink reaches leading.right
        // - xo beyond that. The offsets cancel, so the caret stands at 20 plus the right edge of
        // the ink.
        const RectI leading = font->MeasureText(u"jolt", n);
        EXPECT_EQ(cache->GetLineX(bounds, 1, n, TextAlignment::Left), xo + 20 + leading.right - xo) << n;
    }
    try
    {
        // "jolt" has four characters. An offset of 4, the caret after the last one, is accepted; 5
        // is the first that is not.
        cache->GetLineX(bounds, 1, 5, TextAlignment::Left);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "charactersToOffsetBy: Not that many characters in the line.");
    }
    try
    {
        // The first value past Right, which is 2.
        cache->GetLineX(bounds, 1, 0, static_cast<TextAlignment::Type>(3));
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "alignment: Invalid alignment type.");
    }

    // Hit tests count the characters whose advances fit.
    EXPECT_EQ(cache->HitTestLine(1, Advance(u"jo")), 2u);
    // One pixel short of the second advance drops that character: a hit is not rounded to the
    // nearest gap. The x counts from the line's start, without its indent.
    EXPECT_EQ(cache->HitTestLine(1, Advance(u"jo") - 1), 1u);
    // Takes x before the line, the other way round from HitTestLine. The extra 0.4 is not enough
    // to reach a fourth character.
    EXPECT_EQ(cache->HitTestScaledX(static_cast<float>(Advance(u"jol")) + 0.4f, 1), 3u);
    // A line past the end gives 0 and does not throw.
    EXPECT_EQ(cache->HitTestLine(7, 100), 0u);
}

TEST_F(DocumentCacheTest, SpansAreCutToEachLine)
{
    const std::u16string text = u"ab\ncd";
    ColorSpans spans;
    // Append takes a start, an end that is not included, and a colour, counted over the whole text
    // with its newline.
    spans.Append(ColorSpan{0, 4, kRed});
    spans.Append(ColorSpan{4, 5, kBlue});
    DocumentCache* cache = Build(text, FixedWidthTextBounds::Create(300.0f), &spans);
    ASSERT_EQ(cache->GetLineCount(), 2u);

    ColorSpans expected;
    expected.Append(ColorSpan{0, 1, kRed});
    expected.Append(ColorSpan{1, 2, kBlue});
    const RectI ink = Measure(u"cd");
    TextPixels drawn = ReadTextPixels(*cache->GetLineImage(1)->GetBufferImage());
    EXPECT_EQ(drawn, ReadTextPixels(*font->RasterizeText(u"cd", 2, ink, expected, false)));
    // Two blank images would be equal too, so the ink must really show both colours. Neither has
    // any green, so a green value would mean a wrong colour.
    bool red = false;
    bool blue = false;
    for (std::uint32_t color : drawn.colors)
    {
        red |= TextPixels::Red(color) > 0;
        blue |= TextPixels::Blue(color) > 0;
        ASSERT_EQ(TextPixels::Green(color), 0);
    }
    EXPECT_TRUE(red && blue);
}

TEST_F(DocumentCacheTest, DrawPutsEachLineImageAtItsPositionInsideTheClip)
{
    IndentedTextBounds* bounds = IndentedTextBounds::Create(280.0f, 30.0f, 0.0f);
    ColorSpans spans;
    spans.Append(ColorSpan{0, 6, kRed});
    spans.Append(ColorSpan{6, 20, kWhite});
    // Runs past the text's 50 characters; the part beyond the end has nothing to colour.
    spans.Append(ColorSpan{20, 60, kBlue});
    const std::u16string text = u"Velmor chat line, with a hanging indent that wraps";
    DocumentCache* cache = Build(text, bounds, &spans);
    ASSERT_GE(cache->GetLineCount(), 2u);
    RenderOperation* operation = manager->GetDefaultOperation();

    struct Case
    {
        RectF clip;
        TextAlignment::Type alignment;
    };
    // The last clip covers x from 40 to 120 and y from 30 to 60, inside a text that starts at 10,
    // 20, so it cuts through the lines.
    const Case cases[] = {
        {{0, float(kWidth), 0, float(kHeight)}, TextAlignment::Left},
        {{0, float(kWidth), 0, float(kHeight)}, TextAlignment::Right},
        {{40, 120, 30, 60}, TextAlignment::Left},
    };
    const int x = 10;
    const int y = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.alignment) + " clip " + std::to_string(c.clip.left));
        ClearToBlack();
        cache->Draw(c.clip, operation, float(x), float(y), bounds, c.alignment, true);
        const std::vector<std::uint8_t> frame = window->ReadFrame();
        // Four bytes a pixel, rows from the top: pixel 10, 20 is at (20 * 320 + 10) * 4 = 25640.
        auto at = [&](int px, int py) { return &frame[(std::size_t(py) * kWidth + px) * 4]; };

        // Every line image pixel inside the clip is on the frame (over black), and nothing else is.
        std::vector<bool> covered(std::size_t(kWidth) * kHeight, false);
        for (std::size_t line = 0; line < cache->GetLineCount(); ++line)
        {
            GeneratedImage* image = cache->GetLineImage(line);
            if (!image)
                continue;
            const TextPixels pixels = ReadTextPixels(*image->GetBufferImage());
            const int left = x + cache->GetLineX(bounds, line, 0, c.alignment);
            const int top = y + cache->GetLineY(line, true);
            for (std::uint32_t py = 0; py < pixels.height; ++py)
            {
                for (std::uint32_t px = 0; px < pixels.width; ++px)
                {
                    const int fx = left + int(px);
                    const int fy = top + int(py);
                    // The right and bottom edges of the clip are outside it.
                    if (fx < c.clip.left || fx >= c.clip.right || fy < c.clip.top || fy >= c.clip.bottom)
                        continue;
                    // Marks whole image boxes, transparent pixels included. The second pass needs
                    // only to know where ink may be.
                    covered[std::size_t(fy) * kWidth + fx] = true;
                    const std::uint32_t color = pixels.At(px, py);
                    const std::uint8_t* shown = at(fx, fy);
                    // Black adds nothing to a blend, so the frame shows the image's own colour;
                    // the 1 allows for rounding.
                    ASSERT_NEAR(shown[0], TextPixels::Red(color), 1) << fx << "," << fy;
                    ASSERT_NEAR(shown[1], TextPixels::Green(color), 1) << fx << "," << fy;
                    ASSERT_NEAR(shown[2], TextPixels::Blue(color), 1) << fx << "," << fy;
                }
            }
        }
        // The second pass goes the other way, from lit pixels to the lines, and catches ink that
        // belongs to no line image. The measured box knows no clip, so clipped ink must lie inside
        // it as well.
        const RectI measured = cache->MeasureLines(x, y, bounds, c.alignment, true);
        int lit = 0;
        for (int fy = 0; fy < kHeight; ++fy)
        {
            for (int fx = 0; fx < kWidth; ++fx)
            {
                const std::uint8_t* shown = at(fx, fy);
                if (shown[0] == 0 && shown[1] == 0 && shown[2] == 0)
                    continue;
                ++lit;
                ASSERT_TRUE(covered[std::size_t(fy) * kWidth + fx])
                    << "ink outside the lines at " << fx << "," << fy;
                ASSERT_TRUE(fx >= measured.left && fx < measured.right && fy >= measured.top &&
                            fy < measured.bottom);
            }
        }
        // Without this a blank frame could pass the pass above.
        EXPECT_GT(lit, 50);
        if (c.alignment == TextAlignment::Left && c.clip.right == float(kWidth))
            window->DumpFrame();
    }

    // At scale 1 the logical bounds are the pixel bounds of the lines drawn at the origin.
    const RectF logical = cache->MeasureBounds(true, TextAlignment::Left, bounds);
    const RectI pixels = cache->MeasureLines(0, 0, bounds, TextAlignment::Left, true);
    EXPECT_EQ(logical, RectF::FromRectI(pixels));
}

TEST_F(DocumentCacheTest, LinesOfOneSizeShareEachGlyphOncePerColour)
{
    // A size of its own starts with an empty atlas, so the counts below come from these texts
    // alone.
    FontSize* size = NewSize(16);
    TextBounds* bounds = FixedWidthTextBounds::Create(300.0f);
    DocumentCache* first = Build(size, u"abc abc\ncab", bounds);
    const std::size_t glyphs = size->GetGlyphAtlas().GetGlyphCount();
    EXPECT_EQ(glyphs, 3u) << "a, b and c once each, in white";
    ASSERT_EQ(first->GetPages().size(), 1u);
    // The same characters in any line of any document are the same pixels of the page.
    std::set<std::tuple<char16_t, GeneratedImage*, int, int>> placed = Placements(first);
    DocumentCache* second = Build(size, u"bca", bounds);
    for (const auto& entry : Placements(second))
        placed.insert(entry);
    EXPECT_EQ(placed.size(), 3u);
    EXPECT_EQ(size->GetGlyphAtlas().GetGlyphCount(), glyphs);
    EXPECT_EQ(second->GetPages(), first->GetPages());

    // Another colour is another copy on the same page; another size another atlas.
    ColorSpans spans;
    // Add takes a colour, a count and a start, unlike Append: a and b become red, c stays white.
    spans.Add(kRed, 2, 0);
    spans.Add(kWhite, 1, 2);
    DocumentCache* coloured = Build(size, u"abc", bounds, &spans);
    // Red a and red b are new; white c is already there from the first document. That makes 3 + 2
    // = 5 glyphs.
    EXPECT_EQ(size->GetGlyphAtlas().GetGlyphCount(), glyphs + 2);
    const std::vector<GlyphQuad> red = coloured->GetLineQuads(0);
    const std::vector<GlyphQuad> white = second->GetLineQuads(0); // b, c, a
    ASSERT_EQ(red.size(), 3u);
    ASSERT_EQ(white.size(), 3u);
    // The second document reads "bca", so its quad 1 is c and quad 2 is a. Comparing u and v is
    // enough because both documents use the same single page, as checked below.
    EXPECT_TRUE(red[2].u == white[1].u && red[2].v == white[1].v) << "white c is shared";
    EXPECT_FALSE(red[0].u == white[2].u && red[0].v == white[2].v) << "red a is a copy of its own";
    EXPECT_EQ(coloured->GetPages(), first->GetPages());

    DocumentCache* big = Build(NewSize(24), u"abc", bounds);
    ASSERT_EQ(big->GetPages().size(), 1u);
    EXPECT_NE(big->GetPages()[0], first->GetPages()[0]);
}

TEST_F(DocumentCacheTest, AFullGlyphPageGoesOnToANewOneAndAFullAtlasStartsAgain)
{
    // Must come before NewSize, because a size keeps the page side in force when it was made.
    GlyphAtlas::SetPageSideForTesting(64);
    FontSize* size = NewSize(16);
    TextBounds* bounds = FixedWidthTextBounds::Create(2000.0f);
    // 62 different characters and no space, so glyphs, quads and letters can be counted against
    // one another. The width of 2000 keeps them on one line.
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    DocumentCache* cache = Build(size, letters, bounds);
    ASSERT_EQ(cache->GetLineCount(), 1u);
    // A reference, so the counts read later are those after the newest document was built.
    const GlyphAtlas& atlas = size->GetGlyphAtlas();
    ASSERT_GT(cache->GetPages().size(), 1u);
    EXPECT_EQ(atlas.GetPageCount(), cache->GetPages().size());
    EXPECT_EQ(atlas.GetGlyphCount(), letters.size());

    // Glyphs lie inside their pages, two transparent pixels apart from each other and the edges.
    const std::vector<GlyphQuad> quads = cache->GetLineQuads(0);
    ASSERT_EQ(quads.size(), letters.size());
    for (std::size_t i = 0; i < quads.size(); ++i)
    {
        const GlyphQuad& a = quads[i];
        EXPECT_GE(a.u, 2);
        EXPECT_GE(a.v, 2);
        EXPECT_LE(a.u + a.width + 2, 64);
        EXPECT_LE(a.v + a.height + 2, 64);
        for (std::size_t j = i + 1; j < quads.size(); ++j)
        {
            const GlyphQuad& b = quads[j];
            // Apart means on different pages, or at least two pixels clear along one axis. A glyph
            // at u = 2 that is 8 wide lets the next begin at 12. The gap keeps the linear filter
            // from picking up a neighbour's ink.
            const bool apart = a.page != b.page || a.u + a.width + 2 <= b.u || b.u + b.width + 2 <= a.u ||
                               a.v + a.height + 2 <= b.v || b.v + b.height + 2 <= a.v;
            EXPECT_TRUE(apart) << char(letters[i]) << " and " << char(letters[j]);
        }
    }

    // Past its last page the atlas starts again; documents drawn from the old pages still draw.
    std::vector<DocumentCache*> colours;
    // Each shade is a new colour, so it adds 62 more glyphs and pushes the atlas towards its last
    // page. A page count below the first document's shows that it started again; the shades end at
    // 240, so the loop stops after 25 documents at the latest.
    for (int shade = 0; atlas.GetPageCount() >= cache->GetPages().size() && shade < 250; shade += 10)
    {
        ColorSpans one;
        one.Add(Color::FromArgb(255, 255, static_cast<std::uint8_t>(shade), 0),
                static_cast<std::uint32_t>(letters.size()), 0);
        colours.push_back(Build(size, letters, bounds, &one));
    }
    ASSERT_LT(atlas.GetPageCount(), cache->GetPages().size()) << "the atlas started again";
    ASSERT_GE(colours.size(), 2u);
    RenderOperation* operation = manager->GetDefaultOperation();
    // The first document, the first colour, the last one built before the restart and the one
    // during which it happened. The older ones rely on pages the atlas has let go of, so they
    // would show wrong glyphs if those were wiped or reused.
    for (DocumentCache* drawn : {cache, colours.front(), colours[colours.size() - 2], colours.back()})
    {
        const std::vector<std::uint8_t> glyphs = Frame(drawn, bounds, operation, 4.0f, 30.0f, false);
        const auto [wrong, largest] = Compare(glyphs, Frame(drawn, bounds, operation, 4.0f, 30.0f, true), 2);
        EXPECT_EQ(wrong, 0) << "largest difference " << largest;
        EXPECT_GT(Lit(glyphs), 300);
    }
}

TEST_F(DocumentCacheTest, CharactersTheFontLacksDrawNothingAndMoveNothing)
{
    // U+FFFF is a Unicode noncharacter, so a font is not expected to map it; the assertion makes
    // sure of that.
    const char16_t missing = u'\uFFFF';
    ASSERT_FALSE(font->GetGlyph(missing).has_value()) << "the test needs an unmapped character";
    TextBounds* bounds = FixedWidthTextBounds::Create(300.0f);
    DocumentCache* cache = Build(std::u16string(u"ab") + missing + u"cd", bounds);
    DocumentCache* without = Build(u"abcd", bounds);
    EXPECT_EQ(cache->GetLineQuads(0).size(), 4u);
    EXPECT_EQ(cache->GetLineAdvance(0), without->GetLineAdvance(0));
    RenderOperation* operation = manager->GetDefaultOperation();
    const std::vector<std::uint8_t> drawn = Frame(cache, bounds, operation, 10.0f, 20.0f, false);
    // Both frames come from the glyph path, so they must match exactly and no tolerance is given.
    EXPECT_EQ(drawn, Frame(without, bounds, operation, 10.0f, 20.0f, false));
    EXPECT_GT(Lit(drawn), 50);
    // A line of nothing but such characters has no ink and no glyphs.
    DocumentCache* nothing = Build(std::u16string(3, missing), bounds);
    EXPECT_TRUE(nothing->GetLineQuads(0).empty());
    EXPECT_EQ(nothing->GetLineImageWidth(0), 0);
}

// The glyph quads give the pixels that one image per line gave: exactly where glyphs do not
// overlap and within a step or two where their boxes share ink (the frame now blends each glyph
// in turn, where the line's image had them blended beforehand), plain, tinted (shadows) and at
// half-pixel positions, where the linear filter reads the transparent pixels round each glyph
// on its page.
TEST_F(DocumentCacheTest, DrawnLinesKeepThePixelsOfLineImages)
{
    FontSize* serif = NewSize(20, "DejaVuSerif.ttf");
    TextBounds* bounds = FixedWidthTextBounds::Create(float(kWidth));
    const std::u16string text = u"Velmor: fijord Tyjk AVA ffi 0123\nPlayerB: gold ^ & %";
    ColorSpans spans;
    // The counts 7, 2 and 24 add up to 33, the index just after the newline, so the last span is
    // the whole second line, in a half-transparent colour.
    spans.Add(kGold, 7, 0);
    spans.Add(kWhite, 2, 7);
    spans.Add(Color::FromArgb(255, 120, 200, 255), 24, 9);
    spans.Add(Color::FromArgb(128, 128, 0, 0), static_cast<std::uint32_t>(text.size()) - 33, 33);
    auto* shadow = GC::New<TintedOperation>(0.0f, 0.0f, 0.0f, 0.5f);
    // This operation is made by hand and not taken from the manager, so it is given the manager
    // before it draws.
    shadow->SetManager(manager);
    struct Case
    {
        FontSize* size;
        bool coloured;
        RenderOperation* operation;
        float x;
        // The tolerance is how far a channel value may differ unnoticed; allowed is how many
        // values may differ by more. With 2 and 8, at most 8 of the frame's 320 * 120 * 4 = 153600
        // values may be further apart than 2.
        int tolerance;
        int allowed;
    };
    const Case cases[] = {
        {font, false, manager->GetDefaultOperation(), 6.0f, 0, 0},
        {font, true, manager->GetDefaultOperation(), 6.0f, 2, 8},
        {serif, true, manager->GetDefaultOperation(), 6.0f, 2, 8},
        {font, true, shadow, 6.0f, 2, 8},
        // Between pixels only the line's first column differs by much: the line's own image
        // repeated its edge pixel there, a glyph has transparency round it.
        {font, true, manager->GetDefaultOperation(), 6.5f, 12, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size->GetPixelSize()) + (c.coloured ? " coloured x " : " white x ") +
                     std::to_string(c.x));
        DocumentCache* cache = Build(c.size, text, bounds, c.coloured ? &spans : nullptr);
        const std::vector<std::uint8_t> glyphs = Frame(cache, bounds, c.operation, c.x, 12.0f, false);
        const std::vector<std::uint8_t> images = Frame(cache, bounds, c.operation, c.x, 12.0f, true);
        const auto [wrong, largest] = Compare(glyphs, images, c.tolerance);
        EXPECT_LE(wrong, c.allowed) << "largest difference " << largest;
        // Two frames of plain grey would agree as well, so enough of the text must be visible.
        EXPECT_GT(Lit(glyphs), 500);
        if (c.tolerance == 0)
        {
            EXPECT_EQ(glyphs, images);
        }
    }
}

// Pages hold colours as the frame blends them: a window that switches to sRGB gets pages of its
// own, and its lines keep the pixels of their own images there too.
TEST_F(DocumentCacheTest, GlyphPagesFollowTheFramesColourSpace)
{
    TextBounds* bounds = FixedWidthTextBounds::Create(float(kWidth));
    ColorSpans spans;
    spans.Add(kGold, 6, 0);
    spans.Add(Color::FromArgb(255, 120, 200, 255), 10, 6);
    const std::u16string text = u"Velmor chat line";
    DocumentCache* plain = Build(text, bounds, &spans);
    // Switched on between the two builds: the same font, text and spans then differ only in the
    // colour space of the frame, so different pages can come from nothing else.
    GLContext::Require().SetSrgb(true);
    DocumentCache* linear = Build(text, bounds, &spans);
    RenderOperation* operation = manager->GetDefaultOperation();
    const std::vector<std::uint8_t> glyphs = Frame(linear, bounds, operation, 8.0f, 20.0f, false);
    // The frame of line images is drawn here too, while sRGB is still on, so both frames are
    // blended alike.
    const auto [wrong, largest] = Compare(glyphs, Frame(linear, bounds, operation, 8.0f, 20.0f, true), 2);
    // Switched off before the assertions, which leave the test when they fail and would skip this
    // line.
    GLContext::Require().SetSrgb(false);
    ASSERT_EQ(plain->GetPages().size(), 1u);
    ASSERT_EQ(linear->GetPages().size(), 1u);
    EXPECT_NE(plain->GetPages()[0], linear->GetPages()[0]);
    EXPECT_LE(wrong, 8) << "largest difference " << largest;
    EXPECT_GT(Lit(glyphs), 200);
}

} // namespace
} // namespace Corvanth
