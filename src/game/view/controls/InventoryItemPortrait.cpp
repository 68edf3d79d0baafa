/*
 * Replaces the cell-based size and highlight of the inventory icon with those of the portrait
 * picture itself. The same measured picture also sets where the tool tip is anchored.
 */
#include "game/view/controls/InventoryItemPortrait.h"

#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "gui/controls/ToolTip.h"
#include "platform/image/Image.h"

#include <algorithm>

namespace Corvanth
{

InventoryItemPortrait::InventoryItemPortrait(ContainerControl* parent, bool back)
    : InventoryItem(parent), m_back(back)
{
    SetFlag(Unclipped | PixelPerfect, true);
}

Image* InventoryItemPortrait::GetShownImage()
{
    Image* picture = GetCurrentImage();
    return picture ? picture : GetImage();
}

SizeF InventoryItemPortrait::MeasureOverride(const SizeF&)
{
    Image* picture = GetShownImage();
    if (!picture)
        return {0.0f, 0.0f};
    return {static_cast<float>(picture->GetWidth()), static_cast<float>(picture->GetHeight())};
}

// The values run left, right, top, bottom, so a 40 by 60 picture gives 0, 40, 0, 60.
RectI InventoryItemPortrait::GetItemRect(Image* image)
{
    if (!image)
        return RectI{};
    return RectI{0, image->GetWidth(), 0, image->GetHeight()};
}

void InventoryItemPortrait::ShowToolTip(ToolTipPopup* toolTip)
{
    Image* picture = GetCurrentImage();
    if (!picture)
    {
        InventoryItem::ShowToolTip(toolTip);
        return;
    }
    // Anchoring needs a popup that is already attached and has a parent element; anything else
    // throws instead of being skipped.
    auto* popup = toolTip ? dynamic_cast<ToolTip*>(toolTip->GetPopupElement()) : nullptr;
    if (!popup || !popup->GetParentElement() || !popup->IsAttached())
        ThrowNullPointerException("##toolTip");
    ToolTip::SetAnchor(popup, this, 0.0f, 0.0f, 0.0f, static_cast<float>(std::max(0, picture->GetWidth())));
}

// Left empty so that the base's cell highlight is not filled behind the portrait.
void InventoryItemPortrait::BeforePaint(Painter*) {}

void InventoryItemPortrait::AfterPaint(Painter* painter)
{
    // Painting the item a second time over itself gives the hover effect, which is held back
    // during a drag.
    if (IsHovered() && !GetManager()->IsDragging())
        PaintItem(painter);
}

} // namespace Corvanth
