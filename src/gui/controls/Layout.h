#pragma once
// A container that is never picked and never a tab stop itself: only its children take the mouse
// and the focus. The base of the stack and the grid. Collectable; main thread.

#include "gui/controls/Container.h"

namespace Corvanth
{

class Layout : public Container
{
public:
    explicit Layout(Element* parent);

    std::size_t GetSize() const override { return sizeof(Layout); }

    // The layout element "Layout"; it reports the type name "Container".
    static Element* Create(ElementXmlContext& context);

protected:
    ~Layout() override = default;
};

} // namespace Corvanth
