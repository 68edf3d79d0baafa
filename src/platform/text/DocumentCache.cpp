/*
 * Lays out formatted lines once and then answers measuring, hit-testing and drawing requests from
 * the stored result. Build appends the glyphs of all lines to one shared quad list, and each line
 * record keeps its range in that list beside its ink box and advance. These records are in device
 * pixels; Scale converts them where a caller wants logical units. GetLineX and GetLineY turn a
 * record into a position, and both MeasureLines and Draw go through them, so measured and drawn
 * places agree.
 */
#include "DocumentCache.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/color/ColorSpans.h"
#include "platform/window/DpiScale.h"
#include "FontFace.h"
#include "FontManager.h"
#include "FontSize.h"
#include "platform/image/Image.h"
#include "platform/math/RectangleClip.h"
#include "platform/gl/RenderOperation.h"
#include "TextBounds.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Corvanth
{

namespace
{

// Hands the pointer back so that the check can sit in a constructor's initialiser, ahead of Build,
// which uses the font at once.
FontSize* CheckFont(FontSize* font)
{
    if (!font)
        ThrowNullPointerException("##variable");
    return font;
}

TextBounds* CheckBounds(TextBounds* bounds)
{
    if (!bounds)
        ThrowNullPointerException("##variable");
    return bounds;
}

} // namespace

DocumentCache::DocumentCache(const ColorSpans& spans, std::u16string_view text,
                             const std::vector<FormattedLine>& lines, FontSize* font)
    : m_font(CheckFont(font))
{
    Build(&spans, text, lines);
}

// Without spans m_spans stays empty, which later sends GetLineImage down its uncoloured path.
DocumentCache::DocumentCache(FontSize* font, std::u16string_view text,
                             const std::vector<FormattedLine>& lines)
    : m_font(CheckFont(font))
{
    Build(nullptr, text, lines);
}

void DocumentCache::Build(const ColorSpans* spans, std::u16string_view text,
                          const std::vector<FormattedLine>& lines)
{
    m_lines.reserve(lines.size());
    if (spans)
        m_spans.emplace(*spans);
    // Lines run forward through the text: each takes its spans from where the last one stopped.
    std::optional<ColorSpanCursor> cursor;
    if (spans)
        cursor.emplace(*spans);
    // This sum is taken before the lines are checked, so the reservation is capped at the text's
    // size: a wrong length cannot ask for a huge block.
    std::size_t characters = 0;
    for (const FormattedLine& formatted : lines)
        characters += formatted.length;
    m_quads.reserve(std::min(characters, text.size()));
    // The range test compares the length with what remains after start instead of adding the two,
    // since the sum could wrap round and pass. Its first half ensures that the subtraction does
    // not underflow.
    for (const FormattedLine& formatted : lines)
    {
        // Lines come from formatting this text; one that does not is refused, not read past.
        if (formatted.start > text.size() || formatted.length > text.size() - formatted.start)
            throw std::out_of_range("lines: A line lies outside the text.");
        Line line;
        line.text.assign(text.substr(formatted.start, formatted.length));
        line.start = static_cast<std::uint32_t>(formatted.start);
        // Taken before the layout appends to the shared list; the count is the growth afterwards.
        // With 40 quads present and 12 added, the line owns 12 quads from index 40.
        line.firstQuad = static_cast<std::uint32_t>(m_quads.size());
        RectI ink;
        if (spans)
        {
            const ColorSpans sliced = cursor->Slice(static_cast<std::uint32_t>(formatted.start),
                                                    static_cast<std::uint32_t>(formatted.length), true);
            ink = m_font->LayOutGlyphs(line.text.c_str(), line.text.size(), &sliced, line.advance, m_quads, m_pages);
        }
        else
        {
            ink = m_font->LayOutGlyphs(line.text.c_str(), line.text.size(), nullptr, line.advance, m_quads, m_pages);
        }
        line.quadCount = static_cast<std::uint32_t>(m_quads.size()) - line.firstQuad;
        // Defaults for a line without ink. With minus the ascender as y offset, a tight GetLineY
        // yields exactly line * lineAdvance, the top of the line's box.
        line.xOffset = 0;
        line.yOffset = -m_font->GetAscender();
        // Width and height are set together or not at all, which is why other methods test
        // imageWidth alone to find out whether a line has ink.
        if (ink.left != ink.right && ink.top != ink.bottom)
        {
            line.xOffset = ink.left;
            line.yOffset = ink.top;
            line.imageWidth = ink.Width();
            line.imageHeight = ink.Height();
        }
        m_lines.push_back(std::move(line));
    }
    // Once for the whole document, after the last line has placed its glyphs.
    m_font->UploadGlyphs();
}

// Zeroed counts make Draw pass over each line, and the flag makes GetLineImage return null. Text,
// advances and ink sizes are left alone, so measuring and hit testing go on working. Once the page
// list is empty, Trace no longer roots those pages on this document's behalf.
void DocumentCache::ReleaseImages()
{
    m_released = true;
    for (Line& line : m_lines)
        line.quadCount = 0;
    m_quads = {};
    m_pages = {};
}

// Reached through the font on each call; no copy of the scale is kept here, while the pixel
// measures stay as Build made them.
const DpiScale& DocumentCache::Scale() const
{
    return m_font->GetFace()->GetManager()->GetDpiScale();
}

const DocumentCache::Line& DocumentCache::CheckedLine(std::size_t line) const
{
    if (line >= m_lines.size())
        throw std::out_of_range("line: Document cache line number out of range.");
    return m_lines[line];
}

std::u16string DocumentCache::GetLineText(std::size_t line) const
{
    return line < m_lines.size() ? m_lines[line].text : std::u16string();
}

// Compares advances, not ink widths, and converts only the winner: advances of 80 and 120 pixels
// give the logical form of 120. A document without lines gives the logical form of 0.
float DocumentCache::GetWidth() const
{
    int widest = 0;
    for (const Line& line : m_lines)
        widest = std::max(widest, line.advance);
    return Scale().ToLogical(widest);
}

// Depends on the number of lines and the font alone; the ink of the lines plays no part.
float DocumentCache::GetHeight(bool tight) const
{
    return m_font->GetLogicalTextHeight(static_cast<int>(m_lines.size()), tight);
}

float DocumentCache::GetLineHeight() const
{
    return m_font->GetLogicalLineAdvance();
}

float DocumentCache::GetFirstLineImageWidth() const
{
    return Scale().ToLogical(GetLineImageWidth(0));
}

int DocumentCache::GetLineAdvance(std::size_t line) const
{
    return line < m_lines.size() ? m_lines[line].advance : 0;
}

int DocumentCache::GetLineXOffset(std::size_t line) const
{
    return line < m_lines.size() ? m_lines[line].xOffset : 0;
}

int DocumentCache::GetLineImageWidth(std::size_t line) const
{
    return line < m_lines.size() ? m_lines[line].imageWidth : 0;
}

int DocumentCache::GetLineImageHeight(std::size_t line) const
{
    return line < m_lines.size() ? m_lines[line].imageHeight : 0;
}

GeneratedImage* DocumentCache::GetLineImage(std::size_t line) const
{
    // The index is checked first, so a line past the end throws even after ReleaseImages.
    const Line& record = CheckedLine(line);
    if (m_released || record.imageWidth == 0)
        return nullptr;
    // Rebuilds the ink box in the order left, right, top, bottom. Offsets 2 and -12 with a 50 x 15
    // image give 2 to 52 across and -12 to 3 down, relative to the pen origin.
    const RectI ink{record.xOffset, record.xOffset + record.imageWidth, record.yOffset,
                    record.yOffset + record.imageHeight};
    const char16_t* characters = record.text.c_str();
    if (!m_spans)
        return m_font->RenderText(record.text.size(), characters, ink);
    // The slices made in Build were not kept, so the line's colours are cut again from the whole
    // document's spans, using the line's start in that text.
    const ColorSpans sliced =
        ColorSpans::Slice(*m_spans, record.start, static_cast<std::uint32_t>(record.text.size()), true);
    return m_font->DrawText(characters, record.text.size(), ink, sliced);
}

std::vector<GlyphQuad> DocumentCache::GetLineQuads(std::size_t line) const
{
    if (line >= m_lines.size())
        return {};
    const Line& record = m_lines[line];
    const auto first = m_quads.begin() + record.firstQuad;
    return std::vector<GlyphQuad>(first, first + record.quadCount);
}

int DocumentCache::GetLineX(TextBounds* bounds, std::size_t line, std::size_t charactersToOffsetBy,
                            TextAlignment::Type alignment) const
{
    CheckBounds(bounds);
    // A missing line counts as one with zero offset, advance and length. The character check below
    // then lets only 0 through for it.
    const Line* record = line < m_lines.size() ? &m_lines[line] : nullptr;
    const int xOffset = record ? record->xOffset : 0;
    const int advance = record ? record->advance : 0;
    const std::size_t length = record ? record->text.size() : 0;
    if (charactersToOffsetBy > length)
        throw std::out_of_range("charactersToOffsetBy: Not that many characters in the line.");

    const TextLinePixels pixels = bounds->GetPixelMeasures(line, Scale());
    int x;
    // For a width of 200, no indents, an advance of 80 and an x offset of 2, Left gives 2, Center
    // (200 - 80 + 2) / 2 = 61 and Right 200 - 2 - 80 = 118.
    switch (alignment)
    {
    case TextAlignment::Left:
        x = xOffset + pixels.leftIndent;
        break;
    case TextAlignment::Center:
        // The x offset is halved with the rest.
        x = (pixels.width + pixels.leftIndent - pixels.rightIndent - advance + xOffset) / 2;
        break;
    case TextAlignment::Right:
        // Subtracts the x offset where the other alignments add it; layouts are made to this.
        x = pixels.width - xOffset - advance - pixels.rightIndent;
        break;
    default:
        throw std::invalid_argument("alignment: Invalid alignment type.");
    }
    if (charactersToOffsetBy > 0)
    {
        // The record cannot be null here, because a missing line has length 0 and a positive count
        // has already thrown. Taking xOffset off again moves from the image's left edge back to
        // the pen origin before the right edge of the leading characters is added; left aligned,
        // that leaves leftIndent + leading.right. If their rectangle is empty, x stays where it
        // was.
        const RectI leading = m_font->MeasureText(record->text.c_str(), charactersToOffsetBy);
        if (leading.left != leading.right && leading.top != leading.bottom)
            x += leading.right - xOffset;
    }
    return x;
}

float DocumentCache::GetScaledLineX(TextBounds* bounds, std::size_t line, std::size_t charactersToOffsetBy,
                                    TextAlignment::Type alignment) const
{
    return Scale().ToLogical(GetLineX(bounds, line, charactersToOffsetBy, alignment));
}

int DocumentCache::GetLineY(std::size_t line, bool tight, std::size_t yOffsetLine) const
{
    CheckedLine(line);
    const Line& offsetLine = CheckedLine(yOffsetLine);
    const int lineAdvance = m_font->GetLineAdvance();
    return static_cast<int>(line) * lineAdvance + offsetLine.yOffset +
           (tight ? m_font->GetAscender() : lineAdvance);
}

int DocumentCache::GetLineY(std::size_t line, bool tight) const
{
    return GetLineY(line, tight, line);
}

float DocumentCache::GetScaledLineY(std::size_t line, bool tight) const
{
    return Scale().ToLogical(GetLineY(line, tight));
}

std::size_t DocumentCache::HitTestLine(std::size_t line, int x) const
{
    if (line >= m_lines.size())
        return 0;
    const Line& record = m_lines[line];
    return m_font->FitCharacters(x, record.text.c_str(), record.text.size());
}

std::size_t DocumentCache::HitTestScaledX(float x, std::size_t line) const
{
    // The logical position is rounded to a whole device pixel first, because the character fit
    // works in pixels.
    return HitTestLine(line, Scale().ToDeviceRounded(x));
}

RectI DocumentCache::MeasureLines(int x, int y, TextBounds* bounds, TextAlignment::Type alignment,
                                  bool tight) const
{
    CheckBounds(bounds);
    RectI measured;
    for (std::size_t index = 0; index < m_lines.size(); ++index)
    {
        const Line& line = m_lines[index];
        if (line.imageWidth == 0)
            continue;
        // Zero characters asks GetLineX for the image's left edge, not for a caret.
        const int left = x + GetLineX(bounds, index, 0, alignment);
        const int top = y + GetLineY(index, tight, index);
        measured = RectI::Union(measured, RectI{left, left + line.imageWidth, top, top + line.imageHeight});
    }
    return measured;
}

RectF DocumentCache::MeasureBounds(bool tight, TextAlignment::Type alignment, TextBounds* bounds) const
{
    return Scale().ToLogicalRect(MeasureLines(0, 0, bounds, alignment, tight));
}

void DocumentCache::Draw(const RectF& clip, RenderOperation* operation, float x, float y, TextBounds* bounds,
                         TextAlignment::Type alignment, bool tight) const
{
    if (!operation)
        ThrowNullPointerException("##variable");
    CheckBounds(bounds);
    // Glyphs another document placed since this one was built are on the same pages.
    m_font->UploadGlyphs();
    const DpiScale& scale = Scale();
    for (std::size_t index = 0; index < m_lines.size(); ++index)
    {
        const Line& line = m_lines[index];
        // True for lines without glyphs and, after ReleaseImages, for every line.
        if (line.quadCount == 0)
            continue;
        // The line's place is worked out in whole pixels and converted; the logical x and y are
        // added afterwards and may therefore put it between pixels.
        const float left = scale.ToLogical(GetLineX(bounds, index, 0, alignment)) + x;
        const float top = scale.ToLogical(GetLineY(index, tight, index)) + y;
        // Lines wholly outside the clip cost no glyph.
        if (left >= clip.right || top >= clip.bottom || left + scale.ToLogical(line.imageWidth) <= clip.left ||
            top + scale.ToLogical(line.imageHeight) <= clip.top)
            continue;
        // Quad positions are relative to the top-left of the line's ink, hence the limits of 0 and
        // the image size below. A quad at x 10 and 8 wide is widened to 9..19; one at x 0 starts
        // at 0 and only grows to the right.
        const GlyphQuad* quads = m_quads.data() + line.firstQuad;
        for (std::uint32_t q = 0; q < line.quadCount; ++q)
        {
            const GlyphQuad& quad = quads[q];
            // With the transparent pixel round the glyph on its page, inside the line's ink, so
            // that a line drawn between pixels is filtered as its own image would be.
            const int x1 = std::max(quad.x - 1, 0);
            const int y1 = std::max(quad.y - 1, 0);
            const int x2 = std::min(quad.x + quad.width + 1, line.imageWidth);
            const int y2 = std::min(quad.y + quad.height + 1, line.imageHeight);
            // The shift from line image to page coordinates. With quad.u 100 and quad.x 10 it is
            // 90, so the widened 9..19 reads 99..109 on the page; destination and source grow by
            // the same border.
            const float u = static_cast<float>(quad.u - quad.x);
            const float v = static_cast<float>(quad.v - quad.y);
            RectF destination{left + scale.ToLogical(x1), left + scale.ToLogical(x2), top + scale.ToLogical(y1),
                              top + scale.ToLogical(y2)};
            RectF source{u + static_cast<float>(x1), u + static_cast<float>(x2), v + static_cast<float>(y1),
                         v + static_cast<float>(y2)};
            // Each glyph is cut on its own, since a line that crosses the clip edge can have
            // glyphs wholly outside it.
            if (MapRectangleClip(destination, source, clip))
                operation->DrawRect(m_pages[quad.page], destination, source);
        }
    }
}

void DocumentCache::Draw(const RectF& clip, RenderOperation* operation, float x, float y,
                         TextBounds* bounds) const
{
    Draw(clip, operation, x, y, bounds, TextAlignment::Left, false);
}

// Uses capacities, which is what the containers hold allocated, not what they fill. Pages count as
// pointers only, since their glyphs are shared with other documents.
std::size_t DocumentCache::GetExternalSize() const
{
    std::size_t size = m_lines.capacity() * sizeof(Line) + m_quads.capacity() * sizeof(GlyphQuad) +
                       m_pages.capacity() * sizeof(GeneratedImage*);
    for (const Line& line : m_lines)
        size += line.text.capacity() * sizeof(char16_t);
    return size;
}

// The document holds its font and pages as raw pointers, so this is where it reports them to the
// collector; a new collectable member needs a root here too.
void DocumentCache::Trace()
{
    GC::AddRoot(m_font);
    for (GeneratedImage* page : m_pages)
        GC::AddRoot(page);
}

} // namespace Corvanth
