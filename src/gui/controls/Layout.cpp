/*
 * Builds a container that sets two flags on itself, leaving picking and tabbing to its children.
 */
#include "gui/controls/Layout.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

Layout::Layout(Element* parent) : Container(parent)
{
    SetFlag(PickChildrenOnly, true);
    SetFlag(TabStop, false);
}

Element* Layout::Create(ElementXmlContext& context)
{
    return GC::New<Layout>(context.GetContainer());
}

} // namespace Corvanth
