#pragma once
// A laid-out text kept ready for drawing: every line laid out once as a run of glyph quads on its
// font size's shared glyph pages, with the measures a text control asks for. Never edited: a
// change of text, font, bounds or colours means formatting again. Collectable; main thread.

#include "core/GCObject.h"
#include "FontSize.h"
#include "Formatter.h"
#include "platform/color/ColorSpans.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"
#include "TextAlignment.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class DpiScale;
class GeneratedImage;
class RenderOperation;
class TextBounds;

class DocumentCache : public virtual GCObject
{
public:
    struct Line
    {
        // The line's measured ink, which its glyphs fill: 0 x 0 for a line without ink.
        int imageWidth = 0;
        int imageHeight = 0;
        // Where the ink's top-left pixel lies from the pen origin on the baseline.
        int xOffset = 0;
        int yOffset = 0;
        // The sum of the characters' advances, at least 0.
        int advance = 0;
        // Where the line starts in the document's text, for its colours.
        std::uint32_t start = 0;
        // The line's glyph quads in the document's list.
        std::uint32_t firstQuad = 0;
        std::uint32_t quadCount = 0;
        std::u16string text;
    };

    // Each formatted line laid out with the paragraph's spans cut to it. A line outside the text
    // throws std::out_of_range; glyph errors pass through. Needs the blit manager's OpenGL
    // context.
    DocumentCache(const ColorSpans& spans, std::u16string_view text, const std::vector<FormattedLine>& lines,
                  FontSize* font);
    // In opaque white.
    DocumentCache(FontSize* font, std::u16string_view text, const std::vector<FormattedLine>& lines);

    FontSize* GetFont() const { return m_font; }
    std::size_t GetLineCount() const { return m_lines.size(); }
    // Empty past the last line.
    std::u16string GetLineText(std::size_t line) const;

    // Logical units.
    float GetWidth() const;
    float GetHeight(bool tight) const;
    float GetLineHeight() const;
    float GetFirstLineImageWidth() const;

    // Pixels; 0 past the last line.
    int GetLineAdvance(std::size_t line) const;
    int GetLineXOffset(std::size_t line) const;
    int GetLineImageWidth(std::size_t line) const;
    int GetLineImageHeight(std::size_t line) const;
    // The line rasterised into an image of its own, made anew on each call, as its glyphs draw
    // it; null for a line without ink or after ReleaseImages. Past the last line throws
    // std::out_of_range "line: Document cache line number out of range.".
    GeneratedImage* GetLineImage(std::size_t line) const;
    // The line's glyphs, in drawing order; empty past the last line.
    std::vector<GlyphQuad> GetLineQuads(std::size_t line) const;
    // The glyph pages the lines draw from.
    const std::vector<GeneratedImage*>& GetPages() const { return m_pages; }
    // For the one owner that drops the document: it lets go of its glyphs and pages now instead
    // of when it is collected. The measures stay; nothing is drawn any more.
    void ReleaseImages();

    // Where the line's image is drawn (charactersToOffsetBy 0), or the caret after that many
    // characters, in pixels from the left of the bounds. A line past the last is an empty line.
    // Throws std::out_of_range "charactersToOffsetBy: Not that many characters in the line." and
    // std::invalid_argument "alignment: Invalid alignment type.".
    int GetLineX(TextBounds* bounds, std::size_t line, std::size_t charactersToOffsetBy,
                 TextAlignment::Type alignment) const;
    float GetScaledLineX(TextBounds* bounds, std::size_t line, std::size_t charactersToOffsetBy,
                         TextAlignment::Type alignment) const;
    // The top of line's box plus the y offset of yOffsetLine's image, in pixels. Either index past
    // the last line throws std::out_of_range "line: Document cache line number out of range.".
    int GetLineY(std::size_t line, bool tight, std::size_t yOffsetLine) const;
    int GetLineY(std::size_t line, bool tight) const;
    float GetScaledLineY(std::size_t line, bool tight) const;

    // The number of the line's characters whose advances fit within x pixels.
    std::size_t HitTestLine(std::size_t line, int x) const;
    std::size_t HitTestScaledX(float x, std::size_t line) const;

    // The union of the drawn line images, in pixels from (x, y).
    RectI MeasureLines(int x, int y, TextBounds* bounds, TextAlignment::Type alignment, bool tight) const;
    // The same from (0, 0) in logical units.
    RectF MeasureBounds(bool tight, TextAlignment::Type alignment, TextBounds* bounds) const;

    // Draws every line with ink at (x, y) in logical units, cut to the clip rectangle.
    void Draw(const RectF& clip, RenderOperation* operation, float x, float y, TextBounds* bounds,
              TextAlignment::Type alignment, bool tight) const;
    void Draw(const RectF& clip, RenderOperation* operation, float x, float y, TextBounds* bounds) const;

    std::string_view GetTypeName() const override { return "document cache"; }
    std::size_t GetSize() const override { return sizeof(DocumentCache); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~DocumentCache() override = default;

private:
    void Build(const ColorSpans* spans, std::u16string_view text, const std::vector<FormattedLine>& lines);
    const DpiScale& Scale() const;
    const Line& CheckedLine(std::size_t line) const;

    FontSize* m_font;
    std::vector<Line> m_lines;
    std::vector<GlyphQuad> m_quads;
    // Every page a quad names, so that they live as long as the document.
    std::vector<GeneratedImage*> m_pages;
    // The colours built with, for a line's own image.
    std::optional<ColorSpans> m_spans;
    bool m_released = false;
};

} // namespace Corvanth
