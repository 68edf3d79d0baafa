/*
 * Plays the guild side of a server on top of an optional inner world. Packets and events go to the
 * inner world first; guild requests are then answered from the guilds, targets and halls held
 * here. A request starts with its code, followed by the guild number, a command and the arguments,
 * and HandleGuildRequest picks the handler by the code. Handlers change the stored guild and
 * either send fresh information or leave it to the client to ask. Target lists can be held back
 * and released later by the test.
 */
#include "gameserver/GuildWorld.h"

#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <algorithm>

namespace Corvanth::Testing
{
namespace
{

constexpr std::uint8_t kList = 0;
constexpr std::uint8_t kInformation = 1;
constexpr std::uint8_t kApply = 2;
constexpr std::uint8_t kApplicants = 4;
constexpr std::uint8_t kMember = 5;
constexpr std::uint8_t kDecree = 6;
constexpr std::uint8_t kResign = 7;
constexpr std::uint8_t kFound = 8;
constexpr std::uint8_t kHalls = 9;
constexpr std::uint8_t kHallSold = 17;
constexpr std::uint8_t kHallBought = 16;
constexpr std::uint8_t kTargets = 110;

// The sub-commands after the guild number, as the client writes them.
constexpr std::uint8_t kListEntries = 2;
// These numbers have a meaning only together with the request code: 0 accepts an applicant, sets a
// rank, declares a decree or sells the hall.
constexpr std::uint8_t kAcceptApplicant = 0;
constexpr std::uint8_t kSetRank = 0;
constexpr std::uint8_t kKickMember = 1;
constexpr std::uint8_t kDeclare = 0;
constexpr std::uint8_t kRemoveDecree = 1;
constexpr std::uint8_t kSellHall = 0;
constexpr std::uint8_t kBuyHall = 1;

// Reading past the end gives 0, so handlers can use fixed offsets on short requests. A missing
// byte cannot be told from a sent 0.
std::uint8_t ByteAt(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    return at < payload.size() ? payload[at] : 0;
}

// Low byte first, the counterpart of Short: 34 12 is read as 0x1234.
std::uint16_t ShortAt(const std::vector<std::uint8_t>& payload, std::size_t at)
{
    return static_cast<std::uint16_t>(ByteAt(payload, at) | ByteAt(payload, at + 1) << 8);
}

ScriptBytes RoleRecords(TestGuildRole role)
{
    switch (role)
    {
    case TestGuildRole::Leader:
        return Byte(5) + Byte(1);
    case TestGuildRole::Member:
        return Byte(4) + Byte(6) + Byte(1);
    case TestGuildRole::Outsider:
        break;
    }
    return Byte(4) + Byte(6) + Byte(0);
}

} // namespace

GuildWorld::GuildWorld(TestGameServer& server, std::unique_ptr<TestGameWorld> inner)
    : m_server(server), m_inner(std::move(inner))
{
}

void GuildWorld::Enter(int slot, const std::string& character)
{
    if (m_inner)
        m_inner->Enter(slot, character);
}

void GuildWorld::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    if (m_inner)
        m_inner->Receive(slot, channel, payload);
    // HandleGuildRequest reads the first byte without a check, so empty payloads have to stop
    // here.
    if (channel == kChannel && !payload.empty())
        HandleGuildRequest(slot, payload);
}

void GuildWorld::Tick(std::uint32_t now)
{
    if (m_inner)
        m_inner->Tick(now);
}

void GuildWorld::Leave(int slot)
{
    if (m_inner)
        m_inner->Leave(slot);
    // Removes each held request of the slot; otherwise a later release would send targets to a
    // slot whose player has left, or to the next player on it.
    std::erase(m_heldTargetSlots, slot);
}

const TestGuild* GuildWorld::FindGuild(std::uint16_t id) const
{
    const auto found = m_guilds.find(id);
    return found != m_guilds.end() ? &found->second : nullptr;
}

void GuildWorld::HoldDeclarationTargets(bool hold)
{
    m_holdTargets = hold;
    if (hold)
        return;
    // Sends one reply for each held request in the order they came, so a slot that asked twice is
    // answered twice. The list is cleared afterwards so that the next release does not repeat
    // them.
    for (int slot : m_heldTargetSlots)
        SendTargets(slot);
    m_heldTargetSlots.clear();
}

void GuildWorld::SendGuildList(int slot)
{
    ScriptBytes reply = Byte(kList);
    for (const auto& [id, guild] : m_guilds)
        reply = reply + Short(id) + LengthName(guild.name) + Byte(guild.own ? 1 : 0);
    m_server.SendTo(slot, kChannelGuildReply, reply);
}

void GuildWorld::SendInformation(int slot, std::uint16_t id)
{
    const TestGuild* guild = FindGuild(id);
    if (guild == nullptr)
        return;
    // The reply is a row of sections that each start with a number: 0 the name, 1 the hall, 2 the
    // decrees and 3 the members, the last two with a count byte. The role records close it.
    ScriptBytes reply =
        Byte(kInformation) + Byte(0) + LengthName(guild->name) + Byte(1) + LengthName(guild->hall);
    reply = reply + Byte(2) + Byte(static_cast<std::uint8_t>(guild->decrees.size()));
    for (const TestGuildDecree& decree : guild->decrees)
        reply = reply + Byte(decree.id) + Byte(decree.kind) + LengthName(decree.guild);
    reply = reply + Byte(3) + Byte(static_cast<std::uint8_t>(guild->members.size()));
    for (const TestGuildMember& member : guild->members)
        reply = reply + Byte(member.id) + Byte(member.rank) + LengthName(member.name);
    m_server.SendTo(slot, kChannelGuildReply, reply + RoleRecords(guild->role));
}

void GuildWorld::SendTargets(int slot)
{
    ScriptBytes reply = Byte(kTargets);
    for (const auto& [id, name] : m_targets)
        reply = reply + Short(id) + LengthName(name);
    m_server.SendTo(slot, kChannelGuildReply, reply);
}

void GuildWorld::HandleGuildRequest(int slot, const std::vector<std::uint8_t>& payload)
{
    m_lastSlot = slot;
    const std::uint8_t code = payload[0];
    // The list, founding and resignation are handled before the lookup because they do not depend
    // on a known guild number. A resignation changes nothing here and gets no reply.
    if (code == kList)
        return SendGuildList(slot);
    if (code == kFound)
        return m_server.SendTo(slot, kChannelGuildReply, Byte(kFound) + Byte(m_foundingResult));
    if (code == kResign)
        return;
    // Bytes 1 and 2 carry the guild number, which puts the command at byte 3 and the arguments
    // from byte 4 on in the handlers. Unknown guilds are ignored without a reply.
    const std::uint16_t id = ShortAt(payload, 1);
    const auto found = m_guilds.find(id);
    if (found == m_guilds.end())
        return;
    TestGuild& guild = found->second;
    switch (code)
    {
    case kInformation:
        SendInformation(slot, id);
        break;
    case kApply:
        break;
    case kApplicants:
        HandleApplicants(slot, guild, id, payload);
        break;
    case kMember:
        HandleMember(slot, guild, id, payload);
        break;
    case kDecree:
        HandleDecree(slot, guild, id, payload);
        break;
    case kHalls:
        HandleHalls(slot, guild, id, payload);
        break;
    default:
        break;
    }
}

void GuildWorld::HandleApplicants(int slot, TestGuild& guild, std::uint16_t,
                                  const std::vector<std::uint8_t>& payload)
{
    const std::uint8_t command = ByteAt(payload, 3);
    if (command == kListEntries)
    {
        ScriptBytes reply = Byte(kApplicants);
        for (const TestGuildApplicant& applicant : guild.applicants)
            reply = reply + Byte(applicant.id) + LengthName(applicant.name);
        m_server.SendTo(slot, kChannelGuildReply, reply);
        return;
    }
    const std::uint8_t applicantId = ByteAt(payload, 4);
    const auto applicant =
        std::find_if(guild.applicants.begin(), guild.applicants.end(),
                     [&](const TestGuildApplicant& entry) { return entry.id == applicantId; });
    // Also keeps the erase below from being called with the end iterator, which is not allowed.
    if (applicant == guild.applicants.end())
        return;
    if (command == kAcceptApplicant)
    {
        // The new id is one above the highest in use, or 1 for an empty guild: members 1 and 4
        // give 5. Gaps are not filled.
        std::uint8_t memberId = 1;
        for (const TestGuildMember& member : guild.members)
            memberId = std::max<std::uint8_t>(memberId, static_cast<std::uint8_t>(member.id + 1));
        // The name is copied into the member list before the erase below, which invalidates the
        // applicant iterator.
        guild.members.push_back({memberId, kNewMemberRank, applicant->name});
    }
    // Reached by any command other than the listing, so one that is not an acceptance removes the
    // applicant without making a member.
    guild.applicants.erase(applicant);
    // The client asks for the information itself after a decision.
}

void GuildWorld::HandleMember(int slot, TestGuild& guild, std::uint16_t id,
                              const std::vector<std::uint8_t>& payload)
{
    const std::uint8_t command = ByteAt(payload, 3);
    const std::uint8_t memberId = ByteAt(payload, 4);
    const auto member = std::find_if(guild.members.begin(), guild.members.end(),
                                     [&](const TestGuildMember& entry) { return entry.id == memberId; });
    if (member == guild.members.end())
        return;
    if (command == kSetRank)
    {
        // The rank byte is a class from 1 (king) to 7 (serf); the stored code is its male form.
        static constexpr std::uint8_t kCodes[] = {1, 3, 5, 7, 9, 10, 11};
        // The clamp keeps the table index within 0 to 6, also when the byte is missing and reads
        // as 0. Class 3 takes index 2 and is stored as 5.
        const std::uint8_t rankClass = std::clamp<std::uint8_t>(ByteAt(payload, 6), 1, 7);
        member->rank = kCodes[rankClass - 1];
        // The client asks for the information itself after a rank change.
        return;
    }
    if (command == kKickMember)
    {
        // Unlike a rank change, a kick sends the new information at once, after the member is gone
        // from the list.
        guild.members.erase(member);
        SendInformation(slot, id);
    }
}

void GuildWorld::HandleDecree(int slot, TestGuild& guild, std::uint16_t id,
                              const std::vector<std::uint8_t>& payload)
{
    const std::uint8_t command = ByteAt(payload, 3);
    if (command == kListEntries)
    {
        // While targets are held, only the slot is remembered; HoldDeclarationTargets(false)
        // builds the reply from the targets known at that time.
        if (m_holdTargets)
            m_heldTargetSlots.push_back(slot);
        else
            SendTargets(slot);
        return;
    }
    if (command == kDeclare)
    {
        // The target's number is at bytes 5 and 6, behind the decree's kind at byte 4. An unknown
        // target ends the request without a decree or a reply.
        const auto target = m_targets.find(ShortAt(payload, 5));
        if (target == m_targets.end())
            return;
        std::uint8_t decreeId = 1;
        for (const TestGuildDecree& decree : guild.decrees)
            decreeId = std::max<std::uint8_t>(decreeId, static_cast<std::uint8_t>(decree.id + 1));
        guild.decrees.push_back({decreeId, ByteAt(payload, 4), target->second});
    }
    else if (command == kRemoveDecree)
        std::erase_if(guild.decrees,
                      [&](const TestGuildDecree& decree) { return decree.id == ByteAt(payload, 4); });
    else
        return;
    // Sent after a declaration and after a removal, even when no decree had the id to remove.
    SendInformation(slot, id);
}

void GuildWorld::HandleHalls(int slot, TestGuild& guild, std::uint16_t id,
                             const std::vector<std::uint8_t>& payload)
{
    const std::uint8_t command = ByteAt(payload, 3);
    if (command == kListEntries)
    {
        // The hall list carries a count byte ahead of its entries, which the applicant and target
        // lists do not.
        ScriptBytes reply = Byte(kHalls) + Byte(static_cast<std::uint8_t>(m_halls.size()));
        for (const TestGuildHall& hall : m_halls)
            reply = reply + Byte(hall.id) + LengthName(hall.name) + Medium(hall.price);
        m_server.SendTo(slot, kChannelGuildReply, reply);
        return;
    }
    if (command == kSellHall)
    {
        // A hall name of "-" is no hall (assigned by count: GCC 12 warns wrongly on the literal).
        guild.hall.assign(1, '-');
        // The confirmation goes out before the information that shows the guild without a hall.
        m_server.SendTo(slot, kChannelGuildReply, Byte(kHallSold));
        SendInformation(slot, id);
        return;
    }
    if (command != kBuyHall)
        return;
    // The preset result is sent whatever it is, but only 16 goes on to change the hall. With
    // another code the guild stays as it was and no information follows.
    m_server.SendTo(slot, kChannelGuildReply, Byte(m_purchaseResult));
    if (m_purchaseResult != kHallBought)
        return;
    const std::uint8_t hallId = ByteAt(payload, 4);
    // An id that matches no hall leaves the guild's hall unchanged, and the information is still
    // sent.
    for (const TestGuildHall& hall : m_halls)
        if (hall.id == hallId)
            guild.hall = hall.name;
    SendInformation(slot, id);
}

} // namespace Corvanth::Testing
