#pragma once
// The row of a tab book's tab buttons: a horizontal stack that is always 28 units high, whatever
// its buttons ask for. Collectable; main thread.

#include "gui/controls/Stack.h"

namespace Corvanth
{

class TabBar : public Stack
{
public:
    static constexpr float kHeight = 28.0f;

    // Becomes the last child of parent; null throws NullPointerException.
    explicit TabBar(Element* parent);

    std::string_view GetTypeName() const override { return "TabBar"; }
    // The stack's length along the row, kHeight high.
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The layout element "TabBar": read as a stack ("Spacing"), then horizontal again.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(TabBar); }

protected:
    ~TabBar() override = default;
};

} // namespace Corvanth
