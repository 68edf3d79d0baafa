/*
 * Keeps a slot's owner reachable for the garbage collector and recognises slot spaces by run-time
 * type.
 */
#include "EquipmentSlotSpace.h"

#include "core/GC.h"

namespace Corvanth::Model
{

void EquipmentSlotSpace::Trace()
{
    SlotSpace::Trace();
    GC::AddRoot(m_owner);
}

bool IsEquipmentSlotSpace(const SpriteLocation* space)
{
    return dynamic_cast<const EquipmentSlotSpace*>(space) != nullptr;
}

} // namespace Corvanth::Model
