#pragma once
// An item lying on a map or held in a space: it shows the picture its item data names (locked
// down or on the map, for the sex of the player's current creature). Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "StaticSprite.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ItemData;

class Object : public StaticSprite
{
public:
    Object() = default;

    // Raised first by every UpdateFromItemData.
    Event<Object>& ItemChanged() { return m_itemChanged; }
    virtual void OnItemChanged(EventArgs& args);

    void SetItemData(ItemData* itemData);
    ItemData* GetItemData() const { return m_itemData; }
    void SetLockedDown(std::int32_t lockedDown);
    std::int32_t GetLockedDown() const { return m_lockedDown; }

    // Raises ItemChanged and plays the item's picture (the empty art without item data). A bound
    // object whose manager has no observable list throws the argument-null error.
    void UpdateFromItemData();
    // The template's "Sound (drop)", else its "Sound (release)"; nothing when locked down.
    void PlayDropSound();

    void Trace() override;
    std::string_view GetTypeName() const override { return "Object"; }
    std::size_t GetSize() const override { return sizeof(Object); }

protected:
    ~Object() override = default;

private:
    Event<Object> m_itemChanged;
    std::int32_t m_lockedDown = 0;
    ItemData* m_itemData = nullptr;
};

} // namespace Corvanth
