#include "FontSize.h"

#include "FontFace.h"
#include "FontManager.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FormattedImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

// 26.6 fixed point to whole pixels, truncated toward zero.
int ToPixels(long fixed)
{
    return static_cast<int>(fixed / 64);
}

const char16_t* CheckText(const char16_t* text)
{
    if (!text)
        ThrowNullPointerException("##variable");
    return text;
}

std::size_t TerminatedLength(const char16_t* text)
{
    return std::char_traits<char16_t>::length(CheckText(text));
}

// x / 255 rounded down, exact for every x up to 255 x 255.
inline unsigned DivideBy255(unsigned x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// One channel of a premultiplied source over a premultiplied pixel, clamped as PremultipliedOver is.
inline std::uint8_t Over(unsigned top, unsigned bottom, unsigned remaining)
{
    const unsigned value = top + DivideBy255(bottom * remaining);
    return static_cast<std::uint8_t>(value > 255u ? 255u : value);
}

// A span colour as the rasteriser draws it: converted for the frame, and premultiplied by every
// coverage value (R, G, B, A bytes).
struct SpanInk
{
    Color color;
    // The converted colour packed: it alone decides the table.
    std::uint32_t key = 0;
    CoverageInk premultiplied;
};

// The inks of the last few span colours: chat and markup reuse a handful of colours, and making
// the table costs more than drawing a short line. Valid until the next call.
const SpanInk& FindInk(Color spanColor, bool usingSrgb)
{
    struct Entry
    {
        bool used = false;
        Color key;
        bool usingSrgb = false;
        SpanInk ink;
    };
    thread_local std::array<Entry, 8> entries;
    thread_local std::size_t nextEntry = 0;
    for (const Entry& entry : entries)
    {
        if (entry.used && entry.key == spanColor && entry.usingSrgb == usingSrgb)
            return entry.ink;
    }
    Entry& entry = entries[nextEntry];
    nextEntry = (nextEntry + 1) % entries.size();
    entry.used = true;
    entry.key = spanColor;
    entry.usingSrgb = usingSrgb;
    const Color color = ConvertColorForFrame(spanColor, 0, usingSrgb);
    entry.ink.color = color;
    entry.ink.key = color.ToPacked();
    for (unsigned coverage = 0; coverage < 256; ++coverage)
    {
        const unsigned alpha = DivideBy255(coverage * color.a);
        entry.ink.premultiplied[coverage] = {static_cast<std::uint8_t>(DivideBy255(color.r * alpha)),
                                             static_cast<std::uint8_t>(DivideBy255(color.g * alpha)),
                                             static_cast<std::uint8_t>(DivideBy255(color.b * alpha)),
                                             static_cast<std::uint8_t>(alpha)};
    }
    return entry.ink;
}

// One glyph onto "rgba32" pixels (R, G, B, A in memory), its top-left pixel at (x, y); only the
// part inside width x height is written, so a glyph placed partly or wholly outside the image
// never reaches memory beyond it. Coverage 0 leaves a pixel as it is; over transparent black
// the result is the premultiplied ink itself.
void BlitGlyph(const SpanInk& ink, const CachedGlyph& glyph, const std::uint8_t* glyphPixels, int x, int y,
               std::uint8_t* pixels, std::ptrdiff_t pitch, int width, int height)
{
    const int firstColumn = std::max(0, -x);
    const int endColumn = std::min(glyph.width, width - x);
    const int firstRow = std::max(0, -y);
    const int endRow = std::min(glyph.height, height - y);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    const std::ptrdiff_t rowPitch = pitch & ~std::ptrdiff_t(3);
    const std::uint8_t raw[4] = {ink.color.r, ink.color.g, ink.color.b, ink.color.a};
    for (int row = firstRow; row < endRow; ++row)
    {
        const std::uint8_t* source = glyphPixels + static_cast<std::ptrdiff_t>(row) * glyph.width;
        std::uint8_t* target =
            pixels + static_cast<std::ptrdiff_t>(y + row) * rowPitch + static_cast<std::ptrdiff_t>(x) * 4;
        if (glyph.format == 1)
        {
            // One-bit glyphs set the span's own bytes, unblended.
            for (int column = firstColumn; column < endColumn; ++column)
            {
                if (source[column])
                    std::memcpy(target + column * 4, raw, 4);
            }
            continue;
        }
        for (int column = firstColumn; column < endColumn; ++column)
        {
            std::uint8_t* pixel = target + column * 4;
            std::uint32_t below;
            std::memcpy(&below, pixel, 4);
            const std::array<std::uint8_t, 4>& top = ink.premultiplied[source[column]];
            if (below == 0)
            {
                std::memcpy(pixel, top.data(), 4);
                continue;
            }
            if (source[column] == 0)
                continue;
            const unsigned remaining = 255u - top[3];
            pixel[0] = Over(top[0], pixel[0], remaining);
            pixel[1] = Over(top[1], pixel[1], remaining);
            pixel[2] = Over(top[2], pixel[2], remaining);
            pixel[3] = Over(top[3], pixel[3], remaining);
        }
    }
}

template <std::size_t RowBytes>
void CopyRows(const std::uint8_t* source, std::uint8_t* target, std::ptrdiff_t targetPitch, int rows)
{
    for (int row = 0; row < rows; ++row)
    {
        std::memcpy(target, source, RowBytes);
        source += RowBytes;
        target += targetPitch;
    }
}

// The glyphs of one text drawn left to right into one image. While the pen moves right, a glyph
// that starts at or right of everything drawn so far lands on transparent black, where the blend
// gives the glyph's coloured copy itself: its rows are copied in groups of four pixels (the
// copy's padding is transparent, and nothing right of the glyph has been drawn yet). Other
// glyphs, or ones the image cuts, are blended pixel by pixel.
class TextRaster
{
public:
    TextRaster(GlyphCache& glyphs, std::uint8_t* pixels, std::ptrdiff_t pitch, int width, int height)
        : m_glyphs(glyphs), m_pixels(pixels), m_rowPitch(pitch & ~std::ptrdiff_t(3)), m_width(width),
          m_height(height)
    {
    }

    // The glyph's top-left pixel at (x, y) of the image.
    void Draw(const SpanInk& ink, const CachedGlyph& glyph, int x, int y)
    {
        const int coloredWidth = GlyphCache::GetColoredWidth(glyph);
        if (glyph.format == 2 && x >= m_drawnRight && y >= 0 && glyph.height <= m_height - y &&
            coloredWidth <= m_width - x)
        {
            const std::uint8_t* source = m_glyphs.FindColored(glyph, ink.key, ink.premultiplied);
            std::uint8_t* target =
                m_pixels + static_cast<std::ptrdiff_t>(y) * m_rowPitch + static_cast<std::ptrdiff_t>(x) * 4;
            // Most glyphs are at most 16 pixels wide: fixed-size row copies for those.
            switch (coloredWidth / 4)
            {
            case 1:
                CopyRows<16>(source, target, m_rowPitch, glyph.height);
                break;
            case 2:
                CopyRows<32>(source, target, m_rowPitch, glyph.height);
                break;
            case 3:
                CopyRows<48>(source, target, m_rowPitch, glyph.height);
                break;
            case 4:
                CopyRows<64>(source, target, m_rowPitch, glyph.height);
                break;
            default:
                for (int row = 0; row < glyph.height; ++row)
                {
                    const std::size_t rowBytes = static_cast<std::size_t>(coloredWidth) * 4;
                    std::memcpy(target + row * m_rowPitch, source + row * rowBytes, rowBytes);
                }
                break;
            }
        }
        else
        {
            BlitGlyph(ink, glyph, m_glyphs.Pixels(glyph), x, y, m_pixels, m_rowPitch, m_width, m_height);
        }
        m_drawnRight = std::max(m_drawnRight, x + glyph.width);
    }

private:
    GlyphCache& m_glyphs;
    std::uint8_t* m_pixels;
    std::ptrdiff_t m_rowPitch;
    int m_width;
    int m_height;
    // No pixel at or right of this column has been drawn.
    int m_drawnRight = 0;
};

// RectI::Union of a glyph's box into a measured rectangle, axis by axis: an empty axis on either
// side takes the other's. Without branches: spaces make the taken way unpredictable.
inline void JoinInk(int from, int to, std::int32_t& start, std::int32_t& end)
{
    const bool ink = from != to;
    const bool empty = start == end;
    const int joinedStart = empty ? from : std::min(start, from);
    const int joinedEnd = empty ? to : std::max(end, to);
    start = ink ? joinedStart : start;
    end = ink ? joinedEnd : end;
}

// A glyph at the pen joined into a measured rectangle, and the pen moved past it: the rectangle
// reaches at least to the pen.
inline void MeasureGlyph(const CachedGlyph& glyph, int& pen, RectI& rectangle)
{
    const int left = pen + glyph.left;
    JoinInk(left, left + glyph.width, rectangle.left, rectangle.right);
    JoinInk(-glyph.top, glyph.height - glyph.top, rectangle.top, rectangle.bottom);
    pen += glyph.xAdvance;
    if (rectangle.right < pen)
        rectangle.right = pen;
}

// Whether the glyph has pixels to draw; a glyph neither 1-bit nor 8-bit cannot be drawn.
bool IsDrawable(const CachedGlyph& glyph)
{
    if (!glyph.hasBitmap || glyph.width <= 0 || glyph.height <= 0)
        return false;
    if (glyph.format != 1 && glyph.format != 2)
        throw NotSupportedException("Unsupported SBit format encountered.");
    return true;
}

// What DrawText keeps between calls: a block of this size holds a long line of large text.
constexpr std::size_t kDrawScratchBytes = 1024 * 1024;

std::vector<std::uint8_t>& DrawScratch()
{
    static std::vector<std::uint8_t> scratch;
    return scratch;
}

} // namespace

bool IsLayoutSpace(char16_t character)
{
    // The wide-character space test: the C library's own varies with the locale.
    return character != 0 && IsWhiteSpace(character);
}

void TrimLeadingWhitespace(std::size_t& count, const char16_t*& text)
{
    while (count > 0 && IsLayoutSpace(*text))
    {
        ++text;
        --count;
    }
}

void TrimTrailingWhitespace(std::size_t& count, const char16_t* text)
{
    while (count > 0 && IsLayoutSpace(text[count - 1]))
        --count;
}

void TrimWhitespace(std::size_t& count, const char16_t*& text)
{
    TrimLeadingWhitespace(count, text);
    TrimTrailingWhitespace(count, text);
}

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
                                        ToPixels(metrics.height)},
      m_glyphs(library, faceId, charMapIndex, pixelSize), m_atlas(pixelSize)
{
    GC::RegisterNativeDestructor(this);
}

float FontSize::GetLogicalLineAdvance() const
{
    return static_cast<float>(m_metrics.lineAdvance) * m_face->GetManager()->GetDpiScale().GetInverseScale();
}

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

RectI FontSize::MeasureText(const char16_t* text, std::size_t count, int& advance) const
{
    CheckText(text);
    int pen = 0;
    RectI rectangle;
    for (std::size_t index = 0; index < count; ++index)
    {
        if (const CachedGlyph* glyph = m_glyphs.Find(text[index]))
            MeasureGlyph(*glyph, pen, rectangle);
    }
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
    for (std::size_t index = 0; index < count; ++index)
    {
        if (const CachedGlyph* glyph = m_glyphs.Find(text[index]))
            sum += glyph->xAdvance;
    }
    return std::max(sum, 0);
}

int FontSize::MeasureAdvance(const char16_t* text) const
{
    return MeasureAdvance(text, TerminatedLength(text));
}

std::size_t FontSize::FitCharacters(int maximum, const char16_t* text, std::size_t count) const
{
    CheckText(text);
    int sum = 0;
    for (std::size_t index = 0; index < count; ++index)
    {
        const CachedGlyph* glyph = m_glyphs.Find(text[index]);
        if (!glyph)
            continue;
        sum += glyph->xAdvance;
        if (sum > maximum)
            return index;
    }
    return count;
}

std::size_t FontSize::FitCharacters(int maximum, const char16_t* text) const
{
    return FitCharacters(maximum, text, TerminatedLength(text));
}

std::size_t FontSize::FindBreak(int maximum, const char16_t* text, std::size_t& fit,
                                std::size_t& breakPosition) const
{
    const std::size_t length = TerminatedLength(text);
    fit = FitCharacters(maximum, text, length);
    breakPosition = fit;
    if (fit < length && fit > 0)
    {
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

namespace
{

// Whether the spans lie in order without overlap; a span past the text throws.
bool AreOrdered(const ColorSpans& spans, std::size_t count)
{
    const std::vector<ColorSpan>& list = spans.GetSpans();
    for (const ColorSpan& span : list)
    {
        if (span.end > count)
            throw std::invalid_argument("coloring: A span exists which is out of range.");
    }
    bool ordered = true;
    for (std::size_t i = 1; i < list.size() && ordered; ++i)
        ordered = list[i].start >= list[i - 1].end;
    return ordered;
}

// Calls draw (ink, glyph, pen) for every glyph of the text that a span colours, in the order the
// rasteriser lays them down: spans in order without overlap in one walk, others each from the
// text's first character, later spans over earlier ones.
template <typename Draw>
void WalkSpans(GlyphCache& glyphs, const char16_t* text, std::size_t count, const ColorSpans& spans,
               bool usingSrgb, Draw&& draw)
{
    const std::vector<ColorSpan>& list = spans.GetSpans();
    if (AreOrdered(spans, count))
    {
        std::size_t next = 0;
        const SpanInk* ink = nullptr;
        int pen = 0;
        for (std::size_t index = 0; index < count && next < list.size(); ++index)
        {
            while (next < list.size() && index >= list[next].end)
            {
                ++next;
                ink = nullptr;
            }
            const CachedGlyph* glyph = glyphs.Find(text[index]);
            if (!glyph)
                continue;
            if (next < list.size() && index >= list[next].start)
            {
                if (!ink)
                    ink = &FindInk(list[next].color, usingSrgb);
                if (IsDrawable(*glyph))
                    draw(*ink, *glyph, pen);
            }
            pen += glyph->xAdvance;
        }
    }
    else
    {
        for (const ColorSpan& span : list)
        {
            const SpanInk& ink = FindInk(span.color, usingSrgb);
            int pen = 0;
            for (std::size_t index = 0; index < span.end; ++index)
            {
                const CachedGlyph* glyph = glyphs.Find(text[index]);
                if (!glyph)
                    continue;
                if (index >= span.start && IsDrawable(*glyph))
                    draw(ink, *glyph, pen);
                pen += glyph->xAdvance;
            }
        }
    }
}

const ColorSpans& WhiteSpans(std::size_t count)
{
    thread_local ColorSpans white;
    white.Clear();
    white.Add(Color::FromArgb(255, 255, 255, 255), static_cast<std::uint32_t>(count), 0);
    return white;
}

} // namespace

void FontSize::Rasterize(const char16_t* text, std::size_t count, const RectI& bounds,
                         const ColorSpans& spans, bool usingSrgb, std::uint8_t* pixels,
                         std::ptrdiff_t pitch) const
{
    const int width = std::max(0, bounds.right - bounds.left);
    const int height = std::max(0, bounds.bottom - bounds.top);
    TextRaster raster(m_glyphs, pixels, pitch, width, height);
    WalkSpans(m_glyphs, text, count, spans, usingSrgb, [&](const SpanInk& ink, const CachedGlyph& glyph, int pen)
              { raster.Draw(ink, glyph, pen + glyph.left - bounds.left, -(glyph.top + bounds.top)); });
}

RectI FontSize::LayOutGlyphs(const char16_t* text, std::size_t count, const ColorSpans* spans, int& advance,
                             std::vector<GlyphQuad>& quads, std::vector<GeneratedImage*>& pages) const
{
    CheckText(text);
    const bool usingSrgb = GLContext::IsUsingSrgb();
    const ColorSpans& colors = spans ? *spans : WhiteSpans(count);
    const bool ordered = AreOrdered(colors, count);
    m_atlas.Prepare();
    const std::size_t firstQuad = quads.size();
    GeneratedImage* lastPage = nullptr;
    std::uint16_t lastPageIndex = 0;
    // Relative to the pen origin until the ink is known.
    auto add = [&](const SpanInk& ink, const CachedGlyph& glyph, int pen)
    {
        // The glyph cache may have started again while this text was walked.
        const AtlasGlyph& placed =
            m_atlas.Find(m_glyphs.GetGeneration(), m_glyphs.GetSlot(glyph), glyph, m_glyphs.Pixels(glyph),
                         GlyphAtlas::Ink{ink.key, {ink.color.r, ink.color.g, ink.color.b, ink.color.a},
                                         &ink.premultiplied});
        if (placed.page != lastPage)
        {
            const auto found = std::find(pages.begin(), pages.end(), placed.page);
            lastPageIndex = static_cast<std::uint16_t>(found - pages.begin());
            if (found == pages.end())
                pages.push_back(placed.page);
            lastPage = placed.page;
        }
        quads.push_back(GlyphQuad{pen + glyph.left, static_cast<std::int16_t>(-glyph.top), lastPageIndex,
                                  placed.x, placed.y, placed.width, placed.height});
    };
    RectI rectangle;
    if (ordered)
    {
        // One walk measures and lays out, visiting each character once.
        const std::vector<ColorSpan>& list = colors.GetSpans();
        std::size_t next = 0;
        const SpanInk* ink = nullptr;
        int pen = 0;
        for (std::size_t index = 0; index < count; ++index)
        {
            const CachedGlyph* glyph = m_glyphs.Find(text[index]);
            if (!glyph)
                continue;
            while (next < list.size() && index >= list[next].end)
            {
                ++next;
                ink = nullptr;
            }
            if (next < list.size() && index >= list[next].start && IsDrawable(*glyph))
            {
                if (!ink)
                    ink = &FindInk(list[next].color, usingSrgb);
                add(*ink, *glyph, pen);
            }
            MeasureGlyph(*glyph, pen, rectangle);
        }
        advance = std::max(pen, 0);
    }
    else
    {
        rectangle = MeasureText(text, count, advance);
        WalkSpans(m_glyphs, text, count, colors, usingSrgb, add);
    }
    // Every drawn glyph has width and height, so its box lies inside the measured rectangle.
    for (std::size_t index = firstQuad; index < quads.size(); ++index)
    {
        quads[index].x -= rectangle.left;
        quads[index].y = static_cast<std::int16_t>(quads[index].y - rectangle.top);
    }
    return rectangle;
}

void FontSize::UploadGlyphs() const
{
    m_atlas.Upload();
}

RefPtr<BufferImage> FontSize::RasterizeText(const char16_t* text, std::size_t count, const RectI& bounds,
                                            const ColorSpans& spans, bool usingSrgb) const
{
    CheckText(text);
    const int width = std::max(0, bounds.right - bounds.left);
    const int height = std::max(0, bounds.bottom - bounds.top);
    RefPtr<ImageBuffer> buffer =
        MemoryImageBuffer::Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 32);
    {
        ImageBufferLock lock(*buffer, "Font Draw", LockMode::WriteOnly);
        Rasterize(text, count, bounds, spans, usingSrgb, lock.GetPixels(), lock.GetPitch());
    }
    static const RefPtr<PixelFormat> rgba = PixelFormat::FromName("rgba32");
    return FormattedImage::Create(buffer, rgba);
}

GeneratedImage* FontSize::DrawText(const char16_t* text, std::size_t count, const RectI& bounds,
                                   const ColorSpans& spans) const
{
    CheckText(text);
    const bool usingSrgb = GLContext::IsUsingSrgb();
    const auto width = static_cast<std::uint32_t>(std::max(0, bounds.right - bounds.left));
    const auto height = static_cast<std::uint32_t>(std::max(0, bounds.bottom - bounds.top));
    // Refused before any pixel is drawn, as the texture would refuse it.
    if (width > GLTextureBuffer::kMaxSide)
        ThrowArgumentOutOfRangeException("width");
    if (height > GLTextureBuffer::kMaxSide)
        ThrowArgumentOutOfRangeException("height");
    const std::size_t pitch = std::size_t(4) * width;
    // The pixels go from this block straight into the texture. It is taken out while in use, so
    // a nested call would make its own; one that grew past a few lines' worth is let go.
    std::vector<std::uint8_t> pixels = std::move(DrawScratch());
    pixels.assign(pitch * height, 0);
    Rasterize(text, count, bounds, spans, usingSrgb, pixels.data(), static_cast<std::ptrdiff_t>(pitch));
    static const RefPtr<PixelFormat> linear = PixelFormat::FromName("gl-lrgba8");
    static const RefPtr<PixelFormat> gamma = PixelFormat::FromName("gl-rgba8");
    GeneratedImage* image = GC::New<GeneratedImage>(
        width, height, pixels.data(), static_cast<std::ptrdiff_t>(pitch), usingSrgb ? linear : gamma);
    if (pixels.capacity() <= kDrawScratchBytes)
        DrawScratch() = std::move(pixels);
    return image;
}

GeneratedImage* FontSize::RenderText(std::size_t count, const char16_t* text, const RectI& bounds) const
{
    return DrawText(text, count, bounds, WhiteSpans(count));
}

GeneratedImage* FontSize::RenderText(const char16_t* text, std::size_t count) const
{
    return RenderText(count, text, MeasureText(text, count));
}

GeneratedImage* FontSize::RenderText(const char16_t* text) const
{
    return RenderText(text, TerminatedLength(text));
}

void FontSize::Trace()
{
    GC::AddRoot(m_library);
    GC::AddRoot(m_face);
    m_atlas.Trace();
}

void FontSize::KeepNativesAlive()
{
    GC::KeepAlive(m_library);
}

} // namespace Corvanth
