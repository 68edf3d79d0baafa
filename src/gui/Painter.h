#pragma once
// The drawing context the element tree paints through each frame: a stack of paint entries (an
// origin and a clip in screen coordinates), a stack of child clips, fills, outlines, images in
// every form, tiled regions, text blocks and pixel-exact hit tests. It draws nothing itself:
// every primitive goes to the render operation the caller gives. Collectable; main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"
#include "platform/text/Formatter.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"
#include "platform/gl/RenderOperation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class DocumentCache;
class FontSize;
class GLWindowBuffer;
class GuiManager;
class Image;
class TextBounds;
class VideoWindow;

class Painter : public virtual GCObject
{
public:
    class TextArea;

    // The root entry is the manager's screen rectangle: its top-left as origin, itself as clip.
    // A null manager throws NullPointerException.
    explicit Painter(GuiManager* manager);

    PointF GetCurrentOffset() const { return m_offsets.back(); }
    RectF GetCurrentClip() const { return m_clips.back(); }
    // Entries above the root.
    std::size_t GetDepth() const { return m_offsets.size() - 1; }
    GuiManager* GetManager() const { return m_manager; }
    VideoWindow* GetVideoWindow() const;

    // Origin moved by point, clip kept.
    void PushOffset(const PointF& point);
    void PushOffset(const PointI& point);
    void PushOffset(std::int32_t x, std::int32_t y);
    // Origin moved by point; clip cut to rect placed at the new origin.
    void PushClippedOffset(const PointF& point, const RectF& rect);
    void PushClippedOffset(const PointI& point, const RectI& rect);
    // Origin and clip both moved by point.
    void PushTranslated(const PointF& point);
    void PushTranslated(const PointI& point);
    // Origin at rect's top-left, clip rect itself: not cut to the current clip.
    void PushClip(const RectF& rect);
    void PushClip(const RectI& rect);
    // Origin kept; clip the top child clip, or the whole screen when there is none.
    void PushFromChildClip();
    // The root cannot be popped: InvalidOperationException "The paint stack is already empty.".
    void Pop();

    // Records the current clip for the children of a clipping container.
    void PushChildClip();
    // InvalidOperationException "The child clipping paint stack is already empty." when empty.
    void PopChildClip();
    std::size_t GetChildClipDepth() const { return m_childClips.size(); }

    // rect (screen coordinates) cut to the current clip; false when nothing is left. The integer
    // form writes back, truncated, only on success.
    bool ClipRectangle(RectF& rect) const;
    bool ClipRectangle(RectI& rect) const;
    // The destination cut to the current clip, the source's edges moved in proportion; false when
    // either comes out empty. The integer form writes both back, truncated, only on success.
    bool ClipDestinationAndSource(RectF& destination, RectF& source) const;
    bool ClipDestinationAndSource(RectI& destination, RectI& source) const;

    // color is straight alpha; it reaches the operation premultiplied.
    void FillRectangle(const RectF& rect, RenderOperation* operation, Color color);
    void FillRectangle(const RectI& rect, RenderOperation* operation, Color color);
    // One unit wide, inside rect.
    void DrawRectangleOutline(const RectI& rect, RenderOperation* operation, Color color);

    // time is in microseconds, for time-dependent effects. An axis-aligned quad is clipped with its
    // source; any other quad is drawn whole.
    void DrawImageCore(Image* image, RenderOperation* operation, const Quad& quad, const RectF& source,
                       std::uint32_t time);
    void DrawImage(Image* image, RenderOperation* operation, const QuadI& quad, const RectI& source,
                   std::uint32_t time);
    void DrawImageClipped(Image* image, RenderOperation* operation, const RectF& destination,
                          const RectF& source, std::uint32_t time);
    void DrawImage(Image* image, RenderOperation* operation, const RectI& destination, const RectI& source);
    // Unscaled: the source's size at point.
    void DrawImage(Image* image, RenderOperation* operation, const PointF& point, const RectF& source,
                   std::uint32_t time);
    void DrawImage(Image* image, RenderOperation* operation, const PointF& point, const RectF& source);
    void DrawImage(Image* image, RenderOperation* operation, const PointI& point, const RectI& source,
                   std::uint32_t time);
    void DrawImage(Image* image, RenderOperation* operation, const PointI& point, const RectI& source);
    // The whole image.
    void DrawImage(Image* image, RenderOperation* operation, const RectF& destination);
    void DrawImage(Image* image, RenderOperation* operation, const RectI& destination);
    void DrawImage(Image* image, RenderOperation* operation, const PointF& point);
    void DrawImage(Image* image, RenderOperation* operation, const PointI& point);
    void DrawImage(Image* image, RenderOperation* operation);

    // Tiles source over destination, column by column, starting startRow rows into the tile; a
    // partial tile closes each row and column. The destination's size is rounded to whole units.
    // A source without width or height draws nothing.
    void DrawImageRegion(Image* image, RenderOperation* operation, const RectF& destination,
                         std::int32_t startRow, const RectI& source);
    void DrawImageRegion(Image* image, RenderOperation* operation, const RectF& destination);
    void DrawImageRegion(Image* image, RenderOperation* operation, const RectI& destination);

    // Through the video window's render target.
    void DrawTextArea(RenderOperation* operation, TextArea* textArea, const PointF& position);
    void DrawTextArea(RenderOperation* operation, TextArea* textArea, const PointI& position);
    void DrawTextArea(RenderOperation* operation, TextArea* textArea);

    std::string_view GetTypeName() const override { return "Painter"; }
    std::size_t GetSize() const override { return sizeof(Painter); }
    void Trace() override;

protected:
    ~Painter() override = default;

private:
    void Push(const PointF& offset, const RectF& clip);

    std::vector<PointF> m_offsets;
    std::vector<RectF> m_clips;
    std::vector<RectF> m_childClips;
    GuiManager* m_manager;
};

// One block of text with its layout, made when first needed. A change of text, font or colours
// drops it; one of bounds or wrapping keeps it while the lines break where they did.
class Painter::TextArea : public virtual GCObject
{
public:
    TextArea() = default;

    // Carriage returns are dropped.
    void SetText(std::u16string_view text);
    const std::u16string& GetText() const { return m_text; }
    void SetFont(FontSize* font);
    FontSize* GetFont() const { return m_font; }
    // Decides the line widths instead of the width and indents.
    void SetFormatter(TextBounds* formatter);
    TextBounds* GetFormatter() const { return m_formatter; }
    void SetMultiline(bool multiline);
    bool GetMultiline() const { return m_multiline; }
    // Line advance x (lines - 1) + ascent - descent instead of line advance x lines.
    void SetTight(bool tight);
    bool GetTight() const { return m_tight; }
    // 0 left, 1 centre, 2 right; only drawing and bounds read it, so the layout is kept.
    void SetAlignment(std::int32_t alignment) { m_alignment = alignment; }
    std::int32_t GetAlignment() const { return m_alignment; }
    // No automatic formatter while width is not above 0.
    void SetWidth(float width, float leftIndent, float rightIndent);
    void SetSpans(const std::vector<ColorSpan>& spans);
    std::vector<ColorSpan> GetSpans() const { return m_spans; }
    // Drops the layout and gives its line images' textures back at once.
    void Invalidate();

    // The explicit formatter, else one made (and kept) from width and indents, else null.
    TextBounds* GetEffectiveFormatter();
    // InvalidOperationException "Painter::TextArea font: Not set." without a font and
    // "Painter::TextArea formatter: Not set." for a text without an effective formatter.
    void Format();
    // 0 (the empty rectangle) without a font, text or effective formatter.
    float GetHeight();
    // The widest line.
    float GetWidth();
    std::int32_t GetLineCount();
    RectF GetBounds();
    // position is from the painter's current origin; lines outside its clip are skipped.
    void Draw(RenderOperation* operation, Painter* painter, GLWindowBuffer* renderTarget,
              const PointF& position);
    void Draw(RenderOperation* operation, Painter* painter, GLWindowBuffer* renderTarget,
              const PointI& position);

    std::string_view GetTypeName() const override { return "Painter::TextArea"; }
    std::size_t GetSize() const override { return sizeof(TextArea); }
    void Trace() override;

protected:
    ~TextArea() override = default;

private:
    bool CanMeasure();

    std::int32_t m_alignment = 0;
    DocumentCache* m_layout = nullptr;
    // Where m_layout's lines break, and whether that still holds for the current bounds.
    std::vector<FormattedLine> m_layoutLines;
    bool m_lineBreaksChecked = false;
    FontSize* m_font = nullptr;
    std::vector<ColorSpan> m_spans;
    TextBounds* m_formatter = nullptr;
    TextBounds* m_automaticFormatter = nullptr;
    float m_width = -1.0f;
    float m_leftIndent = 0.0f;
    float m_rightIndent = 0.0f;
    bool m_tight = true;
    bool m_multiline = true;
    std::u16string m_text;
};

// Whether a drawn, non-transparent pixel of image lies under hit. The image is drawn from
// source into destination, or at position at the source's size; these read no painter state,
// so all coordinates are in one space of the caller's. Null operation or image throws
// NullPointerException.
bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const RectI& destination,
                  const RectI& source);
bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const PointI& position,
                  const RectI& source);
bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const PointI& position);
bool PixelHitTestImage(RenderOperation* operation, const RectI& hit, Image* image);
// hit is the one pixel at point.
bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image, const PointI& position,
                  const RectI& source);
bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image, const PointI& position);
bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image);

} // namespace Corvanth
