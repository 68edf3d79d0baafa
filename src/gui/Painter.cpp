/*
 * Draws rectangles, images and text into a render operation under a stack of offsets and clips.
 * The top entry applies to what is drawn next: offsets are added to incoming coordinates, and
 * clips are kept in absolute coordinates. Rectangle and image overloads convert to floats and
 * funnel into FillRectangle or DrawImageCore, which move, clip and submit quads. A separate stack
 * remembers clips for children. TextArea caches a text layout that its setters drop or mark for
 * checking and that Format rebuilds on the next measurement or drawing. The hit tests at the end
 * use no painter state.
 */
#include "gui/Painter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "platform/text/DocumentCache.h"
#include "platform/text/FontSize.h"
#include "platform/text/Formatter.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/text/TextAlignment.h"
#include "platform/text/TextBounds.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// Hands the pointer back, so a check can stand inside an expression, such as the constructor's
// initializer or an argument that goes on to read the image.
template <typename T>
T* Check(T* pointer, const char* name)
{
    if (pointer == nullptr)
        throw NullPointerException(name);
    return pointer;
}

PointF ToFloat(const PointI& point)
{
    return PointF{static_cast<float>(point.x), static_cast<float>(point.y)};
}

RectF Moved(const RectF& rect, const PointF& by)
{
    // The fields of RectF run left, right, top, bottom, here and in the other initializers.
    return RectF{rect.left + by.x, rect.right + by.x, rect.top + by.y, rect.bottom + by.y};
}

// A rectangle that misses the clip comes out empty at the clip's edge, never inverted.
void IntersectAxis(float clipLow, float clipHigh, float& low, float& high)
{
    // With a clip of 0 to 10, a span of 5 to 20 becomes 5 to 10, and a span of 20 to 30 becomes 20
    // to 20, which counts as empty.
    const float newLow = std::max(clipLow, low);
    high = std::max(newLow, std::min(clipHigh, high));
    low = newLow;
}

RectF Intersect(const RectF& clip, RectF rect)
{
    IntersectAxis(clip.left, clip.right, rect.left, rect.right);
    IntersectAxis(clip.top, clip.bottom, rect.top, rect.bottom);
    return rect;
}

bool IsEmptyOnAnAxis(const RectF& rect)
{
    // Exact equality is enough for results of Intersect, which are never inverted. A rectangle
    // from elsewhere with right below left is not reported as empty.
    return rect.left == rect.right || rect.top == rect.bottom;
}

RectF WholeImage(Image* image)
{
    return RectF{0.0f, static_cast<float>(image->GetWidth()), 0.0f, static_cast<float>(image->GetHeight())};
}

// Gives a destination of the source's own size, so the image is drawn unscaled; an inverted source
// yields size zero.
RectF AtPoint(const PointF& point, const RectF& source)
{
    return RectF{point.x, point.x + std::max(source.right - source.left, 0.0f), point.y,
                 point.y + std::max(source.bottom - source.top, 0.0f)};
}

// The remainder folded into [0, divisor), for a start row or source edge that is not a multiple.
std::int32_t Phase(std::int64_t value, std::int32_t divisor)
{
    // The C++ remainder takes the sign of the dividend: -3 % 10 is -3, which folds to 7.
    const std::int64_t remainder = value % divisor;
    return static_cast<std::int32_t>(remainder < 0 ? remainder + divisor : remainder);
}

std::int32_t RoundedSize(float low, float high)
{
    // Works in double and caps the size before the cast, because converting a float beyond the
    // 32-bit range to an integer is undefined. A size of 2.5 rounds to 3.
    const double size = std::max(static_cast<double>(high) - low, 0.0);
    return static_cast<std::int32_t>(std::min(std::round(size), 2147483647.0));
}

} // namespace

Painter::Painter(GuiManager* manager) : m_manager(Check(manager, "manager"))
{
    // The screen is the bottom entry, which Pop refuses to remove, so there is a current offset
    // and clip from here on.
    const RectF& screen = manager->GetScreenRectangleF();
    Push(PointF{screen.left, screen.top}, screen);
}

VideoWindow* Painter::GetVideoWindow() const
{
    return m_manager->GetVideoWindow();
}

// The other pushes onto the paint stack end here, which keeps the offsets and clips at equal
// length; Pop relies on that.
void Painter::Push(const PointF& offset, const RectF& clip)
{
    m_offsets.push_back(offset);
    m_clips.push_back(clip);
}

void Painter::PushOffset(const PointF& point)
{
    const PointF o = GetCurrentOffset();
    // Only the origin moves. The clip is absolute already and carries over unchanged.
    Push(PointF{o.x + point.x, o.y + point.y}, GetCurrentClip());
}

void Painter::PushOffset(const PointI& point)
{
    PushOffset(ToFloat(point));
}

void Painter::PushOffset(std::int32_t x, std::int32_t y)
{
    PushOffset(PointI{x, y});
}

void Painter::PushClippedOffset(const PointF& point, const RectF& rect)
{
    const PointF o = GetCurrentOffset();
    const PointF offset{o.x + point.x, o.y + point.y};
    // The rectangle is relative to the new offset. With a current offset of 100, a point at 10 and
    // a rectangle from 0 to 50, it covers 110 to 160 before the current clip cuts it. The clip can
    // therefore only shrink.
    Push(offset, Intersect(GetCurrentClip(), Moved(rect, offset)));
}

void Painter::PushClippedOffset(const PointI& point, const RectI& rect)
{
    PushClippedOffset(ToFloat(point), RectF::FromRectI(rect));
}

void Painter::PushTranslated(const PointF& point)
{
    const PointF o = GetCurrentOffset();
    // Unlike PushOffset, this shifts the clip along with the origin, so it may uncover an area
    // outside the previous clip. The shift is the point alone, since the clip already includes the
    // earlier offsets.
    Push(PointF{o.x + point.x, o.y + point.y}, Moved(GetCurrentClip(), point));
}

void Painter::PushTranslated(const PointI& point)
{
    PushTranslated(ToFloat(point));
}

void Painter::PushClip(const RectF& rect)
{
    // Replaces the clip instead of intersecting it. The rectangle is absolute, and its top left
    // corner becomes the new origin.
    Push(PointF{rect.left, rect.top}, rect);
}

void Painter::PushClip(const RectI& rect)
{
    PushClip(RectF::FromRectI(rect));
}

void Painter::PushFromChildClip()
{
    // Keeps the offset but takes the clip last saved by PushChildClip, or the whole screen when
    // none is saved. Pop undoes it, and the child stack is left as it was.
    Push(GetCurrentOffset(), m_childClips.empty() ? m_manager->GetScreenRectangleF() : m_childClips.back());
}

void Painter::Pop()
{
    if (m_offsets.size() <= 1)
        throw InvalidOperationException("The paint stack is already empty.");
    m_offsets.pop_back();
    m_clips.pop_back();
}

void Painter::PushChildClip()
{
    // Only records the current clip for PushFromChildClip; drawing is not affected. It is paired
    // with PopChildClip, not with Pop.
    m_childClips.push_back(GetCurrentClip());
}

void Painter::PopChildClip()
{
    if (m_childClips.empty())
        throw InvalidOperationException("The child clipping paint stack is already empty.");
    m_childClips.pop_back();
}

bool Painter::ClipRectangle(RectF& rect) const
{
    // Expects absolute coordinates. The rectangle is overwritten even when nothing is left of it,
    // whereas the integer overload leaves its argument alone on false.
    rect = Intersect(GetCurrentClip(), rect);
    return !IsEmptyOnAnAxis(rect);
}

bool Painter::ClipRectangle(RectI& rect) const
{
    RectF clipped = RectF::FromRectI(rect);
    if (!ClipRectangle(clipped))
        return false;
    rect = clipped.Truncated();
    return true;
}

// Clips the destination and cuts the source by the same share, so that the visible part keeps its
// scale. On a false return the destination may already be changed, so neither rectangle should be
// used then.
bool Painter::ClipDestinationAndSource(RectF& destination, RectF& source) const
{
    if (IsEmptyOnAnAxis(source))
        return false;
    // The originals are kept because the scale and the edge shifts below are measured against
    // them.
    const RectF d0 = destination;
    const RectF s0 = source;
    destination = Intersect(GetCurrentClip(), destination);
    if (IsEmptyOnAnAxis(destination))
        return false;
    // No division by zero: a destination that still has size after clipping must have had a
    // positive size before.
    const float sx = std::max(s0.right - s0.left, 0.0f) / std::max(d0.right - d0.left, 0.0f);
    const float sy = std::max(s0.bottom - s0.top, 0.0f) / std::max(d0.bottom - d0.top, 0.0f);
    source.left = s0.left + (destination.left - d0.left) * sx;
    // Take a destination of 0 to 100, a source of 0 to 50 and a clip of 0 to 60. The destination
    // ends at 60, the scale is 0.5, and the source ends at 50 + (60 - 100) * 0.5 = 30.
    source.right = s0.right + (destination.right - d0.right) * sx;
    source.top = s0.top + (destination.top - d0.top) * sy;
    source.bottom = s0.bottom + (destination.bottom - d0.bottom) * sy;
    return !IsEmptyOnAnAxis(source);
}

bool Painter::ClipDestinationAndSource(RectI& destination, RectI& source) const
{
    RectF d = RectF::FromRectI(destination);
    RectF s = RectF::FromRectI(source);
    // Works on float copies, so the integer arguments change only on success.
    if (!ClipDestinationAndSource(d, s))
        return false;
    destination = d.Truncated();
    source = s.Truncated();
    return true;
}

void Painter::FillRectangle(const RectF& rect, RenderOperation* operation, Color color)
{
    Check(operation, "operation");
    RectF moved = Moved(rect, GetCurrentOffset());
    if (!ClipRectangle(moved))
        return;
    // The colour is passed on with its alpha multiplied in. A channel of 200 at alpha 128 gives
    // 200 * 128 / 255 = 100, the fraction being dropped.
    const auto premultiply = [&](std::uint8_t value)
    { return static_cast<std::uint8_t>(static_cast<unsigned>(value) * color.a / 255u); };
    const Color premultiplied =
        Color::FromArgb(color.a, premultiply(color.r), premultiply(color.g), premultiply(color.b));
    operation->Fill(premultiplied, RenderOperation::QuadFromRect(moved), 0, 0);
}

void Painter::FillRectangle(const RectI& rect, RenderOperation* operation, Color color)
{
    FillRectangle(RectF::FromRectI(rect), operation, color);
}

void Painter::DrawRectangleOutline(const RectI& rect, RenderOperation* operation, Color color)
{
    Check(operation, "operation");
    if (rect.IsEmpty())
        return;
    const std::int32_t w = std::max(rect.right - rect.left, 0);
    FillRectangle(RectI{rect.left, rect.left + w, rect.top, rect.top + 1}, operation, color);
    FillRectangle(RectI{rect.left, rect.left + w, rect.bottom - 1, rect.bottom}, operation, color);
    // The sides leave out the top and bottom rows, so that a translucent colour is not laid twice
    // on the corners. At a height of 2 or less there is nothing between those rows.
    if (rect.bottom - rect.top > 2)
    {
        FillRectangle(RectI{rect.left, rect.left + 1, rect.top + 1, rect.bottom - 1}, operation, color);
        FillRectangle(RectI{rect.right - 1, rect.right, rect.top + 1, rect.bottom - 1}, operation, color);
    }
}

// The end point of the image overloads. The quad is relative to the current offset, with its
// corners in the order top left, top right, bottom left, bottom right.
void Painter::DrawImageCore(Image* image, RenderOperation* operation, const Quad& quad, const RectF& source,
                            std::uint32_t time)
{
    Check(operation, "operation");
    Check(image, "image");
    const PointF o = GetCurrentOffset();
    Quad moved = quad;
    for (PointF& corner : moved)
        corner = PointF{corner.x + o.x, corner.y + o.y};
    const auto& [topLeft, topRight, bottomLeft, bottomRight] = quad;
    const bool axisAligned = topLeft.x == bottomLeft.x && topRight.x == bottomRight.x &&
                             topLeft.y == topRight.y && bottomLeft.y == bottomRight.y;
    // A rotated or skewed quad has no rectangle to clip against, so it is moved and submitted
    // without applying the painter's clip.
    if (!axisAligned)
    {
        operation->Draw(image, moved, source, time);
        return;
    }
    // Corners 0 and 3 are opposite each other, which is enough to describe an axis-aligned quad.
    RectF destination{moved[0].x, moved[3].x, moved[0].y, moved[3].y};
    RectF clippedSource = source;
    if (!ClipDestinationAndSource(destination, clippedSource))
        return;
    operation->Draw(image, RenderOperation::QuadFromRect(destination), clippedSource, time);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const QuadI& quad, const RectI& source,
                        std::uint32_t time)
{
    Quad converted;
    for (std::size_t i = 0; i < 4; ++i)
        converted[i] = ToFloat(quad[i]);
    DrawImageCore(image, operation, converted, RectF::FromRectI(source), time);
}

void Painter::DrawImageClipped(Image* image, RenderOperation* operation, const RectF& destination,
                               const RectF& source, std::uint32_t time)
{
    DrawImageCore(image, operation, RenderOperation::QuadFromRect(destination), source, time);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const RectI& destination,
                        const RectI& source)
{
    DrawImageClipped(image, operation, RectF::FromRectI(destination), RectF::FromRectI(source), 0);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointF& point, const RectF& source,
                        std::uint32_t time)
{
    DrawImageClipped(image, operation, AtPoint(point, source), source, time);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointF& point, const RectF& source)
{
    DrawImage(image, operation, point, source, 0);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointI& point, const RectI& source,
                        std::uint32_t time)
{
    DrawImage(image, operation, ToFloat(point), RectF::FromRectI(source), time);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointI& point, const RectI& source)
{
    DrawImage(image, operation, point, source, 0);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const RectF& destination)
{
    // The check stands in the argument, because WholeImage reads the image's size before
    // DrawImageCore gets to test the pointer.
    DrawImageClipped(image, operation, destination, WholeImage(Check(image, "image")), 0);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const RectI& destination)
{
    DrawImage(image, operation, RectF::FromRectI(destination));
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointF& point)
{
    DrawImage(image, operation, point, WholeImage(Check(image, "image")), 0);
}

void Painter::DrawImage(Image* image, RenderOperation* operation, const PointI& point)
{
    DrawImage(image, operation, ToFloat(point));
}

void Painter::DrawImage(Image* image, RenderOperation* operation)
{
    DrawImage(image, operation, PointF{});
}

// Covers the destination with repeated copies of the source rectangle, cutting the pieces at the
// edges to fit. The destination is relative to the current offset, and startRow shifts the pattern
// vertically.
void Painter::DrawImageRegion(Image* image, RenderOperation* operation, const RectF& destination,
                              std::int32_t startRow, const RectI& source)
{
    Check(operation, "operation");
    Check(image, "image");
    // Subtracts in 64 bits, as the difference of two 32-bit edges can overflow.
    const std::int64_t tileWidth = static_cast<std::int64_t>(source.right) - source.left;
    const std::int64_t tileHeight = static_cast<std::int64_t>(source.bottom) - source.top;
    // Checked before any remainder is taken: an empty tile would divide by zero or never advance.
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > INT32_MAX || tileHeight > INT32_MAX)
        return;
    const auto tw = static_cast<std::int32_t>(tileWidth);
    const auto th = static_cast<std::int32_t>(tileHeight);
    // The pattern's phase depends on the source's edge. A source from 10 to 42 has width 32 and
    // phase 22, so drawing starts at image column 32, runs 10 columns, then goes on with full
    // tiles from column 10.
    const std::int32_t columnStart = Phase(-static_cast<std::int64_t>(source.left), tw);
    const std::int32_t rowStart = Phase(static_cast<std::int64_t>(startRow) - source.top, th);
    const std::int32_t nw = RoundedSize(destination.left, destination.right);
    const std::int32_t nh = RoundedSize(destination.top, destination.bottom);
    if (nw <= 0 || nh <= 0)
        return;
    std::int32_t columnPhase = columnStart;
    for (std::int32_t x = 0; x < nw;)
    {
        // A piece ends at the tile's edge or the destination's, whichever comes first. The phase
        // stays below the tile width, so a piece is at least one pixel wide and the loop advances.
        // Width 70 with tiles of 32 and phase 0 gives pieces of 32, 32 and 6.
        const std::int32_t cw = std::min(tw - columnPhase, nw - x);
        // Each column starts again at the same row phase, or the tiles would not line up across
        // columns.
        std::int32_t rowPhase = rowStart;
        for (std::int32_t y = 0; y < nh;)
        {
            const std::int32_t ch = std::min(th - rowPhase, nh - y);
            const RectF tile{
                destination.left + static_cast<float>(x), destination.left + static_cast<float>(x + cw),
                destination.top + static_cast<float>(y), destination.top + static_cast<float>(y + ch)};
            const RectF part{static_cast<float>(source.left + columnPhase),
                             static_cast<float>(source.left + columnPhase + cw),
                             static_cast<float>(source.top + rowPhase),
                             static_cast<float>(source.top + rowPhase + ch)};
            // The offset and clip are applied piece by piece, so pieces outside the clip are
            // dropped there.
            DrawImageCore(image, operation, RenderOperation::QuadFromRect(tile), part, 0);
            // After the first piece the phase is 0, unless the destination has ended, so the
            // following pieces start at the tile's top.
            rowPhase = (ch + rowPhase) % th;
            y += ch;
        }
        columnPhase = (cw + columnPhase) % tw;
        x += cw;
    }
}

void Painter::DrawImageRegion(Image* image, RenderOperation* operation, const RectF& destination)
{
    DrawImageRegion(image, operation, destination, 0, Check(image, "image")->GetBounds());
}

void Painter::DrawImageRegion(Image* image, RenderOperation* operation, const RectI& destination)
{
    DrawImageRegion(image, operation, RectF::FromRectI(destination));
}

void Painter::DrawTextArea(RenderOperation* operation, TextArea* textArea, const PointF& position)
{
    Check(operation, "operation");
    Check(textArea, "textArea");
    // The local reference keeps the buffer alive until the text is drawn.
    const RefPtr<GLWindowBuffer> renderTarget = m_manager->GetRenderTarget();
    textArea->Draw(operation, this, renderTarget.Get(), position);
}

void Painter::DrawTextArea(RenderOperation* operation, TextArea* textArea, const PointI& position)
{
    DrawTextArea(operation, textArea, ToFloat(position));
}

void Painter::DrawTextArea(RenderOperation* operation, TextArea* textArea)
{
    DrawTextArea(operation, textArea, PointF{});
}

void Painter::Trace()
{
    GC::AddRoot(m_manager);
}

// Drops carriage returns, so "a\r\nb" is stored as "a\nb". The layout is discarded even when the
// text is the same as before.
void Painter::TextArea::SetText(std::u16string_view text)
{
    // Into the storage the text has already, in one copy when there is no carriage return.
    if (text.find(u'\r') == std::u16string_view::npos)
        m_text.assign(text);
    else
    {
        m_text.clear();
        std::copy_if(text.begin(), text.end(), std::back_inserter(m_text), [](char16_t c) { return c != u'\r'; });
    }
    Invalidate();
}

void Painter::TextArea::SetFont(FontSize* font)
{
    m_font = font;
    Invalidate();
}

void Painter::TextArea::SetFormatter(TextBounds* formatter)
{
    m_formatter = formatter;
    // Keeps the layout and only asks Format to compare line breaks again, which is cheaper than
    // discarding it when the lines come out equal.
    m_lineBreaksChecked = false;
}

void Painter::TextArea::SetMultiline(bool multiline)
{
    m_multiline = multiline;
    m_lineBreaksChecked = false;
}

void Painter::TextArea::SetTight(bool tight)
{
    m_tight = tight;
    m_lineBreaksChecked = false;
}

void Painter::TextArea::SetWidth(float width, float leftIndent, float rightIndent)
{
    if (width == m_width && leftIndent == m_leftIndent && rightIndent == m_rightIndent)
        return;
    m_width = width;
    m_leftIndent = leftIndent;
    m_rightIndent = rightIndent;
    // The automatic formatter was built for the old width and indents. A formatter set by
    // SetFormatter still takes precedence over the new one.
    m_automaticFormatter = nullptr;
    m_lineBreaksChecked = false;
}

void Painter::TextArea::SetSpans(const std::vector<ColorSpan>& spans)
{
    m_spans = spans;
    // The spans are built into the layout, so new ones require a new layout even though the line
    // breaks may not change.
    Invalidate();
}

void Painter::TextArea::Invalidate()
{
    // Nothing else holds the layout: its glyphs and its hold on the glyph pages go now, not when
    // it is collected.
    if (m_layout)
        m_layout->ReleaseImages();
    // m_lineBreaksChecked needs no reset, because Format trusts it only while there is a layout.
    m_layout = nullptr;
}

// An explicit formatter wins, then the cached automatic one; otherwise one is made from the width.
// Returns null when there is neither a formatter nor a positive width.
TextBounds* Painter::TextArea::GetEffectiveFormatter()
{
    if (m_formatter)
        return m_formatter;
    if (m_automaticFormatter)
        return m_automaticFormatter;
    // Written as a negated comparison so that a NaN width is refused as well.
    if (!(m_width > 0.0f))
        return nullptr;
    if (m_leftIndent == 0.0f && m_rightIndent == 0.0f)
        m_automaticFormatter = FixedWidthTextBounds::Create(m_width);
    else
        m_automaticFormatter = IndentedTextBounds::Create(m_width, m_leftIndent, m_rightIndent);
    return m_automaticFormatter;
}

// Brings the layout up to date, and must run before m_layout is used. Empty text returns without a
// layout, so callers have to test for it themselves. A missing font throws even then.
void Painter::TextArea::Format()
{
    if (!m_font)
        throw InvalidOperationException("Painter::TextArea font: Not set.");
    if (m_text.empty() || (m_layout && m_lineBreaksChecked))
        return;
    TextBounds* formatter = GetEffectiveFormatter();
    if (!formatter)
        throw InvalidOperationException("Painter::TextArea formatter: Not set.");
    std::vector<FormattedLine> lines =
        Formatter::FormatLines(m_font, formatter, m_multiline, m_text.c_str(), m_text.size());
    // Laying the lines out again is most of the cost; a layout measured at one width
    // and drawn at another mostly breaks its lines in the same places.
    if (m_layout && lines == m_layoutLines)
    {
        m_lineBreaksChecked = true;
        return;
    }
    // Releases the old layout before the new one is built. Should building throw, m_layout stays
    // null and the next call tries again.
    Invalidate();
    if (m_spans.empty())
    {
        m_layout = GC::New<DocumentCache>(m_font, m_text, lines);
    }
    else
    {
        ColorSpans spans;
        for (const ColorSpan& span : m_spans)
            spans.Append(span);
        m_layout = GC::New<DocumentCache>(spans, m_text, lines, m_font);
    }
    // Moved only now, as the layout is constructed from these lines.
    m_layoutLines = std::move(lines);
    m_lineBreaksChecked = true;
}

// Lets the measuring methods answer zero where Draw would throw for a missing font or formatter.
// After true, m_layout is set and current.
bool Painter::TextArea::CanMeasure()
{
    if (!m_font || m_text.empty() || !GetEffectiveFormatter())
        return false;
    Format();
    return true;
}

float Painter::TextArea::GetHeight()
{
    return CanMeasure() ? m_layout->GetHeight(m_tight) : 0.0f;
}

float Painter::TextArea::GetWidth()
{
    return CanMeasure() ? m_layout->GetWidth() : 0.0f;
}

std::int32_t Painter::TextArea::GetLineCount()
{
    return CanMeasure() ? static_cast<std::int32_t>(m_layout->GetLineCount()) : 0;
}

RectF Painter::TextArea::GetBounds()
{
    if (!CanMeasure())
        return RectF{};
    return m_layout->MeasureBounds(m_tight, static_cast<TextAlignment::Type>(m_alignment),
                                   GetEffectiveFormatter());
}

void Painter::TextArea::Draw(RenderOperation* operation, Painter* painter, GLWindowBuffer* renderTarget,
                             const PointF& position)
{
    Check(painter, "painter");
    Check(operation, "operation");
    Check(renderTarget, "renderTarget");
    // Runs before the test for empty text, so drawing without a font fails whatever the text is.
    Format();
    if (m_text.empty())
        return;
    const PointF o = painter->GetCurrentOffset();
    // The layout gets absolute coordinates: the clip is so already, and the position has the
    // offset added here.
    m_layout->Draw(painter->GetCurrentClip(), operation, o.x + position.x, o.y + position.y,
                   GetEffectiveFormatter(), static_cast<TextAlignment::Type>(m_alignment), m_tight);
}

void Painter::TextArea::Draw(RenderOperation* operation, Painter* painter, GLWindowBuffer* renderTarget,
                             const PointI& position)
{
    Draw(operation, painter, renderTarget, ToFloat(position));
}

// The layout, font and both formatters are held by plain pointer, so each must be reported; unset
// ones are null.
void Painter::TextArea::Trace()
{
    GC::AddRoot(m_layout);
    GC::AddRoot(m_font);
    GC::AddRoot(m_formatter);
    GC::AddRoot(m_automaticFormatter);
}

namespace
{

// The integer counterpart of AtPoint: position 5 with a source 16 wide covers 5 to 21.
RectI SourceSized(const PointI& position, const RectI& source)
{
    return RectI{position.x, position.x + std::max(source.right - source.left, 0), position.y,
                 position.y + std::max(source.bottom - source.top, 0)};
}

// The right and bottom edges are exclusive, so the point (3, 4) becomes 3 to 4 across and 4 to 5
// down.
RectI OnePixel(const PointI& point)
{
    return RectI{point.x, point.x + 1, point.y, point.y + 1};
}

} // namespace

// The other hit tests end here. No painter offset or clip is applied, so the hit area and the
// destination must be given in the same coordinates.
bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const RectI& destination,
                  const RectI& source)
{
    Check(operation, "operation");
    Check(image, "image");
    return operation->HitTest(image, destination, source, hit);
}

bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const PointI& position,
                  const RectI& source)
{
    return PixelHitTest(operation, hit, image, SourceSized(position, source), source);
}

bool PixelHitTest(RenderOperation* operation, const RectI& hit, Image* image, const PointI& position)
{
    // The image is checked here because its bounds are read before the final overload tests it.
    return PixelHitTest(operation, hit, image, position, Check(image, "image")->GetBounds());
}

bool PixelHitTestImage(RenderOperation* operation, const RectI& hit, Image* image)
{
    return PixelHitTest(operation, hit, image, PointI{});
}

bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image, const PointI& position,
                  const RectI& source)
{
    return PixelHitTest(operation, OnePixel(point), image, position, source);
}

bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image, const PointI& position)
{
    return PixelHitTest(operation, OnePixel(point), image, position);
}

bool PixelHitTest(RenderOperation* operation, const PointI& point, Image* image)
{
    // The image is taken to lie at (0, 0), so the point must be relative to its top left corner.
    return PixelHitTest(operation, OnePixel(point), image, PointI{});
}

} // namespace Corvanth
