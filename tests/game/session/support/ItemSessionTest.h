#pragma once
// A session on the recording loopback host whose own player wears equipment slots and holds the
// object template 5 ("Sword"), with helpers that put swords into inventory cells, equipment
// slots, an open container or onto the ground. Test code.

#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/Object.h"

#include <map>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class ItemSessionTest : public ClientSessionTest
{
protected:
    // The slots of channel 71, in record order.
    static constexpr const char* kSlots[] = {"Weapon", "Armor",  "Shield", "Helmet", "Gloves", "Boots",
                                             "Cape",   "Greaves", "Amulet", "Ring 1", "Ring 2", "Quiver",
                                             "Hair",   "Beard",   "Sideburns", "Moustache"};

    void SetUp() override
    {
        std::string slots = "<Integers><Integer Key=\"string-array:Equipment Slots.Length\" Value=\"16\"/>"
                            "</Integers><Strings>";
        for (int index = 0; index < 16; ++index)
            slots += "<String Key=\"Equipment Slots[" + std::to_string(index) + "]\" Value=\"" +
                     kSlots[index] + "\"/>";
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>";
        folder.WriteFile(GameSessionResources::kDefaultPlayerTemplate, head + slots + "</Strings></Object>\n");
        folder.WriteFile("Data/Objects/5.xml",
                         head + "<Strings><String Key=\"Name (singular)\" Value=\"Sword\"/></Strings></Object>\n");
        ClientSessionTest::SetUp();
        player = session->GetPlayer();
    }

    // Swords in the inventory cells given as (x, y); every other cell empty.
    void FillInventory(const std::vector<TilePosition>& cells)
    {
        std::map<int, TilePosition> ordered;
        for (const TilePosition& cell : cells)
            ordered[cell.x + 5 * cell.y + 1] = cell;
        ScriptBytes records;
        for (const auto& [code, cell] : ordered)
            records = records + InventoryRecord(static_cast<std::uint8_t>(code), {.objectNumber = 5, .quantity = 1});
        Deliver(kChannelInventory, records);
    }
    Object* InventoryObject(std::int32_t x, std::int32_t y) const
    {
        return dynamic_cast<Object*>(GridSpace::FindSpriteAt(player->GetInventory(), "Object", TilePosition{x, y, 0}));
    }
    // A sword in the own player's slot of that name.
    Object* Wear(const char* slot)
    {
        std::vector<ItemFields> items;
        for (const char* name : kSlots)
            items.push_back(std::string(name) == slot ? ItemFields{.objectNumber = 5, .quantity = 1} : ItemFields{});
        Deliver(kChannelEquipmentScrambled, Scrambled(EquipmentBytes(0, items)));
        return player->GetEquippedObject(slot);
    }
    // A sword at the cell of a new open container.
    Object* InContainer(std::int32_t x, std::int32_t y)
    {
        auto* container = GC::New<Model::ContainerSpace>();
        container->Initialize(session->GetSprites());
        Object* object = LooseObject();
        object->MoveTo(TilePosition{x, y, 0}, container, MoveMode::Place, false);
        return object;
    }
    // A sword in no item space (the world), with the sprite id given.
    Object* LooseObject(std::int32_t id = -1)
    {
        ScriptBytes record = ItemRecordBytes({.objectNumber = 5, .quantity = 1});
        ipacket packet(kChannelInventory, record.data(), static_cast<std::uint32_t>(record.size()));
        Model::ItemData* item = session->ReadItemRecord(packet);
        Object* object = Model::CreateObjectSprite(session->GetSprites(), item);
        object->SetId(id);
        return object;
    }

    Model::Player* player = nullptr;

};

} // namespace Corvanth::Testing
