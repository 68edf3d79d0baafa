/*
 * Keeps the state of one guild and sends the commands that change it. Read applies tagged records
 * from the server and raises an event after a name, hall, decree or member record; the command
 * methods send requests and leave the stored state alone, so a change shows up here through a
 * later Read. Decrees and members are addressed by position in key order, and an index can
 * therefore point to another entry once Read has replaced the map.
 */
#include "ClientGuildModel.h"

#include "ClientDecreeCandidateQuery.h"
#include "GuildRequests.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "net/session/GameSession.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"

#include <algorithm>
#include <iterator>

namespace Corvanth
{
namespace
{

// Sub-codes that open the requests on the guild channel; the guild number follows, except for
// Leave.
constexpr std::uint8_t kInformation = 1;
constexpr std::uint8_t kApplicants = 4;
constexpr std::uint8_t kMember = 5;
constexpr std::uint8_t kDecree = 6;
constexpr std::uint8_t kLeave = 7;
constexpr std::uint8_t kHalls = 9;

// Tags that open the records inside an information reply. They are separate from the sub-codes
// above, though the numbers overlap.
constexpr std::uint8_t kNameTag = 0;
constexpr std::uint8_t kHallTag = 1;
constexpr std::uint8_t kDecreesTag = 2;
constexpr std::uint8_t kMembersTag = 3;
constexpr std::uint8_t kNotLeaderTag = 4;
constexpr std::uint8_t kLeaderTag = 5;
constexpr std::uint8_t kStandingTag = 6;

constexpr int kAllianceKind = 2;
constexpr int kHighestRank = 7;

} // namespace

ClientGuildModel::ClientGuildModel(NetworkClient* client, GameSession* session, std::uint16_t guild)
    : m_client(client), m_session(session), m_guild(guild)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    if (session == nullptr)
        ThrowNullPointerException("session");
}

std::map<std::uint8_t, ClientGuildModel::Decree>::const_iterator ClientGuildModel::DecreeAt(int index) const
{
    return OrderedEntryAt(m_decrees, index);
}

std::map<std::uint8_t, ClientGuildModel::Member>::const_iterator ClientGuildModel::MemberAt(int index) const
{
    return OrderedEntryAt(m_members, index);
}

std::u16string ClientGuildModel::GetEntryName(int index) const
{
    return DecreeAt(index)->second.guild;
}

int ClientGuildModel::GetEntryKind(int index) const
{
    // Kind 2 becomes 0 and other kinds become 1, the same 1 that stands for war in the candidate
    // query's Choose.
    return DecreeAt(index)->second.kind == kAllianceKind ? 0 : 1;
}

GuildQuery* ClientGuildModel::CreateQuery()
{
    // The query comes back already listening, and this model keeps no pointer to it.
    return ClientDecreeCandidateQuery::Start(m_session, m_client, m_guild);
}

void ClientGuildModel::ChooseEntry(int index)
{
    // The byte after the guild selects the decree action: 1 removes, while the candidate query
    // uses 2 to ask for candidates and 0 to declare.
    GuildRequests::SendForGuild(m_client, kDecree, m_guild, {1, DecreeAt(index)->first});
}

void ClientGuildModel::SendFirstCommand()
{
    // 2 asks for the list; in the same place, 0 and 1 accept or refuse an applicant.
    GuildRequests::SendForGuild(m_client, kApplicants, m_guild, {2});
}

void ClientGuildModel::SendSecondCommand()
{
    GuildRequests::SendForGuild(m_client, kHalls, m_guild, {2});
}

void ClientGuildModel::SendThirdCommand()
{
    // The hall sub-code takes 0 to sell, 1 to buy and 2 to list, so this byte alone separates a
    // sale from the harmless listing above.
    GuildRequests::SendForGuild(m_client, kHalls, m_guild, {0});
}

std::u16string ClientGuildModel::GetMemberName(int index) const
{
    return MemberAt(index)->second.name;
}

std::string ClientGuildModel::GetMemberRankText(int index) const
{
    return GetRankTypeText(MemberAt(index)->second.rank);
}

std::string ClientGuildModel::GetMemberRankIcon(int index) const
{
    return GetRankTypeIcon(MemberAt(index)->second.rank);
}

int ClientGuildModel::GetMemberRankIndex(int index) const
{
    return GetRankTypeIndex(MemberAt(index)->second.rank);
}

void ClientGuildModel::SetMemberRank(int index, int rankIndex, bool firstFlag, bool secondFlag)
{
    const std::uint8_t key = MemberAt(index)->first;
    // Rank indices start at 0 and ranks in the packet at 1: index 2 is sent as 3, index 6 as 7,
    // and index 9 is held at 7.
    const auto rank = static_cast<std::uint8_t>(std::min(rankIndex + 1, kHighestRank));
    // The two flags are packed into bits 0 and 1, so both together give 3. With key 9 and rank
    // index 2 the request is 5, guild, 0, 9, 3, 3.
    const auto flags = static_cast<std::uint8_t>((firstFlag ? 1 : 0) + (secondFlag ? 2 : 0));
    GuildRequests::SendForGuild(m_client, kMember, m_guild, {0, key, flags, rank});
    GuildRequests::SendForGuild(m_client, kInformation, m_guild, {});
}

void ClientGuildModel::RemoveMember(int index)
{
    // Sends no information request afterwards, unlike SetMemberRank, so the member stays in the
    // map until a later members record.
    GuildRequests::SendForGuild(m_client, kMember, m_guild, {1, MemberAt(index)->first});
}

void ClientGuildModel::Leave()
{
    // Goes through Send because this request carries no guild number.
    GuildRequests::Send(m_client, kLeave, {});
}

void ClientGuildModel::Close()
{
    m_closed = true;
    EventArgs args;
    RaiseClosed(args);
}

void ClientGuildModel::Read(ipacket& reply)
{
    while (reply.HasMore())
    {
        // Events are raised between records, so a subscriber sees the records read so far and
        // older values for those still to come.
        EventArgs args;
        switch (reply.ReadByte())
        {
        case kNameTag:
            m_name = GuildRequests::ReadName(reply);
            RaiseTextsChanged(args);
            break;
        case kHallTag:
            m_hall = GuildRequests::ReadName(reply);
            RaiseStatusChanged(args);
            break;
        case kDecreesTag:
        {
            // The record carries the full set, so old decrees are dropped first; a count of 0
            // leaves none.
            m_decrees.clear();
            const std::uint8_t count = reply.ReadByte();
            for (std::uint8_t i = 0; i < count; ++i)
            {
                const std::uint8_t key = reply.ReadByte();
                Decree decree;
                decree.kind = reply.ReadByte();
                decree.guild = GuildRequests::ReadName(reply);
                m_decrees[key] = std::move(decree);
            }
            RaiseChanged(args);
            break;
        }
        case kMembersTag:
        {
            // Replaced as a whole, like the decrees. MembersChanged waits until the loop is done,
            // so subscribers do not see a partly filled map.
            m_members.clear();
            const std::uint8_t count = reply.ReadByte();
            for (std::uint8_t i = 0; i < count; ++i)
            {
                const std::uint8_t key = reply.ReadByte();
                Member member;
                member.rank = reply.ReadByte();
                member.name = GuildRequests::ReadName(reply);
                m_members[key] = std::move(member);
            }
            RaiseMembersChanged(args);
            break;
        }
        case kNotLeaderTag:
            // The standing tags raise no event; views have to read the status getters again
            // themselves.
            m_leader = false;
            m_leaderOption = false;
            m_outsider = false;
            break;
        case kLeaderTag:
            m_leader = true;
            // The leader tag has one more byte, which must be read here or the loop would take it
            // for the next tag.
            m_leaderOption = reply.ReadByte() != 0;
            m_outsider = false;
            break;
        case kStandingTag:
            // Bit 0 set means the player is not an outsider: 1 gives false and 0 gives true. The
            // leader fields keep their values.
            m_outsider = (reply.ReadByte() & 1) == 0;
            break;
        default:
            // Later tags carry nothing this client reads.
            break;
        }
    }
}

void ClientGuildModel::Trace()
{
    GuildModel::Trace();
    // The collector learns of these two pointers only through this method; the strings and maps
    // hold plain values and need no marking.
    GC::AddRoot(m_client);
    GC::AddRoot(m_session);
}

} // namespace Corvanth
