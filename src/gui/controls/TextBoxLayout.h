#pragma once
// The lines of a text box's display text and what its caret, selection, pointer and painting ask
// of them, in GUI units: line layout for a width, the x of a column, line tops, hit tests, vertical
// caret steps, the caret glyph, and the text and caret drawn through laid-out documents. Caret
// geometry is measured straight from the font on the lines it concerns, so an edit costs one line
// layout; only painting builds documents, of the lines in view. Lives inside its text box, which
// traces it; main thread.

#include "gui/SizeF.h"
#include "platform/text/Formatter.h"
#include "platform/math/RectF.h"
#include "platform/text/TextAlignment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class DocumentCache;
class FixedWidthTextBounds;
class FontSize;
class Painter;
class RenderOperation;
class TextBounds;

class TextBoxLayout
{
public:
    // What is laid out; every change marks the lines stale and drops the text document.
    void Reset(FontSize* font, std::u16string displayText, bool multiline, TextAlignment::Type alignment);
    // The caret glyph follows the font; dropped when the font changes.
    void DropCaretDocument();
    FontSize* GetFont() const { return m_font; }
    const std::u16string& GetDisplayText() const { return m_text; }

    // Fixed-width bounds of at least 1 unit, kept while the width stays.
    TextBounds* GetTextBounds(float width);
    // Lays the display text out again when the lines are stale or the width changed.
    void UpdateLines(float width);
    const std::vector<FormattedLine>& GetLines() const { return m_lines; }
    // The last line starting at or before index and the column in it, (0, 0) without lines.
    void GetLineAndColumn(std::uint32_t index, float width, std::uint32_t& line, std::uint32_t& column);

    // The caret's x after column units of the line, from the left of the bounds; without lines
    // the caret glyph's own line stands in. Lines up to date for the width.
    float GetLineX(std::size_t line, std::size_t column, float width);
    // The top of the line's ink (the line's box top where it has none).
    float GetLineTop(std::size_t line);
    // The column of the line under x, counted from the line's left edge.
    std::uint32_t HitTestLineX(std::size_t line, float x);
    // The character index under a point of the text area (lines up to date for the width).
    std::uint32_t HitTestPoint(float x, float y, float width);

    float GetLineSpacing() const;
    // (lines - 1) line spacings plus the line height, for at least one line.
    float GetTextHeight(std::size_t lines) const;
    // The laid-out caret glyph: its ink's offset and width, one line high.
    float GetCaretOffset() const;
    float GetCaretWidth() const;
    float GetCaretHeight() const;
    // The ink width of the first line, brought to whole device pixels.
    float GetFirstLineWidth();

    // The text area's size for the available width (see the text box's measure).
    SizeF MeasureArea(float width, bool arranging, std::int32_t heightInLines);

    // Draws the lines that the painter's clip shows, at the painter's origin.
    void DrawText(Painter* painter, RenderOperation* operation, float width);
    // Draws the caret glyph with its top-left at (x, y) from the painter's origin.
    void DrawCaret(Painter* painter, RenderOperation* operation, float x, float y);

    void Trace();

private:
    struct LineInk
    {
        int xOffset = 0;
        int yOffset = 0;
        int advance = 0;
        int width = 0;
    };

    LineInk MeasureLine(std::size_t line) const;
    LineInk MeasureUnits(const char16_t* text, std::size_t count) const;
    // DocumentCache's placement of a line with the given ink.
    int LinePixelX(std::size_t line, const LineInk& ink, const char16_t* text, std::size_t length,
                   std::size_t column) const;
    float ToLogical(int pixels) const;
    int ToDeviceRounded(float units) const;

    FontSize* m_font = nullptr;
    std::u16string m_text;
    bool m_multiline = false;
    TextAlignment::Type m_alignment = TextAlignment::Left;
    FixedWidthTextBounds* m_bounds = nullptr;
    float m_boundsWidth = 0.0f;
    std::vector<FormattedLine> m_lines;
    float m_linesWidth = 0.0f;
    bool m_linesStale = false;
    DocumentCache* m_textDocument = nullptr;
    float m_textDocumentWidth = 0.0f;
    std::size_t m_textDocumentFirst = 0;
    std::size_t m_textDocumentEnd = 0;
    DocumentCache* m_caretDocument = nullptr;
};

} // namespace Corvanth
