#pragma once
// The item moves of the session: turns a gesture into one request by the kinds of the object's
// space and the target space (inventory, equipment slot, container, or the world for any other)
// on channel 11 (inventory, world, equipment) or 39 (container). Made by the session's
// CreateEquipmentModel. Collectable; main thread only.

#include "ItemMover.h"
#include "net/wire/GameChannels.h"

namespace Corvanth
{

class NetworkClient;
class SessionSprites;

class ClientItemMoveModel final : public ItemMover
{
public:
    static constexpr std::uint8_t kItemChannel = kChannelItemCommand;
    static constexpr std::uint8_t kContainerChannel = kChannelItemToContainer;
    static constexpr std::int64_t kQuantityLimit = 8'000'000;

    // A null sprite manager or network client throws the argument-null error.
    ClientItemMoveModel(SessionSprites* sprites, NetworkClient* client);

    void Move(Object* object, SpriteLocation* targetSpace, const TilePosition& targetCell) override;
    void MoveQuantity(Object* object, std::int64_t quantity, SpriteLocation* targetSpace) override;
    bool CanMoveQuantity(Object* object, SpriteLocation* targetSpace) const override;
    void Use(Object* object) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientItemMoveModel); }

protected:
    ~ClientItemMoveModel() override = default;

private:
    SessionSprites* m_sprites;
    NetworkClient* m_client;
};

} // namespace Corvanth
