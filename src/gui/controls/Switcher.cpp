/*
 * Limits the z-order to the active child, so code that walks the children through it meets one
 * page or none. Changing the page invalidates the layout of both the switcher and the new page.
 */
#include "gui/controls/Switcher.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

Switcher::Switcher(Element* parent)
{
    // Tab never moves the focus from page to page.
    SetFlag(TabCycle, false);
    InvalidateMeasure();
    if (parent != nullptr)
        AddChild(parent, this);
}

void Switcher::SetActiveChild(Element* child)
{
    ContainerControl::SetActiveChild(child);
    InvalidateMeasure();
    InvalidateArrange();
    if (child != nullptr)
    {
        // The new page is invalidated too, since its last layout may date from before it was
        // hidden.
        child->InvalidateMeasure();
        child->InvalidateArrange();
    }
}

Element* Switcher::GetZOrderChild(std::size_t index)
{
    if (index >= GetZOrderCount())
        throw ArgumentOutOfRangeException("index: Out of range.");
    // The check above leaves index 0 with an active child, so this is not null.
    return GetActiveChild();
}

std::size_t Switcher::GetZOrderCount() const
{
    return GetActiveChild() != nullptr ? 1 : 0;
}

void Switcher::SetSizeToCurrentPage(bool value)
{
    m_sizeToCurrentPage = value;
    InvalidateMeasure();
}

Element* Switcher::Create(ElementXmlContext& context)
{
    return GC::New<Switcher>(context.GetContainer());
}

void Switcher::ReadXml(ElementXmlContext& context)
{
    context.SetChildContainer(context.Get<Switcher>());
}

} // namespace Corvanth
