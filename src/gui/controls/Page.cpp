/*
 * Provides a container that accepts only a Switcher as its parent, checked both when a layout
 * creates it and whenever its parent is set.
 */
#include "gui/controls/Page.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/controls/Switcher.h"

namespace Corvanth
{

namespace
{

constexpr float kTabPagePadding = 5.0f;

} // namespace

Page::Page(Element* parent)
{
    if (parent != nullptr)
        AddChild(parent, this);
}

void Page::SetParentInternal(Element* parent)
{
    // Null passes, so a page can be detached. The check comes before the base call, so a refused
    // parent changes nothing.
    if (parent != nullptr && dynamic_cast<Switcher*>(parent) == nullptr)
        throw NotSupportedException("Pages must be parented to Switcher controls, if anything.");
    ContainerControl::SetParentInternal(parent);
}

Element* Page::Create(ElementXmlContext& context)
{
    auto* switcher = dynamic_cast<Switcher*>(context.GetContainer());
    if (switcher == nullptr)
        ThrowCorruptXml("Pages may only be children of Switcher controls.");
    return GC::New<Page>(switcher);
}

void Page::ReadXml(ElementXmlContext& context)
{
    auto* page = context.Get<Page>();
    context.SetChildContainer(page);
    // Both element names share this reader; only the tab form gets padding.
    if (context.GetElementName() == "TabPage")
        page->SetPadding(Thickness{kTabPagePadding, kTabPagePadding, kTabPagePadding, kTabPagePadding});
}

} // namespace Corvanth
