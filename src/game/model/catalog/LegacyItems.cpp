/*
 * Bridges old item numbers and the storage-based item model: one function attaches a modifier
 * document to item data, the other wraps item data in a sprite.
 */
#include "LegacyItems.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/items/ItemData.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth::Model
{

void AddModifierByNumber(ObjectStorage* storage, ItemData* item, std::int32_t number)
{
    if (storage == nullptr || item == nullptr)
        ThrowNullPointerException("##variable");
    if (number <= 0)
        return;
    // Numbers count from 1 and file names from 0, so number 1 reads "0.xml".
    const std::string path = ModifierDataPath(number - 1);
    // Checked before Get, so a missing document costs the item one modifier and a console line.
    if (!storage->Exists(path))
    {
        Console::WriteLine(u"Modifier not found! Item: " + item->GetName(false));
        return;
    }
    item->AddModifier(storage->Get(path));
}

Object* CreateObjectSprite(SpriteManager* manager, ItemData* itemData)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    if (itemData == nullptr)
        return nullptr;
    auto* sprite = GC::New<Object>();
    sprite->Initialize(manager);
    sprite->SetItemData(itemData);
    return sprite;
}

} // namespace Corvanth::Model
