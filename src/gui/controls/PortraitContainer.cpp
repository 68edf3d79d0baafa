#include "gui/controls/PortraitContainer.h"

#include "core/Text.h"

#include <utility>

namespace Corvanth
{

PortraitContainer::PortraitContainer(Element* parent, std::string name)
    : Container(parent), m_name(std::move(name))
{
}

std::string_view PortraitContainer::GetTypeName() const
{
    return "PortraitContainer";
}

std::u16string PortraitContainer::GetDebugText() const
{
    // A debug text never fails: bytes that are not UTF-8 show as replacement characters.
    return FromUtf8Lenient(m_name, true);
}

std::size_t PortraitContainer::GetExternalSize() const
{
    return Container::GetExternalSize() + m_name.capacity();
}

} // namespace Corvanth
