#pragma once
// The online players of one channel-56 packet, sorted by name in UTF-16 code-unit order
// (stable: equal names keep their packet order). Collectable; main thread only.

#include "OnlinePlayerListModel.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class ipacket;

class ClientOnlinePlayerListModel final : public OnlinePlayerListModel
{
public:
    // Reads records (flags byte, subpacket holding the Latin-1 name) to the end of the packet.
    explicit ClientOnlinePlayerListModel(ipacket& packet);

    int GetCount() const override { return static_cast<int>(m_players.size()); }
    std::u16string GetName(int index) const override;
    bool GetFlag2(int index) const override { return HasBit(index, 2); }
    bool IsCitizen(int index) const override { return HasBit(index, 0); }
    bool GetFlag1(int index) const override { return HasBit(index, 1); }
    bool IsGameMaster(int index) const override { return HasBit(index, 3); }
    bool HasMCrown(int index) const override { return HasBit(index, 4); }
    bool IsBlocked(int index) const override { return HasBit(index, 5); }

    std::size_t GetSize() const override { return sizeof(ClientOnlinePlayerListModel); }

protected:
    ~ClientOnlinePlayerListModel() override = default;

private:
    struct Entry
    {
        std::u16string name;
        std::uint8_t flags = 0;
    };
    const Entry& At(int index) const;
    bool HasBit(int index, int bit) const { return (At(index).flags >> bit & 1) != 0; }

    std::vector<Entry> m_players;
};

} // namespace Corvanth
