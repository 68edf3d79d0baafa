/*
 * Holds a button at one fixed size whatever the layout offers, and builds the paths of its face
 * and three state pictures from a single type name, given by the layout's "Type" attribute or by a
 * direct call.
 */
#include "gui/controls/SMiniButton.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"

namespace Corvanth
{

namespace
{

constexpr float kSide = 24.0f;
constexpr const char* kFolder = "Gui/Art/Skin/MiniButtons/";

} // namespace

SMiniButton::SMiniButton(ContainerControl* parent) : Button(parent) {}

SizeF SMiniButton::MeasureOverride(const SizeF&)
{
    return SizeF{kSide, kSide};
}

SizeF SMiniButton::ArrangeOverride(const SizeF&)
{
    return SizeF{kSide, kSide};
}

void SMiniButton::SetType(const std::string& type)
{
    const std::string stem = kFolder + type;
    SetImage(GetManager()->GetImage(stem + "@4x.png"));
    // In this order: "Glow" covers the pressed records too, and "PressedGlow" takes them back.
    SetStateImagePath("Pressed", stem + "-Pressed@4x.png", 0, 0);
    SetStateImagePath("Glow", stem + "-Glow@4x.png", 0, 0);
    SetStateImagePath("PressedGlow", stem + "-Pressed-Glow@4x.png", 0, 0);
}

Element* SMiniButton::Create(ElementXmlContext& context)
{
    return GC::New<SMiniButton>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void SMiniButton::ReadXml(ElementXmlContext& context)
{
    Button::ReadXml(context);
    auto* button = context.Get<SMiniButton>();
    // Set after the base reader has run, so it holds whatever that reader did.
    button->SetDisplayFocusImages(false);
    std::string type;
    if (context.ReadString("Type", type))
        button->SetType(type);
}

} // namespace Corvanth
