/*
 * Builds the view of one modifier over its storage object and reads its name pattern.
 */
#include "ItemModifier.h"

#include "data/storage/StorageObject.h"

namespace Corvanth::Model
{

// DataView is a virtual base, so this constructor has to initialize it itself.
ItemModifier::ItemModifier(StorageObject* storageObject) : DataView(storageObject), BonusSource(storageObject)
{
}

std::u16string ItemModifier::GetFormat()
{
    return GetStorageObject()->GetText("Format");
}

} // namespace Corvanth::Model
