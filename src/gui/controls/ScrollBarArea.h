#pragma once
// The track of a scroll bar: the strip between the step buttons in which the thumb moves and on
// which a press pages. It takes neither the focus nor part in tab cycling. Collectable; main
// thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class ScrollBarArea : public ContainerControl
{
public:
    // Added to parent unless parent is null.
    explicit ScrollBarArea(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "ScrollBarArea"; }
    std::size_t GetSize() const override { return sizeof(ScrollBarArea); }

protected:
    ~ScrollBarArea() override = default;
};

} // namespace Corvanth
