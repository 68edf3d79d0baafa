/*
 * Lays display text out into lines for a width and converts between character columns and
 * positions, measuring in device pixels and answering in logical units. Reset only marks the lines
 * stale; the next call that takes a width lays them out again through UpdateLines. Lines, bounds
 * and the two drawing documents are caches, each with its own condition for being rebuilt. Calls
 * that take no width, such as GetLineTop, work on the lines as last laid out, so an update has to
 * come before them.
 */
#include "gui/controls/TextBoxLayout.h"

#include "core/GC.h"
#include "gui/Painter.h"
#include "platform/text/DocumentCache.h"
#include "platform/window/DpiScale.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/FontSize.h"
#include "platform/text/TextBounds.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

constexpr char16_t kCaretGlyph[] = u"|";
// A width that no line reaches: the longest line the formatter lays out, in device pixels.
constexpr float kWidestLine = 8191.0f;

bool HasInk(const RectI& ink)
{
    return ink.left != ink.right && ink.top != ink.bottom;
}

} // namespace

void TextBoxLayout::Reset(FontSize* font, std::u16string displayText, bool multiline,
                          TextAlignment::Type alignment)
{
    // The caret document depends on the font alone, so it survives a change of text, while the
    // text document below never does.
    if (font != m_font)
        m_caretDocument = nullptr;
    m_font = font;
    m_text = std::move(displayText);
    m_multiline = multiline;
    m_alignment = alignment;
    m_linesStale = true;
    m_textDocument = nullptr;
}

void TextBoxLayout::DropCaretDocument()
{
    m_caretDocument = nullptr;
}

float TextBoxLayout::ToLogical(int pixels) const
{
    return m_font->GetFace()->GetManager()->GetDpiScale().ToLogical(pixels);
}

int TextBoxLayout::ToDeviceRounded(float units) const
{
    return m_font->GetFace()->GetManager()->GetDpiScale().ToDeviceRounded(units);
}

TextBounds* TextBoxLayout::GetTextBounds(float width)
{
    // An infinite or NaN width becomes 8191 and a finite one is at least 1. The adjusted value is
    // the one compared, so widths 0.25 and 0.5 share the same bounds.
    width = std::isfinite(width) ? std::max(width, 1.0f) : kWidestLine;
    if (m_bounds == nullptr || m_boundsWidth != width)
    {
        m_bounds = FixedWidthTextBounds::Create(width);
        m_boundsWidth = width;
    }
    return m_bounds;
}

void TextBoxLayout::UpdateLines(float width)
{
    if (!m_linesStale && width == m_linesWidth)
        return;
    // Without a font there are no lines, and callers take the empty list as a case of its own.
    m_lines = m_font ? Formatter::FormatLines(m_font, GetTextBounds(width), m_multiline, m_text.c_str(),
                                              m_text.size())
                     : std::vector<FormattedLine>();
    m_linesStale = false;
    m_linesWidth = width;
}

void TextBoxLayout::GetLineAndColumn(std::uint32_t index, float width, std::uint32_t& line,
                                     std::uint32_t& column)
{
    UpdateLines(width);
    line = 0;
    column = 0;
    if (m_lines.empty())
        return;
    // Line starts only grow, so the last start at or before the index is found by bisection.
    const auto after =
        std::upper_bound(m_lines.begin(), m_lines.end(), std::size_t(index),
                         [](std::size_t value, const FormattedLine& l) { return value < l.start; });
    const std::size_t found = after == m_lines.begin() ? 0 : std::size_t(after - m_lines.begin()) - 1;
    const FormattedLine& record = m_lines[found];
    line = static_cast<std::uint32_t>(found);
    // The inner minimum keeps the unsigned subtraction from wrapping when the index lies before
    // the line's start. The outer one puts an index beyond the line's counted units at the line's
    // end.
    column = static_cast<std::uint32_t>(
        std::min<std::size_t>(index - std::min<std::size_t>(index, record.start), record.length));
}

TextBoxLayout::LineInk TextBoxLayout::MeasureUnits(const char16_t* text, std::size_t count) const
{
    LineInk measured;
    const RectI ink = m_font->MeasureText(text, count, measured.advance);
    // This stays in force for text without ink, such as spaces, which still has an advance but no
    // ink box to take a top from.
    measured.yOffset = -m_font->GetAscender();
    if (HasInk(ink))
    {
        measured.xOffset = ink.left;
        measured.yOffset = ink.top;
        measured.width = ink.right - ink.left;
    }
    return measured;
}

TextBoxLayout::LineInk TextBoxLayout::MeasureLine(std::size_t line) const
{
    if (line >= m_lines.size())
        return LineInk{0, -m_font->GetAscender(), 0, 0};
    return MeasureUnits(m_text.c_str() + m_lines[line].start, m_lines[line].length);
}

int TextBoxLayout::LinePixelX(std::size_t line, const LineInk& ink, const char16_t* text, std::size_t length,
                              std::size_t column) const
{
    // The bounds are read as they stand, so GetTextBounds must have run for the same width;
    // GetLineX sees to that.
    const TextLinePixels pixels =
        m_bounds->GetPixelMeasures(line, m_font->GetFace()->GetManager()->GetDpiScale());
    // Where the document cache draws a line with this ink.
    int x;
    // With a width of 200, no indents, an advance of 60 and an ink offset of 2, centring gives
    // (200 - 60 + 2) / 2 = 71, right alignment 200 - 2 - 60 = 138, and left alignment 2.
    switch (m_alignment)
    {
    case TextAlignment::Center:
        x = (pixels.width + pixels.leftIndent - pixels.rightIndent - ink.advance + ink.xOffset) / 2;
        break;
    case TextAlignment::Right:
        x = pixels.width - ink.xOffset - ink.advance - pixels.rightIndent;
        break;
    default:
        x = ink.xOffset + pixels.leftIndent;
        break;
    }
    column = std::min(column, length);
    if (column > 0)
    {
        // The column's x is the right edge of the ink before it, so x moves by that edge less the
        // ink offset already counted. If the leading units have no ink, x stays at the start of
        // the line.
        const RectI leading = m_font->MeasureText(text, column);
        if (HasInk(leading))
            x += leading.right - ink.xOffset;
    }
    return x;
}

float TextBoxLayout::GetLineX(std::size_t line, std::size_t column, float width)
{
    UpdateLines(width);
    // UpdateLines may return early without touching the bounds, and they may have been made for
    // another width since, so they are fetched separately.
    GetTextBounds(width);
    if (m_lines.empty())
        return ToLogical(LinePixelX(0, MeasureUnits(kCaretGlyph, 1), kCaretGlyph, 1, column));
    const LineInk ink = MeasureLine(line);
    const bool inside = line < m_lines.size();
    // For a line beyond the last the length is 0, which clamps the column to 0, so the null text
    // is never measured.
    return ToLogical(LinePixelX(line, ink, inside ? m_text.c_str() + m_lines[line].start : nullptr,
                                inside ? m_lines[line].length : 0, column));
}

float TextBoxLayout::GetLineTop(std::size_t line)
{
    const int advance = m_font->GetLineAdvance();
    return ToLogical(static_cast<int>(line) * advance + MeasureLine(line).yOffset + advance);
}

std::uint32_t TextBoxLayout::HitTestLineX(std::size_t line, float x)
{
    if (line >= m_lines.size())
        return 0;
    return static_cast<std::uint32_t>(m_font->FitCharacters(
        ToDeviceRounded(x), m_text.c_str() + m_lines[line].start, m_lines[line].length));
}

std::uint32_t TextBoxLayout::HitTestPoint(float x, float y, float width)
{
    UpdateLines(width);
    // With nothing laid out, every point maps to the end of the text.
    if (m_lines.empty())
        return static_cast<std::uint32_t>(m_text.size());
    std::size_t line = 0;
    for (std::size_t k = m_lines.size(); k > 0; --k)
    {
        if (GetLineTop(k - 1) <= y)
        {
            line = k - 1;
            break;
        }
    }
    // Subtracting the x of column 0 removes the shift that alignment gives the line, since
    // HitTestLineX counts from the line's own edge.
    const float fromLeft = x - GetLineX(line, 0, width);
    return HitTestLineX(line, fromLeft) + static_cast<std::uint32_t>(m_lines[line].start);
}

float TextBoxLayout::GetLineSpacing() const
{
    return m_font ? m_font->GetLogicalLineAdvance() : 0.0f;
}

float TextBoxLayout::GetTextHeight(std::size_t lines) const
{
    return m_font ? m_font->GetLogicalTextHeight(static_cast<int>(std::max<std::size_t>(lines, 1)), true)
                  : 0.0f;
}

float TextBoxLayout::GetCaretOffset() const
{
    return ToLogical(MeasureUnits(kCaretGlyph, 1).xOffset);
}

float TextBoxLayout::GetCaretWidth() const
{
    return ToLogical(MeasureUnits(kCaretGlyph, 1).width);
}

float TextBoxLayout::GetCaretHeight() const
{
    return GetTextHeight(1);
}

float TextBoxLayout::GetFirstLineWidth()
{
    return ToLogical(MeasureLine(0).width);
}

SizeF TextBoxLayout::MeasureArea(float width, bool arranging, std::int32_t heightInLines)
{
    // An infinite width must not come back as a size, so it is reported as 0, here and for
    // multiline text below.
    if (m_font == nullptr)
        return SizeF{std::isfinite(width) ? width : 0.0f, 0.0f};
    UpdateLines(width);
    GetTextBounds(width);
    float height = std::max(GetTextHeight(1), GetTextHeight(m_lines.size()));
    // A line count sets a minimum height only: taller text still grows beyond it, and 0 sets none.
    if (heightInLines != 0)
        height = std::max(height, m_font->GetLogicalTextHeight(heightInLines, true));
    if (m_multiline)
        return SizeF{std::isfinite(width) ? width : 0.0f, height};
    const DpiScale& scale = m_font->GetFace()->GetManager()->GetDpiScale();
    const float textWidth = scale.CeilValue(GetFirstLineWidth());
    const float caretWidth = scale.CeilValue(GetCaretWidth());
    float measured = textWidth + caretWidth;
    // Room for the caret is added after the text or the full width. With text 80, caret 2 and
    // width 100, measuring gives 82 and arranging 102; text of 150 gives 152 both times.
    if (arranging && std::isfinite(width))
        measured = std::max(width + caretWidth, measured);
    return SizeF{measured, height};
}

void TextBoxLayout::DrawText(Painter* painter, RenderOperation* operation, float width)
{
    if (m_font == nullptr)
        return;
    UpdateLines(width);
    TextBounds* bounds = GetTextBounds(width);
    if (m_lines.empty())
        return;
    const PointF origin = painter->GetCurrentOffset();
    const RectF clip = painter->GetCurrentClip();
    // The lower limit of 1 keeps the divisions below from dividing by zero.
    const float spacing = std::max(GetLineSpacing(), 1.0f);
    // A line's ink may reach a little over its box, so one line more is taken at each end.
    const float above = std::floor((clip.top - origin.y) / spacing) - 1.0f;
    const float below = std::ceil((clip.bottom - origin.y) / spacing) + 1.0f;
    // Negative values are caught before the cast to an unsigned type. With spacing 20 and a clip
    // from 100 to 160 below the origin, the range is 4 up to but not including 9, cut to the
    // number of lines.
    const std::size_t first = above > 0.0f ? std::min(std::size_t(above), m_lines.size()) : 0;
    const std::size_t end = below > 0.0f ? std::min(std::size_t(below), m_lines.size()) : 0;
    if (first >= end)
        return;
    // The document is kept while width and visible range stay the same, so scrolling rebuilds it
    // only when another line enters or leaves the range.
    if (m_textDocument == nullptr || m_textDocumentWidth != width || m_textDocumentFirst != first ||
        m_textDocumentEnd != end)
    {
        const std::vector<FormattedLine> shown(m_lines.begin() + first, m_lines.begin() + end);
        m_textDocument = GC::New<DocumentCache>(m_font, m_text, shown);
        m_textDocumentWidth = width;
        m_textDocumentFirst = first;
        m_textDocumentEnd = end;
    }
    // The document begins with line first, so it is drawn lower by the lines left out: 4 lines
    // with an advance of 20 make 80 device pixels.
    const float top = ToLogical(static_cast<int>(first) * m_font->GetLineAdvance());
    m_textDocument->Draw(clip, operation, origin.x, origin.y + top, bounds, m_alignment, false);
}

void TextBoxLayout::DrawCaret(Painter* painter, RenderOperation* operation, float x, float y)
{
    if (m_font == nullptr)
        return;
    if (m_caretDocument == nullptr)
    {
        const std::vector<FormattedLine> glyph{FormattedLine{0, 1}};
        m_caretDocument = GC::New<DocumentCache>(m_font, std::u16string_view(kCaretGlyph, 1), glyph);
    }
    // The text's current bounds serve for the caret whatever their width; bounds one unit wide are
    // made only when none exist yet.
    TextBounds* bounds = m_bounds ? static_cast<TextBounds*>(m_bounds) : GetTextBounds(1.0f);
    const PointF origin = painter->GetCurrentOffset();
    m_caretDocument->Draw(painter->GetCurrentClip(), operation, origin.x + x, origin.y + y, bounds,
                          TextAlignment::Left, false);
}

void TextBoxLayout::Trace()
{
    GC::AddRoot(m_font);
    GC::AddRoot(m_bounds);
    GC::AddRoot(m_textDocument);
    GC::AddRoot(m_caretDocument);
}

} // namespace Corvanth
