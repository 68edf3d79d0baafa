/*
 * Builds and sends one small packet for each religion request: a sub-code byte, then the target's
 * id or the amount where one is needed. No reply is awaited here.
 */
#include "ReligionRequests.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

#include <algorithm>

namespace Corvanth
{

ReligionRequests::ReligionRequests(NetworkClient* client, ClientGameSession* session)
    : m_client(client), m_session(session)
{
    if (client == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
}

bool ReligionRequests::Bless(Model::Creature*)
{
    opacket packet(kChannel);
    packet.WriteByte(static_cast<std::uint8_t>(SubCode::Bless));
    NetworkClient::Send(m_client, packet);
    return true;
}

bool ReligionRequests::Smite(Model::Creature*, std::u16string_view target)
{
    const std::int32_t id = FindTargetId(target);
    // -1 stands for no such player online, and an id above 255 would lose its high bits in the
    // byte below and name somebody else.
    if (id < 0 || id > 255)
        return false;
    opacket packet(kChannel);
    packet.WriteByte(static_cast<std::uint8_t>(SubCode::Smite));
    packet.WriteByte(static_cast<std::uint8_t>(id));
    NetworkClient::Send(m_client, packet);
    return true;
}

bool ReligionRequests::Donate(Model::Creature*, std::int64_t amount)
{
    opacket packet(kChannel);
    packet.WriteByte(static_cast<std::uint8_t>(SubCode::Donate));
    // Clamped before the cast, which would turn a negative amount into a huge unsigned one: -5
    // goes out as 0 and 9,000,000 as 8,000,000.
    packet.WriteMedium(static_cast<std::uint32_t>(std::clamp<std::int64_t>(amount, 0, kMaximumDonation)));
    NetworkClient::Send(m_client, packet);
    return true;
}

std::int32_t ReligionRequests::FindTargetId(std::u16string_view target) const
{
    return m_session->FindPlayerId(target);
}

void ReligionRequests::Trace()
{
    GC::AddRoot(m_client);
    GC::AddRoot(m_session);
}

} // namespace Corvanth
