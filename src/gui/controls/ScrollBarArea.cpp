/*
 * Clears both input flags before the optional attachment, so a parent receives the element
 * configured.
 */
#include "gui/controls/ScrollBarArea.h"

namespace Corvanth
{

ScrollBarArea::ScrollBarArea(ContainerControl* parent)
{
    SetFlag(AcceptsFocus | TabCycle, false);
    if (parent != nullptr)
        AddChild(parent, this);
}

} // namespace Corvanth
