/*
 * Builds the guild models' requests and reads names out of packets for them. Both senders start
 * with the sub-code; SendForGuild puts the guild number before the remaining bytes, so the choice
 * between them decides the layout.
 */
#include "GuildRequests.h"

#include "core/Text.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

namespace Corvanth
{

void GuildRequests::Send(NetworkClient* client, std::uint8_t subCode, std::initializer_list<std::uint8_t> bytes)
{
    opacket packet(kChannel);
    packet.WriteByte(subCode);
    for (const std::uint8_t byte : bytes)
        packet.WriteByte(byte);
    NetworkClient::Send(client, packet);
}

void GuildRequests::SendForGuild(NetworkClient* client, std::uint8_t subCode, std::uint16_t guild,
                                 std::initializer_list<std::uint8_t> bytes)
{
    opacket packet(kChannel);
    packet.WriteByte(subCode);
    packet.WriteShort(guild);
    for (const std::uint8_t byte : bytes)
        packet.WriteByte(byte);
    NetworkClient::Send(client, packet);
}

std::u16string GuildRequests::ReadName(ipacket& packet)
{
    // The length is a single byte, so a name has at most 255 characters, and the packet is left
    // just past it.
    return FromLatin1(packet.ReadStringView(packet.ReadByte()));
}

} // namespace Corvanth
