/*
 * Turns two server packets into what the own player wears and carries. HandlePacket works on its
 * own copy of the packet and unscrambles the equipment one before reading it. Equipment arrives as
 * sixteen item records in fixed order, which SetSlot and SetHelmet put on the player. Inventory
 * arrives as a sparse list of numbered cells in rising order, and WalkCells fills the gaps between
 * them with empty cells. The session reads the item records and supplies the player and the
 * sprites.
 */
#include "game/session/handlers/EquipmentUpdateHandler.h"

#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Player.h"
#include "game/model/items/ItemData.h"
#include "game/session/models/ItemCells.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/session/world/SpriteBudget.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "world/sprites/Object.h"

#include <array>
#include <cstdio>

namespace Corvanth
{

namespace
{

// The slots of channel 71, in the order of their records.
constexpr std::array<const char*, 16> kSlotOrder = {
    "Weapon", "Armor",  "Shield", "Helmet", "Gloves", "Boots", "Cape",      "Greaves",
    "Amulet", "Ring 1", "Ring 2", "Quiver", "Hair",   "Beard", "Sideburns", "Moustache"};

// Added to the body byte to give the stored "Body" number: byte 3 becomes 100004.
constexpr std::int32_t kBodyBase = 100001;

} // namespace

EquipmentUpdateHandler::EquipmentUpdateHandler(ClientGameSession* session) : UpdateHandler(session), m_session(session)
{
}

bool EquipmentUpdateHandler::HandlePacket(NetworkPacketEventArgs& args)
{
    const std::uint8_t channel = args.GetPacket()->GetChannel();
    if (channel != kEquipmentChannel && channel != kInventoryChannel)
        return false;
    ipacket packet;
    CopyPacket(*args.GetPacket(), packet);
    if (channel == kEquipmentChannel)
    {
        packet.Unscramble();
        OnEquipment(packet);
    }
    else
        OnInventory(packet);
    return true;
}

void EquipmentUpdateHandler::OnEquipment(ipacket& packet)
{
    // The body byte is kept until the sixteen slots are done; the byte after it is read only to
    // reach the first item record.
    const std::uint8_t body = packet.ReadByte();
    packet.ReadByte();
    Model::Player* player = m_session->GetPlayer();
    for (const char* slotName : kSlotOrder)
    {
        Model::ItemData* item = m_session->ReadItemRecord(packet);
        if (std::string_view(slotName) == "Helmet")
            SetHelmet(player, item);
        else
            SetSlot(player, slotName, item);
    }
    StorageObject* storage = player->GetStorageObject();
    storage->SetInteger("Body", kBodyBase + body);
    // The lowest bit of the body byte selects the sex, so odd and even bodies differ: body 3
    // passes true, body 4 false.
    storage->SetString("Sex", Model::SexName((body & 1) != 0));
}

void EquipmentUpdateHandler::SetSlot(Model::Player* player, const std::string& slotName, Model::ItemData* item)
{
    Model::EquipmentSlotSpace* slot = player->FindEquipmentSlot(slotName);
    // The template decides the slots; one that it lacks has nowhere to show its item.
    if (slot == nullptr)
    {
        std::fprintf(stderr, "game session: the own player has no slot \"%s\"; its item is dropped.\n",
                     slotName.c_str());
        return;
    }
    // A slot that already shows an object keeps its sprite and only gets the new item data. A new
    // sprite is made when the slot shows no object or when there is no item.
    if (item != nullptr)
        if (auto* shown = dynamic_cast<Object*>(slot->GetSingleObject()))
        {
            shown->SetItemData(item);
            shown->UpdateFromItemData();
            return;
        }
    Object* sprite = Model::CreateObjectSprite(m_session->GetSprites(), item);
    if (sprite != nullptr)
        sprite->UpdateFromItemData();
    slot->SetSingleObject(sprite);
}

void EquipmentUpdateHandler::SetHelmet(Model::Player* player, Model::ItemData* item)
{
    // A hairstyle can arrive in the helmet's record. It then goes to the Hair slot and the Helmet
    // slot is emptied; a real helmet, or none, does the reverse, so this call never leaves an item
    // in both.
    if (item != nullptr && item->GetType() == "Hairstyle")
    {
        SetSlot(player, "Hair", item);
        SetSlot(player, "Helmet", nullptr);
        return;
    }
    SetSlot(player, "Hair", nullptr);
    SetSlot(player, "Helmet", item);
}

void EquipmentUpdateHandler::OnInventory(ipacket& packet)
{
    Model::Player* player = m_session->GetPlayer();
    std::int32_t previous = 0;
    bool reportedRange = false;
    SpriteBudget budget(packet, SpriteBudget::kItems);
    while (packet.HasMore() && budget.Take())
    {
        const std::int32_t cell = packet.ReadByte();
        // The record is read before the cell number is judged, because a skipped cell must still
        // consume its item or the next cell number would be read from the wrong place.
        Model::ItemData* item = m_session->ReadItemRecord(packet);
        // The grid has 40 cells; a higher number would walk past it.
        if (cell > kInventoryCells)
        {
            if (!reportedRange)
                std::fprintf(stderr, "game session: inventory cell %d is past the grid; dropped.\n", cell);
            reportedRange = true;
            continue;
        }
        // Cell numbers start at 1 and must rise. Zero, a repeat or a lower number is skipped,
        // since the walk has already passed that cell.
        if (cell <= previous)
            continue;
        // With cells 3 and 5 sent, the first walk empties indices 0 and 1 and fills 2, and the
        // second empties 3 and fills 4.
        WalkCells(player, previous, cell - 1, item);
        previous = cell;
    }
    // Cells after the last accepted one are emptied. The end passed here is one past the grid,
    // which the bound in WalkCells cuts off.
    if (previous < kInventoryCells)
        WalkCells(player, previous, kInventoryCells, nullptr);
}

void EquipmentUpdateHandler::WalkCells(Model::Player* player, std::int32_t first, std::int32_t last,
                                       Model::ItemData* item)
{
    Model::InventorySpace* inventory = player->GetInventory();
    SessionSprites* sprites = m_session->GetSprites();
    for (std::int32_t index = first; index <= last && index < kInventoryCells; ++index)
    {
        // Cells run row by row, five to a row: index 12 is column 2, row 2.
        const TilePosition tile{index % kInventoryColumns, index / kInventoryColumns, 0};
        ItemCells::SetCellItem(*sprites, inventory, tile, index == last ? item : nullptr);
    }
}

} // namespace Corvanth
