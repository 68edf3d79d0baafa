#pragma once
// The space of one equipment slot of a creature: one cell, one item. Collectable; main thread
// only.

#include "world/spaces/SlotSpace.h"

namespace Corvanth::Model
{

class EquipmentSlotSpace : public SlotSpace
{
public:
    EquipmentSlotSpace() = default;

    // The creature that made the slot, or null.
    GCObject* GetOwner() const { return m_owner; }
    void SetOwner(GCObject* owner) { m_owner = owner; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.EquipmentSlotSpace"; }
    std::size_t GetSize() const override { return sizeof(EquipmentSlotSpace); }

protected:
    ~EquipmentSlotSpace() override = default;

private:
    GCObject* m_owner = nullptr;
};

// By the run-time type; false for null.
bool IsEquipmentSlotSpace(const SpriteLocation* space);

} // namespace Corvanth::Model
