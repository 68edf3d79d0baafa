/*
 * Wraps another TestGameWorld and adds the traffic that other players and a party would cause.
 * Enter, Leave and Receive pass through to the inner world, except for a chat line "who", which is
 * answered here. Receive lets the inner world act first and then adds its own packets: the online
 * players once per entry, their looks on request, and the replies to party commands. Those replies
 * go through Answer, which queues them while HoldPartyAnswers is on. The free functions build the
 * plain payloads and keep no state.
 */
#include "gameserver/SocialWorld.h"

#include "gameserver/SampleWorld.h"
#include "net/wire/GameChannels.h"

namespace Corvanth::Testing
{
namespace
{

constexpr std::uint8_t kJoinAccepting = 70;
constexpr std::uint8_t kJoinRefusing = 69;
constexpr std::uint8_t kLeave = 76;
constexpr std::uint8_t kFullAppearance = 1;
constexpr int kFullUpdateRequestChannel = kChannelFullPlayerUpdateRequest;
constexpr int kFullPlayerChannel = kChannelFullPlayerUpdateScrambled;

} // namespace

std::vector<WhoEntry> SampleWhoList()
{
    // Zed: M crown and restricted; ann: citizen; Bob: citizen, GM and M (the GM crown wins).
    return {{0x30, "Zed"}, {0x01, "ann"}, {0x19, "Bob"}, {0x00, "Ann Lee"}};
}

// The name is the last field and gets no length here: id 7 and "Bob" give '+', 7, 'B', 'o', 'b'.
ScriptBytes OnlineRecord(std::uint8_t id, const std::string& name)
{
    return Byte('+') + Byte(id) + Latin1(name);
}

ScriptBytes PartyJoinRecord(std::uint8_t id)
{
    return Byte('!') + Byte(id);
}

ScriptBytes PartyLeaveRecord(std::uint8_t id)
{
    return Byte('@') + Byte(id);
}

ScriptBytes PartyEndRecord()
{
    return Byte('-');
}

ScriptBytes PartyAcceptingRecord(bool accepting)
{
    return Latin1(accepting ? "Accept" : "Deny");
}

// No count goes in front of the entries, so an empty list gives an empty payload.
ScriptBytes WhoListRecord(const std::vector<WhoEntry>& entries)
{
    ScriptBytes bytes;
    for (const WhoEntry& entry : entries)
        bytes = bytes + Byte(entry.flags) + Subpacket(Latin1(entry.name));
    return bytes;
}

ScriptBytes GameMasterRecord(bool on)
{
    return Byte(on ? 1 : 0);
}

// Both kinds of speaker share the head: the name as a subpacket and a byte 1, wrapped together in
// an outer subpacket. The byte after the head tells which layout follows.
ScriptBytes SpeakerAppearance(const std::string& name, bool humanoid)
{
    ScriptBytes head = Subpacket(Subpacket(Latin1(name)) + Byte(1));
    if (!humanoid)
        // Creature art outside the portrait range: the session makes no creature.
        return head + Byte(2) + Short(1) + ColorizationBytes({});
    // Weapon, armor (the sample world's breastplate), shield, helmet, gauntlets, boots, cape,
    // greaves.
    ScriptBytes equipment;
    // Part 1 is the armor in the order above; the other seven stay 0.
    for (int part = 0; part < 8; ++part)
        equipment = equipment + Short(part == 1 ? SampleWorld::kArmorObject : 0);
    ScriptBytes headParts;
    for (int part = 0; part < 4; ++part)
        headParts = headParts + Short(0);
    return head + Byte(kFullAppearance) + Subpacket(equipment) + Subpacket(headParts) + ColorizationBytes({});
}

// The text length is sent as a short and the number of options as a byte, so callers must stay
// within 65535 bytes and 255 options.
ScriptBytes ConversationRecord(std::uint16_t page, const std::string& text,
                               const std::vector<ConversationOption>& options, const ScriptBytes& appearance)
{
    ScriptBytes bytes = Short(page) + Byte(0) + Short(static_cast<std::uint16_t>(text.size())) + Latin1(text) +
                        Byte(static_cast<std::uint8_t>(options.size())) + Byte(0) + Short(0) + Short(0) + Short(0) +
                        Short(0);
    // "Farewell." has 9 characters, so 10 is written, then the text, a zero byte and the flags.
    for (const ConversationOption& option : options)
        // The length counts the byte after the text.
        bytes = bytes + Short(static_cast<std::uint16_t>(option.text.size() + 1)) + Latin1(option.text) + Byte(0) +
                CompactShort(option.flags);
    return bytes + Subpacket(appearance);
}

// The kinds 22 and 38 already sit in bits 1-5 and are not shifted: 38 is bits 1, 2 and 5, and with
// the close bit the last option carries 39.
ScriptBytes SampleConversation()
{
    return ConversationRecord(300, "Welcome, traveller. The road north is closed since the storm.",
                              {{"Tell me about the town.", 0},
                               {"What is the news?", 0x400},
                               {"I would like to talk.", 22},
                               {"(Ask about the old rumour)", 0x800},
                               {"Farewell.", 0x01 | 38}},
                              SpeakerAppearance("Old Mara", true));
}

// The inner world must not be null, since the methods call it without a check.
SocialWorld::SocialWorld(TestGameServer& server, std::unique_ptr<TestGameWorld> inner)
    : m_server(server), m_inner(std::move(inner)), m_told(TestGameServer::kConnectionSlots, false)
{
}

void SocialWorld::Enter(int slot, const std::string& character)
{
    // Cleared on entry, so that a reused slot is told the online players again.
    m_told.at(static_cast<std::size_t>(slot)) = false;
    m_inner->Enter(slot, character);
}

void SocialWorld::Leave(int slot)
{
    m_told.at(static_cast<std::size_t>(slot)) = false;
    m_inner->Leave(slot);
}

void SocialWorld::Receive(int slot, int channel, const std::vector<std::uint8_t>& payload)
{
    // The match is exact: "Who" goes to the inner world. The early return also skips the
    // announcement below, which then waits for the next packet.
    static const std::vector<std::uint8_t> kWho = {'w', 'h', 'o'};
    if (channel == kChannelChatLine && payload == kWho)
    {
        m_server.SendTo(slot, kWhoChannel, WhoListRecord(SampleWhoList()));
        return;
    }
    // The sample world starts on the first packet; the other players come after it.
    m_inner->Receive(slot, channel, payload);
    if (!m_told.at(static_cast<std::size_t>(slot)))
    {
        m_told[static_cast<std::size_t>(slot)] = true;
        for (const OnlineName& player : kSocialPlayers)
            m_server.SendTo(slot, kOnlineChannel, OnlineRecord(player.id, player.name));
    }
    // The looks of the other players, when the client asks for them.
    if (channel == kFullUpdateRequestChannel && !payload.empty())
        for (const OnlineName& player : kSocialPlayers)
            if (payload[0] == player.id)
                m_server.SendTo(slot, kFullPlayerChannel,
                                Scrambled(PlayerLooksBytes({.updateCode = 1, .id = player.id, .maxHealth = 100,
                                                            .maxMana = 50})));
    // Party commands are exactly one byte long. The inner world has already received them too.
    if (channel != kCommandChannel || payload.size() != 1)
        return;
    if (payload[0] == kJoinAccepting || payload[0] == kJoinRefusing)
        Answer(slot, kAcceptingChannel, PartyAcceptingRecord(payload[0] == kJoinAccepting));
    else if (payload[0] == kLeave)
        Answer(slot, kPartyChannel, PartyEndRecord());
}

void SocialWorld::Answer(int slot, int channel, const ScriptBytes& payload)
{
    if (m_holding)
        m_held.push_back({slot, channel, payload});
    else
        m_server.SendTo(slot, channel, payload);
}

// Letting go sends the queue in the order the requests came; holding again while held keeps what
// is queued.
void SocialWorld::HoldPartyAnswers(bool hold)
{
    m_holding = hold;
    if (hold)
        return;
    for (const HeldAnswer& answer : m_held)
        m_server.SendTo(answer.slot, answer.channel, answer.payload);
    m_held.clear();
}

} // namespace Corvanth::Testing
