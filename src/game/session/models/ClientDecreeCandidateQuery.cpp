/*
 * Asks the server which guilds a guild can make a decree against and sends the caller's choice.
 * Start sends the request and begins listening; HandlePacket fills a map from the reply, stops
 * listening and reports completion. The indices taken by GetName and Choose are positions in that
 * map, which is empty until the reply has been read.
 */
#include "ClientDecreeCandidateQuery.h"

#include "GuildRequests.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"

#include <iterator>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kDecree = 6;
constexpr std::uint8_t kWar = 1;
constexpr std::uint8_t kAlliance = 2;

} // namespace

ClientDecreeCandidateQuery* ClientDecreeCandidateQuery::Start(GameSession* session, NetworkClient* client,
                                                              std::uint16_t guild)
{
    auto* query = GC::New<ClientDecreeCandidateQuery>(session, client, guild);
    // Follows construction, so a null client has already thrown before a request goes out.
    GuildRequests::SendForGuild(client, kDecree, guild, {2});
    query->StartListening();
    return query;
}

ClientDecreeCandidateQuery::ClientDecreeCandidateQuery(GameSession* session, NetworkClient* client,
                                                       std::uint16_t guild)
    : UpdateHandler(session), m_client(client), m_guild(guild)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
}

std::map<std::uint16_t, std::u16string>::const_iterator ClientDecreeCandidateQuery::At(int index) const
{
    return OrderedEntryAt(m_candidates, index);
}

std::u16string ClientDecreeCandidateQuery::GetName(int index) const
{
    return At(index)->second;
}

void ClientDecreeCandidateQuery::Choose(int index, int kind)
{
    const std::uint16_t other = At(index)->first;
    opacket packet(GuildRequests::kChannel);
    packet.WriteByte(kDecree);
    packet.WriteShort(m_guild);
    packet.WriteByte(0);
    // Kind 1 goes out as war and other kinds as an alliance. For guild 3, kind 1 and a candidate
    // numbered 12, the packet holds 6, 3, 0, 1, 12.
    packet.WriteByte(kind == 1 ? kWar : kAlliance);
    packet.WriteShort(other);
    NetworkClient::Send(m_client, packet);
}

bool ClientDecreeCandidateQuery::HandlePacket(NetworkPacketEventArgs& args)
{
    const ipacket& received = *args.GetPacket();
    // The sub-code is peeked at without moving the read position; the length test comes first
    // because an empty packet has no byte to look at.
    if (received.GetChannel() != kChannelGuildReply || received.GetRemaining() == 0 ||
        received.GetReadPointer()[0] != kReplySubCode)
        return false;
    ipacket reply;
    // Reading advances a packet, so the records are taken from a copy and the received packet
    // keeps its position.
    CopyPacket(received, reply);
    reply.ReadByte();
    while (reply.HasMore())
    {
        const std::uint16_t number = reply.ReadShort();
        m_candidates[number] = GuildRequests::ReadName(reply);
    }
    // Stops first, so that a failing Completed subscriber cannot leave the query listening.
    StopListening();
    FinishDefault(true);
    return true;
}

void ClientDecreeCandidateQuery::Trace()
{
    GuildQuery::Trace();
    UpdateHandler::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
