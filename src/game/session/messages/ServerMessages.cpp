/*
 * Reads a server packet into a ServerMessage: a language key, its named values, a colour and a
 * notice mark. For coded messages, kCodes gives each known code a key and a way of reading,
 * CodeIndex finds the row, and ReadServerMessage takes the values through a ChatValueReader. Chat
 * and presence lines also go to the sink with the name stripped of its tags, while the text keeps
 * the name as it arrived. Status and combat messages have layouts of their own and do not use the
 * table. Nothing is kept between calls except the index, which is built on first use.
 */
#include "ServerMessages.h"

#include "core/Text.h"
#include "net/wire/ipacket.h"

#include <array>
#include <optional>
#include <utility>

namespace Corvanth
{
namespace
{

enum class Reads : std::uint8_t
{
    // The named values, read in order.
    Values,
    // Sender and message, forwarded to the chat bridge with the entry's kind.
    ChatLine,
    // Killer and victim; one victim when both names are the same.
    Kill,
    // A player entering or leaving: forwarded as a presence event.
    Presence,
    // A changed password, which is shown only as stars.
    Password
};

struct CodeEntry
{
    // Also the position in CodeIndex, so a code here must stay below 96.
    std::uint8_t code;
    // Null for the two kill codes, whose key is chosen after both names are read.
    const char* key;
    Reads reads;
    // Goes to ForwardChat for a ChatLine and to ForwardPresence for Presence; the other ways of
    // reading ignore it.
    std::uint8_t kind;
    // Names in the order the values arrive, with null for unused places. Only Reads::Values walks
    // this array; the other branches name their values themselves.
    std::array<const char16_t*, 3> values;
};

constexpr CodeEntry kCodes[] = {
    {0, "Velmor.Chat.Yell", Reads::ChatLine, 'Y', {}},
    {1, "Velmor.Chat.Broadcast", Reads::ChatLine, 'B', {}},
    {2, "Velmor.Chat.Whisper", Reads::ChatLine, 'W', {}},
    {3, "Velmor.Chat.Tell.Receive", Reads::ChatLine, 'T', {}},
    {4, "Velmor.Chat.Tell.Send", Reads::Values, 0, {u"Recipient", u"Message"}},
    {5, "Game.Combat.Death", Reads::Values, 0, {u"Victim"}},
    {6, "Game.Combat.MonsterKilledPlayer", Reads::Values, 0, {u"Victim"}},
    {7, nullptr, Reads::Kill, 0, {}},
    {8, nullptr, Reads::Kill, 0, {}},
    {9, "Velmor.Game.Welcome", Reads::Values, 0, {u"Player"}},
    {10, "Velmor.Game.PlayersOnlineSingular", Reads::Values, 0, {u"Count"}},
    {11, "Velmor.Game.PlayersOnlinePlural", Reads::Values, 0, {u"Count"}},
    {12, "Velmor.Game.Enter", Reads::Presence, 1, {u"Player"}},
    {13, "Velmor.Game.Leave", Reads::Presence, 2, {u"Player"}},
    {14, "Velmor.Game.Equipment.LostItem", Reads::Values, 0, {}},
    {15, "Velmor.Chat.BroadcastBad", Reads::Values, 0, {}},
    {16, "Velmor.Chat.YellBad", Reads::Values, 0, {}},
    {17, "Velmor.Chat.SayBad", Reads::Values, 0, {}},
    {18, "Velmor.Chat.EmoteBad", Reads::Values, 0, {}},
    {19, "Velmor.Chat.WhisperBad", Reads::Values, 0, {}},
    {20, "Velmor.Chat.GuildsayBad", Reads::Values, 0, {}},
    {21, "Velmor.Chat.TellBad", Reads::Values, 0, {}},
    {22, "Velmor.Chat.IgnoreRemove", Reads::Values, 0, {u"Player"}},
    {23, "Velmor.Chat.IgnoreAdd", Reads::Values, 0, {u"Player"}},
    {24, "Velmor.Chat.IgnoreAddFail", Reads::Values, 0, {}},
    {25, "Velmor.Chat.ChangePasswordBad", Reads::Values, 0, {}},
    {26, "Velmor.Chat.ChangePassword", Reads::Password, 0, {u"Password"}},
    {27, "Velmor.Chat.Muted", Reads::Values, 0, {}},
    {28, "Velmor.Chat.Ignored", Reads::Values, 0, {u"Player"}},
    {29, "Velmor.Chat.CommandBad", Reads::Values, 0, {}},
    {36, "Velmor.Game.Party.NotInParty", Reads::Values, 0, {}},
    {40, "Inventory/No Room", Reads::Values, 0, {}},
    {41, "Velmor.Chat.TooTired", Reads::Values, 0, {}},
    {42, "Velmor.Chat.DontRepeat", Reads::Values, 0, {}},
    {43, "Velmor.Game.Guild.NotInGuild", Reads::Values, 0, {}},
    {44, "Velmor.Game.Guild.NobodyOnline", Reads::Values, 0, {}},
    {45, "Velmor.Chat.Guildsay", Reads::ChatLine, 'G', {}},
    {46, "Velmor.Game.Party.AlreadyInParty", Reads::Values, 0, {}},
    {47, "Velmor.Game.Party.CantJoinSelf", Reads::Values, 0, {}},
    {48, "Velmor.Game.Party.NotAccepting", Reads::Values, 0, {}},
    {49, "Velmor.Game.Party.Join", Reads::Values, 0, {u"Player"}},
    {50, "Velmor.Game.Party.Leave", Reads::Values, 0, {u"Player"}},
    {51, "Velmor.Game.Party.LeavePlayer", Reads::Values, 0, {}},
    {52, "Game.Combat.MysticForces", Reads::Values, 0, {}},
    {68, "Velmor.Chat.Allysay", Reads::ChatLine, 'A', {}},
    {70, "Velmor.Chat.AllysayBad", Reads::Values, 0, {}},
    {95, "Velmor.Chat.BroadcastToChannel", Reads::Values, 0, {u"Channel", u"Sender", u"Message"}},
};

// Code to table row (or null); built once.
const std::array<const CodeEntry*, 96>& CodeIndex()
{
    // The pointers lead into kCodes, which lives as long as the program, so they stay valid. Codes
    // without a row, such as 30, remain null; if two rows had the same code, the later one would
    // win.
    static const std::array<const CodeEntry*, 96> index = []
    {
        std::array<const CodeEntry*, 96> rows{};
        for (const CodeEntry& entry : kCodes)
            rows[entry.code] = &entry;
        return rows;
    }();
    return index;
}

struct NameTag
{
    std::u16string_view text;
    std::uint16_t flag;
};

// Tried once each, in this order. The last two are cut off the name like the others but add no
// flag.
constexpr NameTag kNameTags[] = {{u"[GM] ", kNameTagGameMaster},
                                 {u"[M] ", kNameTagModerator},
                                 {u"[C] ", kNameTagCounsellor},
                                 {u"[P] ", 0},
                                 {u"[?] ", 0}};

std::u16string Decimal(std::uint32_t value)
{
    return FromLatin1(std::to_string(value));
}

// A message's chat values in order. A tag no rule knows ends them: it is stepped back over, so
// reading on would meet it again and again (and "values until the end" would never end).
class ChatValueReader
{
public:
    explicit ChatValueReader(ipacket& packet) : m_packet(packet) {}

    // Also false after an unknown tag, even though the packet still has bytes left, which is what
    // ends the numbered loop in ReadServerMessage.
    bool HasMore() const { return !m_ended && m_packet.HasMore(); }
    // The next value; empty once the values ended.
    std::u16string Next()
    {
        if (m_ended)
            return std::u16string();
        std::optional<std::u16string> value = m_packet.TryReadChatValue();
        m_ended = !value.has_value();
        return std::move(value).value_or(std::u16string());
    }

private:
    ipacket& m_packet;
    bool m_ended = false;
};

void ReadChatLine(ChatValueReader& values, const CodeEntry& entry, ServerMessageSink& sink, MessageText& text)
{
    const std::u16string sender = values.Next();
    const std::u16string message = values.Next();
    text.AddValue(u"Sender", sender);
    text.AddValue(u"Message", message);
    std::u16string_view name = sender;
    // The name is a view into the local sender string, so it holds only for the duration of the
    // ForwardChat call. The "Sender" value above still has its tags.
    const std::uint16_t flags = ServerMessages::StripNameTags(name, sink.GetOwnPlayerName());
    sink.ForwardChat(entry.kind, message, name, flags);
}

} // namespace

const char* ServerMessages::GetColourName(std::uint8_t kind)
{
    static constexpr const char* kColours[] = {"Plum",    "PaleGreen",   "PaleTurquoise", "White",
                                               "Thistle", "DeepSkyBlue", "Gold"};
    // Kinds 0 to 6 have a colour of their own: 6 gives "Gold", while 7 and above, including the
    // notice kind 100, give "White".
    return kind < std::size(kColours) ? kColours[kind] : "White";
}

// Shortens the caller's view without touching the characters behind it. With ownName "Ann", the
// name "[GM] [C] Ann" becomes "Ann" and the flags are 0x08 | 0x01 | 0x100 = 0x109.
std::uint16_t ServerMessages::StripNameTags(std::u16string_view& name, std::u16string_view ownName)
{
    std::uint16_t flags = 0;
    for (const NameTag& tag : kNameTags)
    {
        if (name.starts_with(tag.text))
        {
            name.remove_prefix(tag.text.size());
            flags |= tag.flag;
        }
    }
    // Compared after the tags are gone. The check for an empty ownName keeps an empty name from
    // counting as the own player when there is none.
    if (!ownName.empty() && name == ownName)
        flags |= kNameTagOwnPlayer;
    return flags;
}

// Cuts a leading "speaker: " off a line and returns the rest as a view into the same characters.
// With the speaker "Ann", "Ann: hello" gives "hello", but "Anna: hello" stays whole because "a: "
// follows the matched part.
std::u16string_view ServerMessages::GetSpokenLine(std::u16string_view text, std::u16string_view speaker)
{
    // The starts_with test must come before substr, which throws when the position is past the end
    // of the text. An empty speaker is ruled out, or a line beginning with ": " would lose those
    // two characters.
    if (!speaker.empty() && text.starts_with(speaker) && text.substr(speaker.size()).starts_with(u": "))
        text.remove_prefix(speaker.size() + 2);
    return text;
}

// The packet is read strictly in order: kind byte, code, then the values that the code's row asks
// for.
ServerMessage ServerMessages::ReadServerMessage(ipacket& packet, ServerMessageSink& sink)
{
    ServerMessage message;
    const std::uint8_t kind = packet.ReadByte();
    message.colour = GetColourName(kind);
    message.notice = kind == 100;
    const std::uint16_t code = packet.ReadShort();
    // The code is a 16-bit value from the packet, so its range is checked before it is used as an
    // index.
    const CodeEntry* entry = code < CodeIndex().size() ? CodeIndex()[code] : nullptr;
    MessageText& text = message.text;
    ChatValueReader values(packet);
    if (entry == nullptr)
    {
        // A code without a row still gives a message: its values are named "1", "2" and so on.
        // Code 30 with two values gets the key "Velmor.StatusMessage2.30" and the values "1" and
        // "2".
        text.SetKey("Velmor.StatusMessage2." + std::to_string(code));
        for (std::uint32_t number = 1; values.HasMore(); ++number)
            text.AddValue(Decimal(number), values.Next());
        return message;
    }
    if (entry->key != nullptr)
        text.SetKey(entry->key);
    switch (entry->reads)
    {
    case Reads::Values:
        // A value the packet lacks is added as empty text, so the key still gets every name it
        // expects.
        for (const char16_t* name : entry->values)
            if (name != nullptr)
                text.AddValue(name, values.Next());
        break;
    case Reads::ChatLine:
        ReadChatLine(values, *entry, sink, text);
        break;
    case Reads::Kill:
    {
        const std::u16string killer = values.Next();
        const std::u16string victim = values.Next();
        // The names are compared as they arrived, tags included. Two equal names mean there is no
        // separate killer, so only "Victim" is added.
        if (killer == victim)
            text.SetKey("Game.Combat.WorldKilledPlayer");
        else
        {
            text.SetKey("Game.Combat.PlayerKilledPlayer");
            text.AddValue(u"Killer", killer);
        }
        text.AddValue(u"Victim", victim);
        break;
    }
    case Reads::Presence:
    {
        const std::u16string player = values.Next();
        text.AddValue(u"Player", player);
        std::u16string_view name = player;
        const std::uint16_t flags = StripNameTags(name, sink.GetOwnPlayerName());
        sink.ForwardPresence(entry->kind, name, flags);
        break;
    }
    case Reads::Password:
    {
        // The password itself stays in this frame: only its length leaves it.
        std::u16string password = values.Next();
        // Five characters are shown as five stars; a missing value gives an empty text.
        const std::size_t length = password.size();
        password.assign(password.size(), u'\0');
        text.AddValue(u"Password", std::u16string(length, u'*'));
        break;
    }
    }
    return message;
}

// Tells three layouts apart by looking at the bytes before reading any: exactly the two bytes 39
// and 0, a leading byte 4 followed by a short code, or else plain text. Only the plain text can
// settle pending skill uses.
ServerMessage ServerMessages::ReadStatusMessage(ipacket& packet, ServerMessageSink& sink)
{
    ServerMessage message;
    message.colour = "White";
    message.notice = true;
    const std::uint8_t* data = packet.GetReadPointer();
    const std::uint32_t length = packet.GetRemaining();
    std::uint32_t code = 0;
    // Tested first because these two bytes do not start with 4 and would otherwise be taken for
    // text. The length checks here and below also keep data[0] from being read in an empty packet.
    if (length == 2 && data[0] == 39 && data[1] == 0)
        code = 39;
    else if (length == 0 || data[0] != 4)
    {
        const std::u16string text = FromLatin1(packet.ReadStringView(length));
        // The prefixes are matched exactly, including case; a line with neither tells the skill
        // uses nothing. The line itself is returned as the message in all cases.
        if (text.starts_with(u"You fail to "))
            sink.TellPendingSkillUses(false);
        else if (text.starts_with(u"You successfully "))
            sink.TellPendingSkillUses(true);
        message.text = MessageText::FromPlainText(text);
        return message;
    }
    else
    {
        // Steps over the leading 4 that marked this layout, so that the code is read from the
        // bytes after it.
        packet.ReadByte();
        code = packet.ReadShort();
    }
    message.text.SetKey("Velmor.StatusMessage." + std::to_string(code));
    return message;
}

ServerMessage ServerMessages::ReadCombatMessage(ipacket& packet)
{
    ServerMessage message;
    message.colour = "White";
    message.notice = true;
    const std::uint8_t flags = packet.ReadByte();
    // Each name is a length-prefixed subpacket read whole.
    const std::u16string attacker = FromLatin1(packet.ReadLengthStringView());
    const std::u16string victim = FromLatin1(packet.ReadLengthStringView());
    const std::uint16_t damage = packet.ReadShort(PacketForm::Compact);
    // Only the lowest bit decides: flags 1 and 3 both choose the critical key, 2 does not.
    message.text.SetKey((flags & 1) != 0 ? "Game.Combat.Attack.Critical" : "Game.Combat.Attack");
    message.text.AddValue(u"Attacker", attacker);
    message.text.AddValue(u"Victim", victim);
    message.text.AddValue(u"Damage", Decimal(damage));
    return message;
}

} // namespace Corvanth
