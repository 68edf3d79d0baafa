/*
 * Builds a 1 x 1 element without focus, tab stop or picking, and adds it to a parent if there is
 * one.
 */
#include "gui/controls/Spacer.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

Spacer::Spacer(ContainerControl* parent)
{
    SetFlag(AcceptsFocus | AcceptsZChange | TabStop, false);
    SetFlag(Transparent | Unpickable, true);
    SetWidth(1.0f);
    SetHeight(1.0f);
    if (parent != nullptr)
        AddChild(parent, this);
}

Element* Spacer::Create(ElementXmlContext& context)
{
    // A container that is not a ContainerControl casts to null, and the spacer then starts without
    // a parent.
    return GC::New<Spacer>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

} // namespace Corvanth
