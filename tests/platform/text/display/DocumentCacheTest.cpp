#include "platform/text/DocumentCache.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "platform/color/ColorSpans.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"
#include "platform/image/PixelFormat.h"
#include "platform/support/TextTestSupport.h"
#include "platform/text/TextBounds.h"
#include "support/gl/GLTestWindow.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::FontFolder;
using Testing::GLTestWindow;
using Testing::ReadTextPixels;
using Testing::TextPixels;

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 120;
constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kBlue = Color::FromArgb(255, 0, 0, 255);
constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);

class DocumentCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<GLTestWindow>(kWidth, kHeight);
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(
            MakeRef<GLWindowBuffer>(std::uint32_t(kWidth), std::uint32_t(kHeight), format), format);
        window->PushPixelProjection();
        fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
        font = folder.Size(fonts, "DejaVuSans.ttf", 16);
    }
    void TearDown() override { window.reset(); }

    DocumentCache* Build(const std::u16string& text, TextBounds* bounds, const ColorSpans* spans = nullptr)
    {
        const std::vector<FormattedLine> lines =
            Formatter::FormatLines(font, bounds, true, text.c_str(), text.size());
        return spans ? GC::New<DocumentCache>(*spans, text, lines, font)
                     : GC::New<DocumentCache>(font, text, lines);
    }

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
    DocumentCache* cache = Build(u"Twelve jumps\n   \nend", bounds);
    ASSERT_EQ(cache->GetLineCount(), 3u);
    EXPECT_TRUE(cache->GetLineText(0) == u"Twelve jumps");
    EXPECT_TRUE(cache->GetLineText(1) == u"   ");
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
        white.Add(kWhite, static_cast<std::uint32_t>(text.size()), 0);
        EXPECT_EQ(ReadTextPixels(*image->GetBufferImage()),
                  ReadTextPixels(*font->RasterizeText(text.c_str(), text.size(), ink, white, false)));
    }
    // Spaces have an advance but no ink: no image, the y offset of a line at the ascender.
    EXPECT_EQ(cache->GetLineImage(1), nullptr);
    EXPECT_EQ(cache->GetLineAdvance(1), Advance(u"   "));
    EXPECT_EQ(cache->GetLineY(1, true), font->GetLineAdvance());
    EXPECT_EQ(cache->GetLineImageWidth(1), 0);
    EXPECT_EQ(cache->GetLineImageWidth(9), 0);
    EXPECT_EQ(cache->GetLineAdvance(9), 0);

    EXPECT_FLOAT_EQ(cache->GetWidth(), static_cast<float>(Advance(u"Twelve jumps")));
    EXPECT_FLOAT_EQ(cache->GetHeight(false), 3.0f * font->GetLineAdvance());
    EXPECT_FLOAT_EQ(cache->GetHeight(true),
                    2.0f * font->GetLineAdvance() + font->GetAscender() - font->GetDescender());
    EXPECT_FLOAT_EQ(cache->GetLineHeight(), static_cast<float>(font->GetLineAdvance()));
    EXPECT_FLOAT_EQ(cache->GetFirstLineImageWidth(), static_cast<float>(Measure(u"Twelve jumps").Width()));

    DocumentCache* empty = Build(u"", bounds);
    EXPECT_EQ(empty->GetLineCount(), 0u);
    EXPECT_FLOAT_EQ(empty->GetHeight(false), static_cast<float>(font->GetLineAdvance()));
    EXPECT_FLOAT_EQ(empty->GetHeight(true), static_cast<float>(font->GetAscender() - font->GetDescender()));
    EXPECT_FLOAT_EQ(empty->GetFirstLineImageWidth(), 0.0f);
    EXPECT_EQ(empty->MeasureLines(5, 5, bounds, TextAlignment::Left, true), (RectI{}));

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
    const Case cases[] = {
        {RectI{0, 40000, 0, 10}, "width: Value out of range."},
        {RectI{0, 10, 0, 2000000000}, "height: Value out of range."},
    };
    for (const Case& c : cases)
    {
        try
        {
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
        const RectI leading = font->MeasureText(u"jolt", n);
        EXPECT_EQ(cache->GetLineX(bounds, 1, n, TextAlignment::Left), xo + 20 + leading.right - xo) << n;
    }
    try
    {
        cache->GetLineX(bounds, 1, 5, TextAlignment::Left);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "charactersToOffsetBy: Not that many characters in the line.");
    }
    try
    {
        cache->GetLineX(bounds, 1, 0, static_cast<TextAlignment::Type>(3));
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "alignment: Invalid alignment type.");
    }

    // Hit tests count the characters whose advances fit.
    EXPECT_EQ(cache->HitTestLine(1, Advance(u"jo")), 2u);
    EXPECT_EQ(cache->HitTestLine(1, Advance(u"jo") - 1), 1u);
    EXPECT_EQ(cache->HitTestScaledX(static_cast<float>(Advance(u"jol")) + 0.4f, 1), 3u);
    EXPECT_EQ(cache->HitTestLine(7, 100), 0u);
}

TEST_F(DocumentCacheTest, SpansAreCutToEachLine)
{
    const std::u16string text = u"ab\ncd";
    ColorSpans spans;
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
                    if (fx < c.clip.left || fx >= c.clip.right || fy < c.clip.top || fy >= c.clip.bottom)
                        continue;
                    covered[std::size_t(fy) * kWidth + fx] = true;
                    const std::uint32_t color = pixels.At(px, py);
                    const std::uint8_t* shown = at(fx, fy);
                    ASSERT_NEAR(shown[0], TextPixels::Red(color), 1) << fx << "," << fy;
                    ASSERT_NEAR(shown[1], TextPixels::Green(color), 1) << fx << "," << fy;
                    ASSERT_NEAR(shown[2], TextPixels::Blue(color), 1) << fx << "," << fy;
                }
            }
        }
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
        EXPECT_GT(lit, 50);
        if (c.alignment == TextAlignment::Left && c.clip.right == float(kWidth))
            window->DumpFrame();
    }

    const RectF logical = cache->MeasureBounds(true, TextAlignment::Left, bounds);
    const RectI pixels = cache->MeasureLines(0, 0, bounds, TextAlignment::Left, true);
    EXPECT_EQ(logical, RectF::FromRectI(pixels));
}

} // namespace
} // namespace Corvanth
