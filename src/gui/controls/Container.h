#pragma once
// The plain container of layouts: children keep the locations they were given and the container
// draws nothing of its own. The base of the other layout panels and of the portrait boxes.
// Collectable; main thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class ElementXmlContext;

class Container : public ContainerControl
{
public:
    // Becomes the last child of parent (any element that holds children); null throws
    // NullPointerException.
    explicit Container(Element* parent);

    std::string_view GetTypeName() const override;
    std::size_t GetSize() const override { return sizeof(Container); }

    // The layout element "Container", made inside the context's container.
    static Element* Create(ElementXmlContext& context);
    // Names the element itself as the container of its XML children; the panels share it.
    static void ReadXml(ElementXmlContext& context);

protected:
    ~Container() override = default;
};

} // namespace Corvanth
