/*
 * Builds the portrait kind of equipment slot, whose icons take their front or back side from
 * m_back, fixed at construction.
 */
#include "game/view/controls/ItemAreaKinds.h"

#include "core/GC.h"
#include "game/view/controls/InventoryItemPortrait.h"

namespace Corvanth
{

EquipmentPortraitArea::EquipmentPortraitArea(Element* parent, bool back) : EquipmentSlotArea(parent), m_back(back)
{
    SetFlag(PickChildrenOnly, true);
}

SizeF EquipmentPortraitArea::MeasureOverride(const SizeF& available)
{
    // Goes past the item area's own measuring, so the grid has no say in the size.
    return Container::MeasureOverride(available);
}

InventoryItem* EquipmentPortraitArea::CreateItemControl(ItemAreaBase* parent)
{
    return GC::New<InventoryItemPortrait>(parent, m_back);
}

void EquipmentPortraitArea::Trace()
{
    EquipmentSlotArea::Trace();
    GC::AddRoot(m_overlay);
}

} // namespace Corvanth
