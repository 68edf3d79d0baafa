#pragma once
// The guild halls for sale (channel 69, sub-code 9), ordered by hall key, with their prices in
// hundredths; Take buys one. Handed to the guild model's OfferListOpened. Collectable; main
// thread only.

#include "net/models/GuildOfferListModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace Corvanth
{

class NetworkClient;
class ipacket;

class ClientGuildHallListModel final : public GuildOfferListModel
{
public:
    // Reads the reply after its sub-code; a null client throws the argument-null error.
    ClientGuildHallListModel(NetworkClient* client, std::uint16_t guild, ipacket& reply);

    int GetCount() const override { return static_cast<int>(m_halls.size()); }
    std::u16string GetName(int index) const override;
    // The price in hundredths.
    std::int64_t GetAmount(int index) const override;
    // Buys the hall.
    void Take(int index) override;
    bool IsClosed() const override { return m_closed; }
    void Close() override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientGuildHallListModel); }

protected:
    ~ClientGuildHallListModel() override = default;

private:
    struct Hall
    {
        std::u16string name;
        std::int64_t price = 0;
    };
    std::map<std::uint8_t, Hall>::const_iterator At(int index) const;

    NetworkClient* m_client;
    std::uint16_t m_guild;
    std::map<std::uint8_t, Hall> m_halls;
    bool m_closed = false;
};

} // namespace Corvanth
