/*
 * Lays children out along a main axis, with Main, Cross and MakeSize hiding whether that axis is x
 * or y. DistributeMainAxis does the sizing for both passes: with null lengths it measures the
 * children, otherwise it writes a length for each child that takes space, using the desired sizes
 * left by the measure. ArrangeOverride then turns those lengths into slots, so a measure must come
 * first. Children of zero length get neither a gap nor a say in the cross size.
 */
#include "gui/controls/Stack.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace Corvanth
{

Stack::Stack(Element* parent, bool horizontal) : Layout(parent), m_horizontal(horizontal) {}

void Stack::SetHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    InvalidateMeasure();
    InvalidateArrange();
}

void Stack::SetSpacing(std::int32_t spacing)
{
    m_spacing = spacing;
    InvalidateMeasure();
    InvalidateArrange();
}

void Stack::SetFill(Element* child, bool fill)
{
    if (child == nullptr)
        ThrowNullPointerException("##variable");
    if (child->GetParentElement() != this)
        throw std::invalid_argument("item: Not a child.");
    // The entry stays in the map even when fill is false; OnChildRemoved takes it out.
    m_fill[child] = fill;
    InvalidateMeasure();
    InvalidateArrange();
}

float Stack::GetFill(const Element* child) const
{
    return IsFill(child) ? 1.0f : 0.0f;
}

bool Stack::IsFill(const Element* child) const
{
    const auto found = m_fill.find(child);
    return found != m_fill.end() && found->second;
}

std::string_view Stack::GetTypeName() const
{
    return "Stack";
}

void Stack::ReadChildAttributes(Element* child, ElementXmlContext& context)
{
    bool fill = false;
    if (context.ReadBool("Fill", fill))
        SetFill(child, fill);
}

float Stack::GetMaxCrossExtent()
{
    float extent = 0.0f;
    const std::size_t count = GetZOrderCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        // This reads sizes from the last measure, so the children must have been measured before
        // the call.
        const SizeF& desired = GetZOrderChild(i)->GetDesiredSize();
        if (Main(desired) > 0.0f)
            extent = std::max(extent, Cross(desired));
    }
    return extent;
}

// Fixed children go first, because the fill children share what is left once their total is known.
float Stack::DistributeMainAxis(float* lengths, const SizeF& available)
{
    const bool measuring = lengths == nullptr;
    const float spacing = static_cast<float>(m_spacing);
    const float availableMain = Main(available);
    const std::size_t count = GetZOrderCount();

    std::size_t fillCount = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (IsFill(GetZOrderChild(i)))
            ++fillCount;

    float total = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetZOrderChild(i);
        if (IsFill(child))
            continue;
        // A fixed child is offered what the earlier ones left, not below zero: with 300 available
        // and 100 used, the next is offered 200.
        if (measuring)
            child->Measure(MakeSize(std::max(availableMain - total, 0.0f), Cross(available)));
        const float desired = Main(child->GetDesiredSize());
        if (desired > 0.0f)
        {
            // A gap goes in front of a child only when something already takes space, so there is
            // none at the start.
            if (total != 0.0f)
                total += spacing;
            // A child that wants no space is not written, so the caller must hand in lengths set
            // to zero.
            if (!measuring)
                lengths[i] = desired;
            total += desired;
        }
    }
    if (fillCount == 0)
        return total;

    const float fills = static_cast<float>(fillCount);
    // One gap is reserved per fill child. With 300 available, fixed children of 100, spacing 10
    // and two fills, 180 remain and each fill gets 90.
    float remaining = availableMain - total - fills * spacing;
    // With fill children only, the spacing counted before the first of them is not needed.
    if (fillCount == count)
        remaining += spacing;
    // Fixed children may already overflow the space; the shares are then zero, not negative.
    remaining = std::max(remaining, 0.0f);
    const float share = remaining / fills;
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetZOrderChild(i);
        if (!IsFill(child))
            continue;
        if (measuring)
            child->Measure(MakeSize(share, Cross(available)));
        if (total != 0.0f)
            total += spacing;
        // While measuring, a fill child counts for no more than it wants, so the stack does not
        // ask for all the space; arranging hands out the full share.
        if (measuring)
            total += std::min(share, Main(child->GetDesiredSize()));
        else
        {
            lengths[i] = share;
            total += share;
        }
    }
    return total;
}

SizeF Stack::MeasureOverride(const SizeF& available)
{
    // This must run before GetMaxCrossExtent, which reads the desired sizes it produces.
    const float main = DistributeMainAxis(nullptr, available);
    return MakeSize(main, std::min(GetMaxCrossExtent(), Cross(available)));
}

SizeF Stack::ArrangeOverride(const SizeF& finalSize)
{
    const float cross = std::min(GetMaxCrossExtent(), Cross(finalSize));
    const std::size_t count = GetZOrderCount();
    // Up to 256 children need no heap allocation; both buffers start at zero, as
    // DistributeMainAxis skips some entries.
    std::array<float, 256> small{};
    std::vector<float> large;
    float* lengths = small.data();
    if (count > small.size())
    {
        large.assign(count, 0.0f);
        lengths = large.data();
    }
    DistributeMainAxis(lengths, finalSize);

    const float spacing = static_cast<float>(m_spacing);
    float position = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float length = lengths[i];
        // The gap rule must match the one in DistributeMainAxis, or the slots would not add up to
        // the total it shared out.
        if (position != 0.0f && length > 0.0f)
            position += spacing;
        const RectF slot = m_horizontal ? RectF{position, position + length, 0.0f, cross}
                                        : RectF{0.0f, cross, position, position + length};
        GetZOrderChild(i)->Arrange(slot);
        position += length;
    }
    return MakeSize(position, cross);
}

void Stack::OnChildRemoved(Element* child)
{
    Layout::OnChildRemoved(child);
    // Without this, Trace would keep the removed child alive through the map.
    m_fill.erase(child);
}

void Stack::Trace()
{
    Layout::Trace();
    for (const auto& [child, fill] : m_fill)
        GC::AddRoot(const_cast<Element*>(child));
}

Element* Stack::Create(ElementXmlContext& context)
{
    return GC::New<Stack>(context.GetContainer(), false);
}

void Stack::ReadXml(ElementXmlContext& context)
{
    Stack* stack = context.Get<Stack>();
    // The element name sets the direction first, so that a "Horizontal" attribute read below can
    // override it.
    stack->SetHorizontal(context.GetElementName() == "HStack");
    std::int32_t spacing = 0;
    if (context.ReadInt("Spacing", spacing))
        stack->SetSpacing(spacing);
    bool horizontal = false;
    if (context.ReadBool("Horizontal", horizontal))
        stack->SetHorizontal(horizontal);
    context.SetChildContainer(stack);
}

} // namespace Corvanth
