/*
 * Turns item drags and uses into requests to the server. Move classifies the source and target
 * spaces and picks the request for that pair; MoveQuantity does the same for part of a stack, with
 * CanMoveQuantity as its test beforehand. Nothing is moved locally: these methods just send a
 * packet, or return without sending when the combination has no request.
 */
#include "ClientItemMoveModel.h"

#include "ItemCells.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/ContainerSpace.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/world/SessionSprites.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/Object.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

enum class SpaceKind
{
    World,
    Inventory,
    EquipmentSlot,
    Container
};

// World is the fallback for a space that is none of the three item spaces, so a new kind of space
// needs its own test here or its items would be treated as lying in the world.
SpaceKind GetKind(const SpriteLocation* space)
{
    if (Model::IsInventorySpace(space))
        return SpaceKind::Inventory;
    if (Model::IsEquipmentSlotSpace(space))
        return SpaceKind::EquipmentSlot;
    if (Model::IsContainerSpace(space))
        return SpaceKind::Container;
    return SpaceKind::World;
}

constexpr std::uint8_t kDrop = 66;
constexpr std::uint8_t kWearOrUse = 67;
constexpr std::uint8_t kTakeOff = 68;
constexpr std::uint8_t kDropQuantity = 69;
constexpr std::uint8_t kRearrange = 89;
constexpr std::uint8_t kPickUp = 122;
// Has the same value as kTakeOff; the channel tells the two apart, which is why the container
// branches must switch it.
constexpr std::uint8_t kPutIn = 68;
constexpr std::uint8_t kTakeOut = 87;

} // namespace

ClientItemMoveModel::ClientItemMoveModel(SessionSprites* sprites, NetworkClient* client)
    : m_sprites(sprites), m_client(client)
{
    if (sprites == nullptr)
        ThrowNullPointerException("sprites");
    if (client == nullptr)
        ThrowNullPointerException("client");
}

void ClientItemMoveModel::Move(Object* object, SpriteLocation* targetSpace, const TilePosition& targetCell)
{
    if (object == nullptr)
        return;
    const SpaceKind source = GetKind(object->GetSpace());
    const SpaceKind target = GetKind(targetSpace);
    // Worked out up front for the four branches that start in the inventory; the others identify
    // the item in another way.
    const std::uint8_t cell = ItemCells::InventoryCodeOf(object);
    opacket packet(kItemChannel);
    if (source == SpaceKind::World && target == SpaceKind::Inventory)
    {
        // An id of -1 cannot be sent, since the cast to a short would turn it into 65535.
        if (object->GetId() == -1)
            return;
        packet.WriteByte(kPickUp);
        packet.WriteShort(static_cast<std::uint16_t>(object->GetId()));
    }
    else if (source == SpaceKind::Inventory && target == SpaceKind::World)
    {
        packet.WriteByte(kDrop);
        packet.WriteByte(cell);
    }
    else if (source == SpaceKind::EquipmentSlot && target == SpaceKind::Inventory)
    {
        const std::uint8_t slot = ItemCells::EquipmentCodeOf(*m_sprites, object);
        // An item that is not found among the worn ones has no slot to name, so nothing is sent.
        if (slot == ItemCells::kNotWorn)
            return;
        packet.WriteByte(kTakeOff);
        packet.WriteByte(slot);
    }
    else if (source == SpaceKind::Inventory && target == SpaceKind::EquipmentSlot)
    {
        packet.WriteByte(kWearOrUse);
        packet.WriteByte(cell);
    }
    else if (source == SpaceKind::Inventory && target == SpaceKind::Inventory)
    {
        packet.WriteByte(kRearrange);
        packet.WriteByte(cell);
        // Rearranging is the one move that uses the target cell; the other requests name just the
        // item.
        packet.WriteByte(ItemCells::InventoryCode(targetCell));
    }
    else if (source == SpaceKind::Inventory && target == SpaceKind::Container)
    {
        // The packet was opened on the item channel, so it is redirected before it is sent.
        packet.SetChannel(kContainerChannel);
        packet.WriteByte(kPutIn);
        packet.WriteByte(cell);
    }
    else if (source == SpaceKind::Container && target == SpaceKind::Inventory)
    {
        packet.SetChannel(kContainerChannel);
        packet.WriteByte(kTakeOut);
        // The item is named by its cell in the container space, not by an inventory code.
        packet.WriteByte(ItemCells::ContainerCode(object->GetCurrentTile()));
    }
    else
        return;
    NetworkClient::Send(m_client, packet);
}

void ClientItemMoveModel::MoveQuantity(Object* object, std::int64_t quantity, SpriteLocation* targetSpace)
{
    // Splitting starts from the inventory alone; a part of a stack cannot be picked up or taken
    // out of a container this way.
    if (object == nullptr || GetKind(object->GetSpace()) != SpaceKind::Inventory)
        return;
    const SpaceKind target = GetKind(targetSpace);
    opacket packet;
    if (target == SpaceKind::World)
    {
        packet.SetChannel(kItemChannel);
        packet.WriteByte(kDropQuantity);
    }
    else if (target == SpaceKind::Container)
    {
        packet.SetChannel(kContainerChannel);
        packet.WriteByte(kPutIn);
    }
    else
        return;
    packet.WriteByte(ItemCells::InventoryCodeOf(object));
    // Clamped before the cast: -5 becomes 0 instead of wrapping to a huge unsigned number, and an
    // amount above kQuantityLimit is sent as the limit.
    packet.WriteMedium(static_cast<std::uint32_t>(std::clamp<std::int64_t>(quantity, 0, kQuantityLimit)));
    NetworkClient::Send(m_client, packet);
}

bool ClientItemMoveModel::CanMoveQuantity(Object* object, SpriteLocation* targetSpace) const
{
    if (object == nullptr || GetKind(object->GetSpace()) != SpaceKind::Inventory)
        return false;
    const SpaceKind target = GetKind(targetSpace);
    // Mirrors the conditions in MoveQuantity. The two must change together, or a move would be
    // offered and then silently dropped.
    return target == SpaceKind::World || target == SpaceKind::Container;
}

void ClientItemMoveModel::Use(Object* object)
{
    if (!ItemCells::IsInInventory(object))
        return;
    opacket packet(kItemChannel);
    // The same request as dragging the item from the inventory to an equipment slot, so the packet
    // does not say whether wearing or using is meant.
    packet.WriteByte(kWearOrUse);
    packet.WriteByte(ItemCells::InventoryCodeOf(object));
    NetworkClient::Send(m_client, packet);
}

void ClientItemMoveModel::Trace()
{
    // Both pointers are marked here so that the collector keeps the objects for as long as this
    // model is reachable.
    GC::AddRoot(m_sprites);
    GC::AddRoot(m_client);
}

} // namespace Corvanth
