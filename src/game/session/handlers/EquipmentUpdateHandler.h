#pragma once
// Keeps the own player's equipment slots (channel 71) and inventory grid (channel 150) in step
// with the server. Collectable; created and subscribed by the game session; main thread only.

#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class ClientGameSession;
class ipacket;

namespace Model
{
class ItemData;
class Player;
} // namespace Model

class EquipmentUpdateHandler final : public UpdateHandler
{
public:
    static constexpr std::uint8_t kEquipmentChannel = kChannelEquipmentScrambled;
    static constexpr std::uint8_t kInventoryChannel = kChannelInventory;
    static constexpr std::int32_t kInventoryColumns = 5;
    static constexpr std::int32_t kInventoryCells = 40;

    explicit EquipmentUpdateHandler(ClientGameSession* session);

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    std::size_t GetSize() const override { return sizeof(EquipmentUpdateHandler); }

protected:
    ~EquipmentUpdateHandler() override = default;

private:
    void OnEquipment(ipacket& packet);
    void OnInventory(ipacket& packet);
    void SetSlot(Model::Player* player, const std::string& slotName, Model::ItemData* item);
    void SetHelmet(Model::Player* player, Model::ItemData* item);
    // Cells first up to last (indices), giving the last one the item when there is one and
    // emptying every other.
    void WalkCells(Model::Player* player, std::int32_t first, std::int32_t last, Model::ItemData* item);

    ClientGameSession* m_session;
};

} // namespace Corvanth
