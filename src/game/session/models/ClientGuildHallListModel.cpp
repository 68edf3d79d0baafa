/*
 * Reads the halls on offer from a reply and sends the purchase of one. The constructor fills a map
 * keyed by hall, and GetName, GetAmount and Take find their hall by its position in key order.
 * Take sends a request and leaves the list as it is.
 */
#include "ClientGuildHallListModel.h"

#include "GuildRequests.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <iterator>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kHalls = 9;
constexpr std::uint8_t kBuy = 1;

} // namespace

ClientGuildHallListModel::ClientGuildHallListModel(NetworkClient* client, std::uint16_t guild, ipacket& reply)
    : m_client(client), m_guild(guild)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    const std::uint8_t count = reply.ReadByte();
    // The reply states its own record count, so reading stops there and not at the end of the
    // packet. A count of 0 gives an empty list.
    for (std::uint8_t i = 0; i < count; ++i)
    {
        const std::uint8_t key = reply.ReadByte();
        Hall hall;
        hall.name = GuildRequests::ReadName(reply);
        // The codec clamps the medium at 8,000,000 and reports a larger one.
        hall.price = static_cast<std::int64_t>(reply.ReadMedium()) * 100;
        m_halls[key] = std::move(hall);
    }
}

std::map<std::uint8_t, ClientGuildHallListModel::Hall>::const_iterator ClientGuildHallListModel::At(int index) const
{
    return OrderedEntryAt(m_halls, index);
}

std::u16string ClientGuildHallListModel::GetName(int index) const
{
    return At(index)->second.name;
}

std::int64_t ClientGuildHallListModel::GetAmount(int index) const
{
    // The factor of 100 was applied while reading, so a price of 250 in the packet is returned as
    // 25000.
    return At(index)->second.price;
}

void ClientGuildHallListModel::Take(int index)
{
    // For the hall with key 7 this sends 9, guild, 1, 7.
    GuildRequests::SendForGuild(m_client, kHalls, m_guild, {kBuy, At(index)->first});
}

void ClientGuildHallListModel::Close()
{
    m_closed = true;
    EventArgs args;
    RaiseClosed(args);
}

void ClientGuildHallListModel::Trace()
{
    GuildOfferListModel::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
