#pragma once
// A 24 x 24 image button whose face and state images are chosen by a type name under
// "Gui/Art/Skin/MiniButtons/". It never shows focus images. Layouts make it from "SMiniButton" and
// "MiniButton". Collectable; main thread.

#include "gui/controls/Button.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class ContainerControl;
class ElementXmlContext;

class SMiniButton : public Button
{
public:
    explicit SMiniButton(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "SMiniButton"; }
    // 24 x 24 whatever is offered.
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The face "<type>@4x.png" and its "-Pressed", "-Glow" and "-Pressed-Glow" forms; a missing
    // file fails as GuiManager::GetImage does.
    void SetType(const std::string& type);

    // Registry functions of "SMiniButton" and "MiniButton".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(SMiniButton); }

protected:
    ~SMiniButton() override = default;
};

} // namespace Corvanth
