#pragma once
// Items made from numbers: modifiers by their old number, and the item sprite of an item's data.
// Main thread.

#include <cstdint>

namespace Corvanth
{
class Object;
class ObjectStorage;
class SpriteManager;
} // namespace Corvanth

namespace Corvanth::Model
{

class ItemData;

// Adds an instance of Data/Objects/Modifiers/<n - 1>.xml to the item's modifiers; nothing for
// n <= 0. A missing document writes "Modifier not found! Item: <singular name>" to stderr and
// adds nothing. Null storage or item throws NullPointerException.
void AddModifierByNumber(ObjectStorage* storage, ItemData* item, std::int32_t number);

// A new item sprite bound to the manager, showing the data; null without data. A null manager
// throws NullPointerException.
Object* CreateObjectSprite(SpriteManager* manager, ItemData* itemData);

} // namespace Corvanth::Model
