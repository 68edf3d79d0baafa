#pragma once
// A laid-out text kept ready for drawing: every line rasterised once into an image, with the
// measures a text control asks for. Never edited: a change of text, font, bounds or colours
// means formatting again. Collectable; main thread.

#include "core/GCObject.h"
#include "Formatter.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"
#include "TextAlignment.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ColorSpans;
class DpiScale;
class FontSize;
class GeneratedImage;
class RenderOperation;
class TextBounds;

class DocumentCache : public virtual GCObject
{
public:
    struct Line final : Traceable
    {
        // None for a line without ink.
        GeneratedImage* image = nullptr;
        // Where the image's top-left pixel lies from the pen origin on the baseline.
        int xOffset = 0;
        int yOffset = 0;
        // The sum of the characters' advances, at least 0.
        int advance = 0;
        std::u16string text;

        void Trace() override;
    };

    // Each formatted line rasterised with the paragraph's spans cut to it. A line outside the
    // text throws std::out_of_range; glyph errors pass through. Needs the blit manager's OpenGL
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
    // Null for a line without ink; past the last line throws std::out_of_range "line: Document
    // cache line number out of range.".
    GeneratedImage* GetLineImage(std::size_t line) const;
    // For the one owner that drops the document: the line images give their textures back now
    // instead of when they are collected. The measures stay; nothing is drawn any more.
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
};

} // namespace Corvanth
