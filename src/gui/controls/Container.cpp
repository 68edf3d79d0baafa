/*
 * Builds the element while a layout is read: Create places it under the context's container, then
 * ReadXml redirects the children that follow into it.
 */
#include "gui/controls/Container.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

Container::Container(Element* parent)
{
    AddChild(parent, this);
}

std::string_view Container::GetTypeName() const
{
    return "Container";
}

Element* Container::Create(ElementXmlContext& context)
{
    return GC::New<Container>(context.GetContainer());
}

void Container::ReadXml(ElementXmlContext& context)
{
    context.SetChildContainer(context.Get<Container>());
}

} // namespace Corvanth
