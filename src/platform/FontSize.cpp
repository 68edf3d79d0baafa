/*
 * Measures, fits and draws 16-bit text with one face at one pixel size. The walks over the text
 * share one rule: look the character up in the library, skip it without moving the pen if that
 * fails, otherwise add its advance. A change to the rule in one walk must be made in all, or
 * measured widths and drawn pixels part. RenderText measures a rectangle, RasterizeText fills an
 * image of that size, and DrawText wraps it in a format chosen by the sRGB state. Rectangles are
 * relative to the pen's start on the baseline, with y growing downward.
 */
#include "platform/FontSize.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "platform/BufferImage.h"
#include "platform/Color.h"
#include "platform/ColorSpans.h"
#include "platform/FontFace.h"
#include "platform/FontManager.h"
#include "platform/FormattedImage.h"
#include "platform/GLContext.h"
#include "platform/Image.h"
#include "platform/ImageBufferLock.h"
#include "platform/MemoryImageBuffer.h"
#include "platform/PixelFormat.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

// 26.6 fixed point to whole pixels, truncated toward zero.
int ToPixels(long fixed)
{
    // For example 840 gives 13 and -200 gives -3, so a descender is shortened towards the
    // baseline.
    return static_cast<int>(fixed / 64);
}

// Returns its argument so that the check can stand inside an expression, as in TerminatedLength.
const char16_t* CheckText(const char16_t* text)
{
    if (!text)
        ThrowNullPointerException("##variable");
    return text;
}

std::size_t TerminatedLength(const char16_t* text)
{
    // The check must run first, because the length function reads memory until it meets a zero.
    return std::char_traits<char16_t>::length(CheckText(text));
}

// x / 255 rounded down, exact for every x up to 255 x 255.
inline unsigned DivideBy255(unsigned x)
{
    // At the upper end 65025 gives (65025 + 1 + 254) >> 8 = 255; 254 gives 255 >> 8 = 0.
    return (x + 1 + (x >> 8)) >> 8;
}

// One channel of a premultiplied source over a premultiplied pixel, clamped as PremultipliedOver is.
inline std::uint8_t Over(unsigned top, unsigned bottom, unsigned remaining)
{
    // With top 64, bottom 255 and remaining 191 this is 64 + 191 = 255.
    const unsigned value = top + DivideBy255(bottom * remaining);
    return static_cast<std::uint8_t>(value > 255u ? 255u : value);
}

// One glyph onto "rgba32" pixels (R, G, B, A in memory), its top-left pixel at (x, y); only the
// part inside width x height is written, so a glyph placed partly or wholly outside the image
// never reaches memory beyond it.
void BlitGlyph(Color color, const GlyphBitmap& glyph, int x, int y, std::uint8_t* pixels,
               std::ptrdiff_t pitch, int width, int height)
{
    // Tested before clipping, so an unsupported format throws even for a glyph that lies wholly
    // outside the image.
    if (glyph.format != 1 && glyph.format != 2)
        throw NotSupportedException("Unsupported SBit format encountered.");
    // The ranges are in glyph coordinates. At x = -3 a glyph 10 wide on an image 5 wide keeps
    // columns 3 to 7, which land on pixels 0 to 4.
    const int firstColumn = std::max(0, -x);
    const int endColumn = std::min(glyph.width, width - x);
    const int firstRow = std::max(0, -y);
    const int endRow = std::min(glyph.height, height - y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    // Clearing the two low bits keeps the distance between rows a whole number of four-byte
    // pixels.
    const std::ptrdiff_t rowPitch = pitch & ~std::ptrdiff_t(3);
    for (int row = firstRow; row < endRow; ++row)
    {
        const std::uint8_t* source = glyph.pixels + static_cast<std::ptrdiff_t>(row) * glyph.pitch;
        std::uint8_t* target =
            pixels + static_cast<std::ptrdiff_t>(y + row) * rowPitch + static_cast<std::ptrdiff_t>(x) * 4;
        if (glyph.format == 1)
        {
            for (int column = firstColumn; column < endColumn; ++column)
            {
                // One bit per pixel, the highest bit leftmost: column 10 is tested in byte 1 with
                // mask 0x20.
                if (!(source[column / 8] & (0x80 >> (column % 8))))
                    continue;
                std::uint8_t* pixel = target + column * 4;
                pixel[0] = color.r;
                pixel[1] = color.g;
                pixel[2] = color.b;
                pixel[3] = color.a;
            }
            continue;
        }
        for (int column = firstColumn; column < endColumn; ++column)
        {
            const unsigned coverage = source[column];
            // No coverage leaves the pixel as it is.
            if (coverage == 0)
                continue;
            // Coverage scales the colour's alpha, and that alpha then scales the channels.
            // Coverage 128 with alpha 128 gives 64, and a red of 255 becomes 64.
            const unsigned alpha = DivideBy255(coverage * color.a);
            std::uint8_t* pixel = target + column * 4;
            const unsigned red = DivideBy255(color.r * alpha);
            const unsigned green = DivideBy255(color.g * alpha);
            const unsigned blue = DivideBy255(color.b * alpha);
            const unsigned remaining = 255u - alpha;
            // Over transparent black, or with opaque coverage, the blend gives the source.
            if (remaining == 0 || (pixel[0] | pixel[1] | pixel[2] | pixel[3]) == 0)
            {
                pixel[0] = static_cast<std::uint8_t>(red);
                pixel[1] = static_cast<std::uint8_t>(green);
                pixel[2] = static_cast<std::uint8_t>(blue);
                pixel[3] = static_cast<std::uint8_t>(alpha);
                continue;
            }
            pixel[0] = Over(red, pixel[0], remaining);
            pixel[1] = Over(green, pixel[1], remaining);
            pixel[2] = Over(blue, pixel[2], remaining);
            pixel[3] = Over(alpha, pixel[3], remaining);
        }
    }
}

} // namespace

// Zero is ruled out here, so a terminator does not count as a space whatever IsWhiteSpace answers
// for it.
bool IsLayoutSpace(char16_t character)
{
    // The wide-character space test: the C library's own varies with the locale.
    return character != 0 && IsWhiteSpace(character);
}

// Pointer and count move together, so the end of the text stays where it was.
void TrimLeadingWhitespace(std::size_t& count, const char16_t*& text)
{
    while (count > 0 && IsLayoutSpace(*text))
    {
        ++text;
        --count;
    }
}

// Only the count shrinks and no terminator is written. The overloads without a count would still
// see the trimmed characters.
void TrimTrailingWhitespace(std::size_t& count, const char16_t* text)
{
    while (count > 0 && IsLayoutSpace(text[count - 1]))
        --count;
}

void TrimWhitespace(std::size_t& count, const char16_t*& text)
{
    // For blank text this leaves a count of zero, and the second call then reads nothing.
    TrimLeadingWhitespace(count, text);
    TrimTrailingWhitespace(count, text);
}

// The null checks are made here because the methods later use both pointers without testing them.
FontSize* FontSize::Create(FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
                           int charMapIndex, const FontSizeMetrics& metrics)
{
    if (!face)
        ThrowNullPointerException("face");
    if (!library)
        ThrowNullPointerException("library");
    return GC::New<FontSize>(CreateKey{}, face, library, faceId, pixelSize, charMapIndex, metrics);
}

FontSize::FontSize(CreateKey, FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
                   int charMapIndex, const FontSizeMetrics& metrics)
    : m_library(library), m_face(face), m_faceId(faceId), m_charMapIndex(charMapIndex),
      m_pixelSize(pixelSize), m_metrics{ToPixels(metrics.ascender), ToPixels(metrics.descender),
                                        ToPixels(metrics.height)}
{
    GC::RegisterNativeDestructor(this);
}

float FontSize::GetLogicalLineAdvance() const
{
    // The scale is asked for at each call, not stored. At a scale of 2, 18 pixels are 9 logical
    // units.
    return static_cast<float>(m_metrics.lineAdvance) * m_face->GetManager()->GetDpiScale().GetInverseScale();
}

// With ascender 13, descender -3 and advance 18, two lines are 18 + 13 + 3 = 34 pixels tight and
// 36 otherwise.
int FontSize::GetTextHeight(int lines, bool tight) const
{
    if (lines == 0)
        lines = 1;
    if (tight)
        return m_metrics.lineAdvance * (lines - 1) + m_metrics.ascender - m_metrics.descender;
    return m_metrics.lineAdvance * lines;
}

float FontSize::GetLogicalTextHeight(int lines, bool tight) const
{
    return static_cast<float>(GetTextHeight(lines, tight)) *
           m_face->GetManager()->GetDpiScale().GetInverseScale();
}

std::optional<GlyphBitmap> FontSize::GetGlyph(char16_t character) const
{
    GlyphBitmap glyph;
    if (!m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, character, glyph))
        return std::nullopt;
    return glyph;
}

RectI FontSize::MeasureText(const char16_t* text, std::size_t count) const
{
    int advance;
    return MeasureText(text, count, advance);
}

// Joins the glyphs' boxes. A first glyph with left 1, width 8, top 10 and height 12 spans 1 to 9
// across and -10 to 2 down.
RectI FontSize::MeasureText(const char16_t* text, std::size_t count, int& advance) const
{
    CheckText(text);
    int pen = 0;
    RectI rectangle;
    GlyphBitmap glyph;
    for (std::size_t index = 0; index < count; ++index)
    {
        if (!m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, text[index], glyph))
            continue;
        const int left = pen + glyph.left;
        rectangle =
            RectI::Union(rectangle, RectI{left, left + glyph.width, -glyph.top, glyph.height - glyph.top});
        pen += glyph.xAdvance;
        // The right edge reaches at least to the pen, so trailing spaces count towards the width
        // though they have no ink.
        if (rectangle.right < pen)
            rectangle.right = pen;
    }
    // Negative advances could pull the pen left of its start; callers get zero then.
    advance = std::max(pen, 0);
    return rectangle;
}

RectI FontSize::MeasureText(const char16_t* text) const
{
    return MeasureText(text, TerminatedLength(text));
}

int FontSize::MeasureAdvance(const char16_t* text, std::size_t count) const
{
    CheckText(text);
    int sum = 0;
    GlyphBitmap glyph;
    for (std::size_t index = 0; index < count; ++index)
    {
        if (m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, text[index], glyph))
            sum += glyph.xAdvance;
    }
    return std::max(sum, 0);
}

int FontSize::MeasureAdvance(const char16_t* text) const
{
    return MeasureAdvance(text, TerminatedLength(text));
}

// Counts the leading characters whose summed advances stay within maximum; an exact fit is
// accepted. With advances of 9 and a maximum of 20 the sums are 9, 18 and 27, so the result is 2.
// Ink that overhangs its advance is not considered.
std::size_t FontSize::FitCharacters(int maximum, const char16_t* text, std::size_t count) const
{
    CheckText(text);
    int sum = 0;
    GlyphBitmap glyph;
    for (std::size_t index = 0; index < count; ++index)
    {
        if (!m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, text[index], glyph))
            continue;
        sum += glyph.xAdvance;
        if (sum > maximum)
            return index;
    }
    return count;
}

std::size_t FontSize::FitCharacters(int maximum, const char16_t* text) const
{
    return FitCharacters(maximum, text, TerminatedLength(text));
}

// Finds where to wrap a line. If "hello world" fits up to 8 characters, fit is 8 and the break is
// 5, at the space.
std::size_t FontSize::FindBreak(int maximum, const char16_t* text, std::size_t& fit,
                                std::size_t& breakPosition) const
{
    const std::size_t length = TerminatedLength(text);
    fit = FitCharacters(maximum, text, length);
    // This stands if the whole text fits or no space is found, in which case the word is cut. If
    // not even one character fits it is 0, so a caller that loops must make its own progress.
    breakPosition = fit;
    if (fit < length && fit > 0)
    {
        // Starts at the first character that does not fit: if that is a space, the word before it
        // fits whole. Position 0 is not tried, as a break there would give an empty line.
        for (std::size_t position = fit; position >= 1; --position)
        {
            if (IsLayoutSpace(text[position]))
            {
                breakPosition = position;
                break;
            }
        }
    }
    return breakPosition;
}

RefPtr<BufferImage> FontSize::RasterizeText(const char16_t* text, std::size_t count, const RectI& bounds,
                                            const ColorSpans& spans, bool usingSrgb) const
{
    CheckText(text);
    // Inverted bounds count as empty; without the clamp the unsigned casts below would turn a
    // negative size into a huge one.
    const int width = std::max(0, bounds.right - bounds.left);
    const int height = std::max(0, bounds.bottom - bounds.top);
    RefPtr<ImageBuffer> buffer =
        MemoryImageBuffer::Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 32);
    {
        ImageBufferLock lock(*buffer, "Font Draw", LockMode::WriteOnly);
        for (const ColorSpan& span : spans.GetSpans())
        {
            // The walk for overlapping spans runs to span.end without looking at count, so this
            // check is what keeps it inside the text.
            if (span.end > count)
                throw std::invalid_argument("coloring: A span exists which is out of range.");
        }
        const std::vector<ColorSpan>& list = spans.GetSpans();
        bool ordered = true;
        // Spans 0-3 and 3-5 are in order, as a span's end is exclusive; 0-3 and 2-5 overlap and
        // take the slower path.
        for (std::size_t i = 1; i < list.size() && ordered; ++i)
            ordered = list[i].start >= list[i - 1].end;
        std::vector<Color> colors;
        colors.reserve(list.size());
        // Converted once per span here, not once per glyph.
        for (const ColorSpan& span : list)
            colors.push_back(ConvertColorForFrame(span.color, 0, usingSrgb));
        auto blit = [&](Color color, const GlyphBitmap& glyph, int pen)
        {
            if (glyph.pixels && glyph.width > 0 && glyph.height > 0)
                BlitGlyph(color, glyph, pen + glyph.left - bounds.left, -(glyph.top + bounds.top),
                          lock.GetPixels(), lock.GetPitch(), width, height);
        };
        GlyphBitmap glyph;
        if (ordered)
        {
            // Spans in order without overlap: one walk draws them all in the same order as one
            // walk per span would.
            std::size_t next = 0;
            int pen = 0;
            for (std::size_t index = 0; index < count && next < list.size(); ++index)
            {
                // A loop, not a single step, because empty spans may have to be passed too.
                while (next < list.size() && index >= list[next].end)
                    ++next;
                if (!m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, text[index], glyph))
                    continue;
                if (next < list.size() && index >= list[next].start)
                    blit(colors[next], glyph, pen);
                // Characters between spans are not drawn but still move the pen, so they leave a
                // gap of their own width.
                pen += glyph.xAdvance;
            }
        }
        else
        {
            // Each span walks the text from its first character, later spans over earlier ones.
            for (std::size_t which = 0; which < list.size(); ++which)
            {
                const ColorSpan& span = list[which];
                int pen = 0;
                // Starts at 0, not at span.start, because the advances of the earlier characters
                // place the span's first glyph.
                for (std::size_t index = 0; index < span.end; ++index)
                {
                    if (!m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, text[index], glyph))
                        continue;
                    if (index >= span.start)
                        blit(colors[which], glyph, pen);
                    pen += glyph.xAdvance;
                }
            }
        }
    }
    static const RefPtr<PixelFormat> rgba = PixelFormat::FromName("rgba32");
    return FormattedImage::Create(buffer, rgba);
}

GeneratedImage* FontSize::DrawText(const char16_t* text, std::size_t count, const RectI& bounds,
                                   const ColorSpans& spans) const
{
    // Read once, because the colour conversion and the pixel format below must follow the same
    // answer.
    const bool usingSrgb = GLContext::IsUsingSrgb();
    RefPtr<BufferImage> pixels = RasterizeText(text, count, bounds, spans, usingSrgb);
    static const RefPtr<PixelFormat> linear = PixelFormat::FromName("gl-lrgba8");
    static const RefPtr<PixelFormat> gamma = PixelFormat::FromName("gl-rgba8");
    return GC::New<GeneratedImage>(pixels.Get(), usingSrgb ? linear : gamma);
}

GeneratedImage* FontSize::RenderText(std::size_t count, const char16_t* text, const RectI& bounds) const
{
    ColorSpans white;
    // One span over the whole text; its end equals count, which RasterizeText's range check
    // allows.
    white.Add(Color::FromArgb(255, 255, 255, 255), static_cast<std::uint32_t>(count), 0);
    return DrawText(text, count, bounds, white);
}

GeneratedImage* FontSize::RenderText(const char16_t* text, std::size_t count) const
{
    return RenderText(count, text, MeasureText(text, count));
}

GeneratedImage* FontSize::RenderText(const char16_t* text) const
{
    return RenderText(text, TerminatedLength(text));
}

// Reports the two objects this one refers to by plain pointer; another such field would need its
// own line here.
void FontSize::Trace()
{
    GC::AddRoot(m_library);
    GC::AddRoot(m_face);
}

void FontSize::KeepNativesAlive()
{
    // Of the two pointers only the library is passed on, the one that glyph lookups go through.
    GC::KeepAlive(m_library);
}

} // namespace Corvanth
