/*
 * Supplies the horizontal pictures and the height for the shared scroll bar code in ScrollBar.
 * Slider mode changes the thumb's pictures and the thickness together, and can be turned on from
 * XML after the common attributes are read.
 */
#include "gui/controls/HScrollBar.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

namespace
{

constexpr const char* kBall = "Gui/Art/Skin/Scroll Ball@4x.png";
constexpr const char* kBallGlow = "Gui/Art/Skin/Scroll Ball (glow)@4x.png";
constexpr const char* kSlider = "Gui/Art/Skin/Scroll Slider@4x.png";
constexpr const char* kSliderGlow = "Gui/Art/Skin/Scroll Slider (glow)@4x.png";

} // namespace

HScrollBar::HScrollBar(ContainerControl* parent) : ScrollBar(parent)
{
    try
    {
        ApplySkin(Skin{
            "Gui/Art/Skin/HScroll-L-Back@4x.png",
            "Gui/Art/Skin/HScroll-M-Back@4x.png",
            "Gui/Art/Skin/HScroll-R-Back@4x.png",
            "Gui/Art/Skin/HScroll-L@4x.png",
            "Gui/Art/Skin/HScroll-L (glow)@4x.png",
            "Gui/Art/Skin/HScroll-R@4x.png",
            "Gui/Art/Skin/HScroll-R (glow)@4x.png",
            kBall,
            kBallGlow,
            nullptr,
            nullptr,
        });
    }
    catch (...)
    {
        // The base constructor has already run by now, so the parent must let go of the bar before
        // the exception destroys it.
        RemoveChild(parent, this);
        throw;
    }
}

float HScrollBar::GetThickness() const
{
    return m_sliderMode ? kSliderThickness : kThickness;
}

void HScrollBar::SetSliderMode(bool on)
{
    // Avoids setting the same pictures and requesting another layout when nothing changes.
    if (on == m_sliderMode)
        return;
    m_sliderMode = on;
    if (on)
        SetThumbSkin(kSlider, kSliderGlow);
    else
        SetThumbSkin(kBall, kBallGlow);
    InvalidateMeasure();
}

Element* HScrollBar::Create(ElementXmlContext& context)
{
    // A container that is not a ContainerControl becomes null here, and the constructor rejects
    // it.
    return GC::New<HScrollBar>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void HScrollBar::ReadXml(ElementXmlContext& context)
{
    ScrollBar::ReadXml(context);
    auto* bar = context.Get<HScrollBar>();
    bool slider = false;
    // A false or absent "Slider" changes nothing, as a new bar starts with the ball thumb.
    if (context.ReadBool("Slider", slider) && slider)
        bar->SetSliderMode(true);
}

} // namespace Corvanth
