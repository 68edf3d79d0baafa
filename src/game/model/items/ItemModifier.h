#pragma once
// One element of an item's "Modifiers" array: its own bonus tree, and the name pattern "Format"
// whose "{Object Name}" the item's name fills. Collectable; main thread, like the storage.

#include "game/model/items/BonusSource.h"

#include <string>

namespace Corvanth::Model
{

class ItemModifier : public BonusSource
{
public:
    // Throws NullPointerException for a null object.
    explicit ItemModifier(StorageObject* storageObject);

    std::u16string GetFormat();

    std::string_view GetTypeName() const override { return "Corvanth.ItemModifier"; }
    std::size_t GetSize() const override { return sizeof(ItemModifier); }

protected:
    ~ItemModifier() override = default;
};

} // namespace Corvanth::Model
