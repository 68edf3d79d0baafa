/*
 * Turns an applicant reply into an indexed list and sends the answers to the applicants. The
 * constructor reads key and name pairs into a map whose key order gives the indices, and Refuse
 * and Accept both go through Decide. An answer does not change the list held here.
 */
#include "ClientGuildApplicantListModel.h"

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

constexpr std::uint8_t kInformation = 1;
constexpr std::uint8_t kApplicants = 4;

} // namespace

ClientGuildApplicantListModel::ClientGuildApplicantListModel(NetworkClient* client, std::uint16_t guild,
                                                             ipacket& reply)
    : m_client(client), m_guild(guild)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    while (reply.HasMore())
    {
        const std::uint8_t key = reply.ReadByte();
        // A repeated key replaces the earlier name, so GetCount can be lower than the number of
        // records.
        m_applicants[key] = GuildRequests::ReadName(reply);
    }
}

std::map<std::uint8_t, std::u16string>::const_iterator ClientGuildApplicantListModel::At(int index) const
{
    return OrderedEntryAt(m_applicants, index);
}

std::u16string ClientGuildApplicantListModel::GetName(int index) const
{
    return At(index)->second;
}

void ClientGuildApplicantListModel::Refuse(int index)
{
    Decide(index, 1);
}

void ClientGuildApplicantListModel::Accept(int index)
{
    Decide(index, 0);
}

void ClientGuildApplicantListModel::Decide(int index, std::uint8_t decision)
{
    const std::uint8_t key = At(index)->first;
    // For key 5, Refuse sends 4, guild, 1, 5 and Accept sends 4, guild, 0, 5. The information
    // request goes second so that it is made after the decision.
    GuildRequests::SendForGuild(m_client, kApplicants, m_guild, {decision, key});
    GuildRequests::SendForGuild(m_client, kInformation, m_guild, {});
}

void ClientGuildApplicantListModel::Close()
{
    // Set before the event, so a Closed subscriber already sees IsClosed return true.
    m_closed = true;
    EventArgs args;
    RaiseClosed(args);
}

void ClientGuildApplicantListModel::Trace()
{
    GuildRequestListModel::Trace();
    GC::AddRoot(m_client);
}

} // namespace Corvanth
