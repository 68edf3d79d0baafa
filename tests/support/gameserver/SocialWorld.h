#pragma once
// The other players and the NPC talk of the sample world, for the social windows: around the
// sample world it runs, it tells the online players "Ann Lee" (3), "Bob" (7) and "ann" (9) when
// the world starts, answers "who" with a who list with rank and restriction flags, and answers
// the party requests (channel 21: 70, 69, 76) as a party server would. The builders make the
// party records, the who list and the NPC conversations the tests send. Test code; the thread
// that pumps the server owns it.

#include "gameserver/GameScript.h"
#include "gameserver/TestGameServer.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

struct OnlineName
{
    std::uint8_t id;
    const char* name;
};

// The players besides the own one (whose id is its connection slot + 1).
inline constexpr OnlineName kSocialPlayers[] = {{3, "Ann Lee"}, {7, "Bob"}, {9, "ann"}};
// Flags and names of the who answer, in the server's order.
struct WhoEntry
{
    std::uint8_t flags;
    std::string name;
};
std::vector<WhoEntry> SampleWhoList();

// Channel 4: a player comes online.
ScriptBytes OnlineRecord(std::uint8_t id, const std::string& name);
// Channel 37: a player joins ('!') or leaves ('@') the own party; the party ends ('-').
ScriptBytes PartyJoinRecord(std::uint8_t id);
ScriptBytes PartyLeaveRecord(std::uint8_t id);
ScriptBytes PartyEndRecord();
// Channel 48: whether the party takes new members.
ScriptBytes PartyAcceptingRecord(bool accepting);
// Channel 56: the who list.
ScriptBytes WhoListRecord(const std::vector<WhoEntry>& entries);
// Channel 81: the game-master tag on or off.
ScriptBytes GameMasterRecord(bool on);

// An NPC conversation (channel 78, sent scrambled; these are the plain bytes).
struct ConversationOption
{
    std::string text;
    // Bit 0 close, bits 1-5 the kind, bit 10 strong, bit 11 dimmed.
    std::uint16_t flags = 0;
};
// A speaker's looks: a humanoid in the breastplate (a portrait) or, without one, no creature at
// all.
ScriptBytes SpeakerAppearance(const std::string& name, bool humanoid);
ScriptBytes ConversationRecord(std::uint16_t page, const std::string& text,
                               const std::vector<ConversationOption>& options, const ScriptBytes& appearance);
// Conversation 300 of "Old Mara": five options, the second strong, the third with the chat
// icon, the fourth dimmed and the fifth the close option (kind 38, which has no icon).
ScriptBytes SampleConversation();

class SocialWorld final : public TestGameWorld
{
public:
    static constexpr int kCommandChannel = kChannelCommand;
    static constexpr int kOnlineChannel = kChannelOnlinePlayers;
    static constexpr int kPartyChannel = kChannelParty;
    static constexpr int kAcceptingChannel = kChannelPartyAccepting;
    static constexpr int kWhoChannel = kChannelWhoList;

    SocialWorld(TestGameServer& server, std::unique_ptr<TestGameWorld> inner);

    void Enter(int slot, const std::string& character) override;
    void Receive(int slot, int channel, const std::vector<std::uint8_t>& payload) override;
    void Tick(std::uint32_t now) override { m_inner->Tick(now); }
    void Leave(int slot) override;
    // While held, the answers to the party requests wait; letting go sends them.
    void HoldPartyAnswers(bool hold);

private:
    struct HeldAnswer
    {
        int slot;
        int channel;
        ScriptBytes payload;
    };
    void Answer(int slot, int channel, const ScriptBytes& payload);

    TestGameServer& m_server;
    std::unique_ptr<TestGameWorld> m_inner;
    std::vector<bool> m_told;
    bool m_holding = false;
    std::vector<HeldAnswer> m_held;
};

} // namespace Corvanth::Testing
