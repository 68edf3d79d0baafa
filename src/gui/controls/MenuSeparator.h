#pragma once
// The thin control a menu puts between groups of items: one unit wide, four units high at
// scale 1 (rounded up to whole units at other scales). Collectable; main thread.

#include "gui/Control.h"

namespace Corvanth
{

class MenuSeparator : public Control
{
public:
    // Added to parent; a null parent throws NullPointerException.
    explicit MenuSeparator(ContainerControl* parent);

    SizeF MeasureOverride(const SizeF& available) override;

    std::size_t GetSize() const override { return sizeof(MenuSeparator); }

protected:
    ~MenuSeparator() override = default;
};

} // namespace Corvanth
