/*
 * Draws separator lines from four skin images. The layout overrides fix the size across the line
 * and pass the length through; Paint fetches whichever pieces are still null and hands them to the
 * static DrawLine, which does the geometry and needs no divider of its own. The cached pieces
 * belong to the current orientation, so SetHorizontal empties the cache and the next Paint fills
 * it again. Create and ReadXml build a divider from a layout element.
 */
#include "gui/controls/SDivider.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

#include <string>

namespace Corvanth
{

namespace
{

// Both tables follow the order of Piece (start, end, centre, fill), because Paint uses one index
// for the name and for the cache slot.
constexpr const char* kHorizontalNames[] = {"HDiv-L", "HDiv-R", "HDiv-M", "HDiv"};
constexpr const char* kVerticalNames[] = {"VDiv-T", "VDiv-B", "VDiv-M", "VDiv"};

Image* Checked(Image* image)
{
    if (image == nullptr)
        ThrowNullPointerException("##variable");
    return image;
}

} // namespace

SDivider::SDivider(ContainerControl* parent, bool horizontal) : m_horizontal(horizontal)
{
    if (parent != nullptr)
        AddChild(parent, this);
}

SizeF SDivider::MeasureOverride(const SizeF& available)
{
    return m_horizontal ? SizeF{available.width, kThickness} : SizeF{kThickness, available.height};
}

SizeF SDivider::ArrangeOverride(const SizeF& finalSize)
{
    return m_horizontal ? SizeF{finalSize.width, kThickness} : SizeF{kThickness, finalSize.height};
}

void SDivider::SetHorizontal(bool horizontal)
{
    if (horizontal == m_horizontal)
        return;
    m_horizontal = horizontal;
    m_pieces.fill(nullptr);
    InvalidateMeasure();
}

void SDivider::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    GuiManager* manager = GetManager();
    const auto& names = m_horizontal ? kHorizontalNames : kVerticalNames;
    for (std::size_t i = 0; i < PieceCount; ++i)
        if (m_pieces[i] == nullptr)
            m_pieces[i] = manager->GetImage(std::string("Gui/Art/Skin/Dividers/") + names[i] + "@4x.png");
    const float length = m_horizontal ? GetClientWidth() : GetClientHeight();
    DrawLine(painter, manager->GetStandardOperation(), m_horizontal, length, m_offset,
             LinePieces{m_pieces[Start], m_pieces[End], m_pieces[Centre], m_pieces[Fill]});
}

void SDivider::DrawLine(Painter* painter, RenderOperation* operation, bool horizontal, float length,
                        std::int32_t offset, const LinePieces& pieces, float farSide, bool drawCaps)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    Image* start = Checked(pieces.start);
    Image* end = Checked(pieces.end);
    Image* centre = Checked(pieces.centre);
    Image* fill = Checked(pieces.fill);
    // A negative or NaN length becomes 0 and a fraction is cut off, so the positions along the
    // line are whole units.
    const std::int32_t line = length > 0.0f ? static_cast<std::int32_t>(length) : 0;
    const std::int32_t startLength = start->GetExtent(horizontal);
    const std::int32_t endLength = end->GetExtent(horizontal);
    std::int32_t centreLength = centre->GetExtent(horizontal);
    const bool centreFits = line >= centreLength;
    if (!centreFits)
        centreLength = 0;
    // Each half is cut to a whole number by itself: a line of 101 with an ornament of 21 and
    // offset 5 gives 50 - 10 + 5 = 45. Without the ornament this is the point where the two fill
    // spans meet.
    const std::int32_t centreStart = line / 2 - centreLength / 2 + offset;

    // One piece stretched over [from, to) along the line, its own size across it.
    const auto draw = [&](Image* image, std::int32_t from, std::int32_t to)
    {
        // A short line or a large offset can turn a span around; such a span draws nothing.
        if (to <= from)
            return;
        const auto across = static_cast<float>(image->GetExtent(!horizontal));
        // With a farSide of 30 and a piece 12 across, the piece covers 18 to 30.
        const float near = farSide >= 0.0f ? farSide - across : 0.0f;
        const RectF destination = horizontal ? RectF{float(from), float(to), near, near + across}
                                             : RectF{near, near + across, float(from), float(to)};
        painter->DrawImageCore(image, operation, RenderOperation::QuadFromRect(destination),
                               RectF::FromRectI(image->GetBounds()), 0);
    };
    // With a line of 200, caps of 10 and an ornament of 20 at offset 0, the fill covers 10 to 90
    // and 110 to 190. Caps and ornament are drawn afterwards, so they lie on top where pieces
    // overlap.
    draw(fill, startLength, centreStart);
    draw(fill, centreStart + centreLength, line - endLength);
    if (drawCaps)
    {
        draw(start, 0, startLength);
        draw(end, line - endLength, line);
    }
    if (centreFits)
        draw(centre, centreStart, centreStart + centreLength);
}

Element* SDivider::Create(ElementXmlContext& context)
{
    const std::string& name = context.GetElementName();
    // Any other element name gives a vertical divider.
    const bool horizontal = name == "SHDivider" || name == "HDivider";
    return GC::New<SDivider>(dynamic_cast<ContainerControl*>(context.GetContainer()), horizontal);
}

void SDivider::ReadXml(ElementXmlContext& context)
{
    auto* divider = context.Get<SDivider>();
    std::int32_t offset = 0;
    if (context.ReadInt("Offset", offset))
        divider->SetOffset(offset);
}

void SDivider::Trace()
{
    Control::Trace();
    for (Image* piece : m_pieces)
        GC::AddRoot(piece);
}

} // namespace Corvanth
