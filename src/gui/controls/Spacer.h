#pragma once
// An empty control that only takes room in a layout: it draws nothing, is never picked and never
// takes the focus. Layouts size it through the common attributes. Collectable; main thread.

#include "gui/Control.h"

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;

class Spacer : public Control
{
public:
    // 1 x 1 (not automatic); added to parent unless parent is null.
    explicit Spacer(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "Spacer"; }
    std::size_t GetSize() const override { return sizeof(Spacer); }

    // The layout element "Spacer"; it has no attributes of its own.
    static Element* Create(ElementXmlContext& context);

protected:
    ~Spacer() override = default;
};

} // namespace Corvanth
