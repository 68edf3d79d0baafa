/*
 * Wraps the sample world and keeps an inventory for each connection slot on top of it. Enter fills
 * the slot's cells and Leave empties them. Receive passes a packet to the sample world first,
 * sends the inventory once, and then handles item requests, which change the cells and send the
 * whole inventory again. Requests that cannot be carried out get no reply from here.
 */
#include "gameserver/CharacterKitWorld.h"
#include "net/wire/GameChannels.h"

namespace Corvanth::Testing
{
namespace
{

constexpr int kItemChannel = kChannelItemCommand;
constexpr int kEquipmentChannel = kChannelEquipmentScrambled;
constexpr int kInventoryChannel = kChannelInventory;
constexpr std::uint8_t kWearOrUse = 67;
constexpr std::uint8_t kRearrange = 89;
constexpr std::uint8_t kLastCell = 40;

const ItemFields kSword{.objectNumber = SampleWorld::kSwordObject};
const ItemFields kBreastplate{.objectNumber = SampleWorld::kArmorObject};

} // namespace

CharacterKitWorld::CharacterKitWorld(TestGameServer& server, const std::string& dataFolder)
    : m_server(server), m_sample(server, dataFolder)
{
}

void CharacterKitWorld::Enter(int slot, const std::string& character)
{
    Carrier& carrier = m_carriers.at(static_cast<std::size_t>(slot));
    // A fresh Carrier drops what the slot's last character held and clears kitSent, so the new
    // character is sent the pack again.
    carrier = Carrier{};
    carrier.cells[kArrowsCell] = ItemFields{.objectNumber = kArrowsObject, .quantity = kArrowCount};
    carrier.cells[kSwordCell] = kSword;
    carrier.cells[kShieldCell] = ItemFields{.objectNumber = kShieldObject};
    m_sample.Enter(slot, character);
}

void CharacterKitWorld::Leave(int slot)
{
    m_carriers.at(static_cast<std::size_t>(slot)) = Carrier{};
    m_sample.Leave(slot);
}

void CharacterKitWorld::Tick(std::uint32_t now)
{
    m_sample.Tick(now);
}

void CharacterKitWorld::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    m_sample.Receive(slot, channel, payload);
    Carrier& carrier = m_carriers.at(static_cast<std::size_t>(slot));
    // The sample world sends the world on the session's first packet; the pack follows it.
    if (!carrier.kitSent)
    {
        carrier.kitSent = true;
        SendInventory(slot);
    }
    if (channel == kItemChannel)
        AnswerItemRequest(slot, payload);
}

void CharacterKitWorld::SendInventory(int slot)
{
    ScriptBytes records;
    for (const auto& [cell, item] : m_carriers[static_cast<std::size_t>(slot)].cells)
        records = records + InventoryRecord(cell, item);
    m_server.SendTo(slot, kInventoryChannel, records);
}

void CharacterKitWorld::AnswerItemRequest(int slot, const std::vector<std::uint8_t>& payload)
{
    auto& cells = m_carriers[static_cast<std::size_t>(slot)].cells;
    if (payload.size() == 3 && payload[0] == kRearrange)
    {
        const std::uint8_t from = payload[1];
        const std::uint8_t to = payload[2];
        const auto found = cells.find(from);
        // An empty source, a target outside 1 to 40 and an occupied target are refused. From the
        // starting kit, 2 to 7 works, 2 to 3 fails on the shield, and 2 to 2 fails as occupied by
        // the item itself.
        if (found == cells.end() || to == 0 || to > kLastCell || cells.contains(to))
            return;
        // Adding a map entry leaves found valid, so the item can be copied before its old cell is
        // erased.
        cells[to] = found->second;
        cells.erase(from);
        SendInventory(slot);
    }
    else if (payload.size() == 2 && payload[0] == kWearOrUse)
    {
        const auto found = cells.find(payload[1]);
        if (found == cells.end() || found->second.objectNumber != SampleWorld::kSwordObject)
            return;
        cells.erase(found);
        m_swordWorn = true;
        // The position in the list picks the slot: the sword comes first as weapon, the
        // breastplate second as armor.
        m_server.SendTo(slot, kEquipmentChannel, Scrambled(EquipmentBytes(0, {kSword, kBreastplate})));
        SendInventory(slot);
    }
}

} // namespace Corvanth::Testing
