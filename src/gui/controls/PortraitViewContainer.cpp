#include "gui/controls/PortraitViewContainer.h"

namespace Corvanth
{

PortraitViewContainer::PortraitViewContainer(Element* parent) : Container(parent)
{
    // The container's hit test asks its own box first, so this also hides every part picture.
    SetFlag(Unpickable, true);
}

std::string_view PortraitViewContainer::GetTypeName() const
{
    return "PortraitViewContainer";
}

} // namespace Corvanth
