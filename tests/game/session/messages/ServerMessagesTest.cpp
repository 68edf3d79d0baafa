/*
 * Packs server packets by hand, runs them through the ServerMessages readers and checks two
 * outcomes: the returned message with its text key, named values, colour and notice flag, and the
 * calls the reader made on its sink. Coded messages go through ReadCode on channel 65, while
 * status messages (42) and combat messages (247) are packed inside their own tests. RecordingSink
 * keeps the calls in arrival order, so a case needs a new sink wherever earlier calls would spoil
 * its comparison.
 */
#include "game/session/messages/ServerMessages.h"

#include "gameserver/GameScript.h"
#include "net/wire/ipacket.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Values = std::map<std::u16string, std::u16string>;

// Turns the string views into strings of its own, because the tests compare them after the reader
// has returned and a view does not keep its characters alive.
class RecordingSink final : public ServerMessageSink
{
public:
    std::u16string GetOwnPlayerName() const override { return ownName; }
    void ForwardChat(std::uint8_t kind, std::u16string_view text, std::u16string_view sender,
                     std::uint16_t flags) override
    {
        chats.push_back({kind, std::u16string(text), std::u16string(sender), flags});
    }
    void ForwardPresence(std::uint8_t kind, std::u16string_view name, std::uint16_t flags) override
    {
        presences.push_back({kind, {}, std::u16string(name), flags});
    }
    void TellPendingSkillUses(bool succeeded) override { skillResults.push_back(succeeded); }

    struct Forwarded
    {
        std::uint8_t kind;
        std::u16string text;
        std::u16string sender;
        std::uint16_t flags;
        bool operator==(const Forwarded&) const = default;
    };
    // Senders with exactly this name, once the leading tags are gone, are expected to carry flag
    // 0x100. "Ann Lee" is another player and gets no such flag.
    std::u16string ownName = u"Ann";
    std::vector<Forwarded> chats;
    std::vector<Forwarded> presences;
    std::vector<bool> skillResults;
};

// The reserve changes the capacity and not the size, so the empty status payload still reaches the
// reader with length 0.
ipacket PacketOf(std::uint8_t channel, ScriptBytes bytes)
{
    bytes.reserve(1); // a payload pointer even for an empty packet
    return ipacket(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

ServerMessage ReadCode(std::uint8_t kind, std::uint16_t code, const ScriptBytes& values, RecordingSink& sink)
{
    ipacket packet = PacketOf(65, Byte(kind) + Short(code) + values);
    return ServerMessages::ReadServerMessage(packet, sink);
}

TEST(ServerMessagesTest, CodesGiveTheirKeysAndNamedValues)
{
    struct Case
    {
        std::uint16_t code;
        ScriptBytes values;
        std::string key;
        // The whole map is compared, so a value that the reader adds or loses fails the case. Code
        // 7 carries two strings but yields the single entry Victim, codes 33 and 96 number their
        // values from 1, and code 26 gives one asterisk for each of the seven characters of the
        // password.
        Values expected;
    };
    const Case cases[] = {
        {4,
         ChatValue(u"Bob") + ChatValue(u"hi"),
         "Velmor.Chat.Tell.Send",
         {{u"Recipient", u"Bob"}, {u"Message", u"hi"}}},
        {7, ChatValue(u"Rex") + ChatValue(u"Rex"), "Game.Combat.WorldKilledPlayer", {{u"Victim", u"Rex"}}},
        {8,
         ChatValue(u"Bob") + ChatValue(u"Rex"),
         "Game.Combat.PlayerKilledPlayer",
         {{u"Killer", u"Bob"}, {u"Victim", u"Rex"}}},
        {11, ChatNumber(12), "Velmor.Game.PlayersOnlinePlural", {{u"Count", u"12"}}},
        {40, {}, "Inventory/No Room", {}},
        {95,
         ChatValue(u"Trade") + ChatValue(u"Bob") + ChatValue(u"wares"),
         "Velmor.Chat.BroadcastToChannel",
         {{u"Channel", u"Trade"}, {u"Sender", u"Bob"}, {u"Message", u"wares"}}},
        {96,
         ChatValue(u"1") + ChatValue(u"2") + ChatValue(u"3"),
         "Velmor.StatusMessage2.96",
         {{u"1", u"1"}, {u"2", u"2"}, {u"3", u"3"}}},
        {33, ChatValue(u"x"), "Velmor.StatusMessage2.33", {{u"1", u"x"}}},
        {26, ChatValue(u"hunter2"), "Velmor.Chat.ChangePassword", {{u"Password", u"*******"}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.code);
        RecordingSink sink;
        const ServerMessage message = ReadCode(3, test.code, test.values, sink);
        EXPECT_EQ(message.text.GetKey(), test.key);
        EXPECT_EQ(message.text.GetValues(), test.expected);
        // Codes 4 and 95 are chat lines too, but neither may reach the chat bridge.
        EXPECT_TRUE(sink.chats.empty());
    }
}

// Tags are taken from the front in a fixed order. "[C] [P] Bob" loses both and keeps flag 0x01
// from [C], while in "[P] [GM] Rex" the [GM] comes after [P], so it stays in the name and sets no
// flag. Flags add up: "[M] Ann" gives 0x10 for the tag plus 0x100 for the own name, 0x110.
TEST(ServerMessagesTest, ChatLinesGoToTheBridgeWithoutTheirTagsAndWithTheirFlags)
{
    struct Case
    {
        std::uint16_t code;
        std::u16string sender;
        std::uint8_t kind;
        std::u16string name;
        std::uint16_t flags;
        std::string key;
    };
    const Case cases[] = {
        {3, u"[GM] Ann Lee", 'T', u"Ann Lee", 0x08, "Velmor.Chat.Tell.Receive"},
        {0, u"[C] [P] Bob", 'Y', u"Bob", 0x01, "Velmor.Chat.Yell"},
        {45, u"[M] Ann", 'G', u"Ann", 0x110, "Velmor.Chat.Guildsay"},
        {68, u"[P] [GM] Rex", 'A', u"[GM] Rex", 0, "Velmor.Chat.Allysay"},
        {1, u"Ann", 'B', u"Ann", 0x100, "Velmor.Chat.Broadcast"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.code);
        RecordingSink sink;
        const ServerMessage message = ReadCode(0, test.code, ChatValue(test.sender) + ChatValue(u"hi"), sink);
        EXPECT_EQ(message.text.GetKey(), test.key);
        // The returned message keeps the sender with the tags as sent; only the name handed to the
        // sink is stripped.
        EXPECT_EQ(message.text.GetValues(), (Values{{u"Sender", test.sender}, {u"Message", u"hi"}}));
        EXPECT_EQ(sink.chats,
                  (std::vector<RecordingSink::Forwarded>{{test.kind, u"hi", test.name, test.flags}}));
    }
    // One sink takes both presence codes, so the comparison also fixes their order: code 12 gives
    // kind 1 and code 13 gives kind 2, with tags and own name treated as in chat lines.
    RecordingSink sink;
    ReadCode(0, 12, ChatValue(u"[GM] Bob"), sink);
    ReadCode(0, 13, ChatValue(u"Ann"), sink);
    EXPECT_EQ(sink.presences,
              (std::vector<RecordingSink::Forwarded>{{1, {}, u"Bob", 0x08}, {2, {}, u"Ann", 0x100}}));
}

// The code stays at 14 while the kind changes, so differences come from the kind alone. Kinds 9
// and 100 share the colour White, and only 100 marks the message as a notice.
TEST(ServerMessagesTest, ColourKindsAndTheNoticeKind)
{
    struct Case
    {
        std::uint8_t kind;
        const char* colour;
        bool notice;
    };
    for (const Case test :
         {Case{0, "Plum", false}, Case{1, "PaleGreen", false}, Case{2, "PaleTurquoise", false},
          Case{4, "Thistle", false}, Case{5, "DeepSkyBlue", false}, Case{6, "Gold", false},
          Case{9, "White", false}, Case{100, "White", true}})
    {
        RecordingSink sink;
        const ServerMessage message = ReadCode(test.kind, 14, {}, sink);
        // The cast prints the kind as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(message.colour, test.colour) << int(test.kind);
        EXPECT_EQ(message.notice, test.notice) << int(test.kind);
    }
}

// A code is sent low byte first, either as two bare bytes or after a marker byte 4: {4, 0x2C,
// 0x01} is 0x2C + 0x01 * 256 = 44 + 256 = 300. Other payloads are passed on as plain text.
TEST(ServerMessagesTest, StatusMessagesAreCodedOrPlainAndTellPendingSkillUses)
{
    struct Case
    {
        const char* name;
        ScriptBytes payload;
        std::string key;
        Values values;
        // A list rather than a single bool, so that a message which tells the pending uses nothing
        // differs from one which reports a failure, and a result told twice is noticed.
        std::vector<bool> told;
    };
    const Case cases[] = {
        {"bare code 39", {39, 0}, "Velmor.StatusMessage.39", {}, {}},
        {"marked code 39", {4, 39, 0}, "Velmor.StatusMessage.39", {}, {}},
        {"marked code 300", {4, 0x2C, 0x01}, "Velmor.StatusMessage.300", {}, {}},
        {"plain text", Latin1("Hello"), "", {{u"", u"Hello"}}, {}},
        {"a failed use", Latin1("You fail to hide."), "", {{u"", u"You fail to hide."}}, {false}},
        {"a use that worked",
         Latin1("You successfully hide."),
         "",
         {{u"", u"You successfully hide."}},
         {true}},
        {"empty", {}, "", {{u"", u""}}, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        RecordingSink sink;
        ipacket packet = PacketOf(42, test.payload);
        const ServerMessage message = ServerMessages::ReadStatusMessage(packet, sink);
        EXPECT_EQ(message.text.GetKey(), test.key);
        EXPECT_EQ(message.text.GetValues(), test.values);
        EXPECT_EQ(message.colour, "White");
        EXPECT_TRUE(message.notice);
        EXPECT_EQ(sink.skillResults, test.told);
    }
}

TEST(ServerMessagesTest, CombatMessagesNameAttackerVictimAndDamage)
{
    for (const bool critical : {false, true})
    {
        // The damage of 300 does not fit into one byte, so the case covers the longer form of the
        // compact number, which must come out as decimal text.
        ipacket packet = PacketOf(247, Byte(critical ? 1 : 0) + Subpacket(Latin1("Bob")) +
                                           Subpacket(Latin1("Rat")) + CompactShort(300));
        const ServerMessage message = ServerMessages::ReadCombatMessage(packet);
        EXPECT_EQ(message.text.GetKey(), critical ? "Game.Combat.Attack.Critical" : "Game.Combat.Attack");
        EXPECT_EQ(message.text.GetValues(),
                  (Values{{u"Attacker", u"Bob"}, {u"Victim", u"Rat"}, {u"Damage", u"300"}}));
        EXPECT_EQ(message.colour, "White");
        EXPECT_TRUE(message.notice);
    }
}

TEST(ServerMessagesTest, AChangedPasswordNeverReachesTheDiagnostics)
{
    // A password cut short by the end of the payload makes the codec report; the report must
    // not carry the password.
    testing::internal::CaptureStderr();
    // Both streams are captured before the packet is read, so a report on either one is seen.
    testing::internal::CaptureStdout();
    RecordingSink sink;
    // The string prefix announces 20 characters but only the nine of "Swordfish" follow, which
    // makes the codec run into the end of the payload.
    ipacket packet = PacketOf(65, Byte(3) + Short(26) + ScriptBytes{'s', 20} + Latin1("Swordfish"));
    const ServerMessage message = ServerMessages::ReadServerMessage(packet, sink);
    // Both captures end before the first check, so that a failing check can print its own output.
    const std::string diagnostics =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(diagnostics.find("Swordfish"), std::string::npos) << diagnostics;
    // The check holds for any number of asterisks, including none, so it does not depend on how
    // much of the cut string the codec returns. A missing Password entry makes at() throw.
    EXPECT_EQ(message.text.GetValues().at(u"Password").find_first_not_of(u'*'), std::u16string::npos);
}

} // namespace
} // namespace Corvanth
