/*
 * Gives the scroll bar its vertical art and supplies the functions that create and read it from a
 * layout.
 */
#include "gui/controls/VScrollBar.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

VScrollBar::VScrollBar(ContainerControl* parent) : ScrollBar(parent)
{
    try
    {
        // Skin is filled by position, so the order of these paths matters.
        ApplySkin(Skin{
            "Gui/Art/Skin/VScroll-U-Back@4x.png",
            "Gui/Art/Skin/VScroll-M-Back@4x.png",
            "Gui/Art/Skin/VScroll-D-Back@4x.png",
            "Gui/Art/Skin/VScroll-U@4x.png",
            "Gui/Art/Skin/VScroll-U (glow)@4x.png",
            "Gui/Art/Skin/VScroll-D@4x.png",
            "Gui/Art/Skin/VScroll-D (glow)@4x.png",
            "Gui/Art/Skin/Scroll Ball@4x.png",
            "Gui/Art/Skin/Scroll Ball (glow)@4x.png",
            "Gui/Art/Skin/VScroll-D (to the end)@4x.png",
            "Gui/Art/Skin/VScroll-D (to the end glow)@4x.png",
        });
    }
    catch (...)
    {
        // The base constructor has already added the bar to parent, which would otherwise keep a
        // child whose construction failed.
        RemoveChild(parent, this);
        throw;
    }
}

Element* VScrollBar::Create(ElementXmlContext& context)
{
    return GC::New<VScrollBar>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void VScrollBar::ReadXml(ElementXmlContext& context)
{
    ScrollBar::ReadXml(context);
}

} // namespace Corvanth
