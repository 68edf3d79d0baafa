#pragma once
// The vertical scroll bar ("VScrollBar"), 16 units wide, with the scroll-to-end button below the
// increase button. Collectable; main thread.

#include "gui/controls/ScrollBar.h"

namespace Corvanth
{

class VScrollBar : public ScrollBar
{
public:
    static constexpr float kThickness = 16.0f;

    // Null parent throws NullPointerException; a missing skin file fails as GuiManager::GetImage
    // does, and the bar is taken out of parent again.
    explicit VScrollBar(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "VScrollBar"; }
    float GetThickness() const override { return kThickness; }
    bool IsHorizontal() const override { return false; }

    // Registry functions of "VScrollBar".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(VScrollBar); }

protected:
    ~VScrollBar() override = default;
};

} // namespace Corvanth
