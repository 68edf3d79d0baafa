/*
 * Turns the text of a script into a list of steps and builds the byte payloads that tests and fake
 * worlds send. Parse reads line by line and throws on the first line it cannot read. The builders
 * are free functions without shared state that return byte vectors, joined with operator+, so
 * larger records are put together from smaller ones. Scrambling depends on byte positions and
 * therefore has to come last, on the finished payload.
 */
#include "gameserver/GameScript.h"

#include "net/wire/opacket.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace Corvanth::Testing
{
namespace
{

ScriptBytes BytesOf(const opacket& packet)
{
    return ScriptBytes(packet.GetData(), packet.GetData() + packet.GetLength());
}

// The whole text has to be the number: "12x" fails because parsing stops before the end, and "300"
// fails as a channel because it is above 255. The value may already be written when the range
// check fails, so use it only after true.
bool ParseNumber(const std::string& text, int low, int high, int& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= low && value <= high;
}

// Appends to bytes rather than replacing them, so several words of a line add up to one payload.
// Each word needs an even number of digits, and a "0x" prefix is refused because parsing stops at
// the x.
bool ParseHex(const std::string& text, ScriptBytes& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2)
    {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (error != std::errc() || stop != text.data() + i + 2)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

} // namespace

GameScript GameScript::Parse(std::string_view text)
{
    GameScript script;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Blank and comment lines are counted too, so the number in the message matches the line
        // in the script text.
        const auto fail = [&](const std::string& why)
        { throw std::invalid_argument("game script line " + std::to_string(number) + ": " + why); };
        if (const std::size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        GameScriptStep step;
        std::string word;
        if (command == "wait")
        {
            step.kind = GameScriptStep::Kind::Wait;
            if (!(words >> word) || !ParseNumber(word, 0, 600'000, step.milliseconds))
                fail("wait needs milliseconds");
        }
        else if (command == "send" || command == "send-scrambled" || command == "expect")
        {
            step.kind = command == "expect" ? GameScriptStep::Kind::Expect : GameScriptStep::Kind::Send;
            step.scrambled = command == "send-scrambled";
            if (!(words >> word) || !ParseNumber(word, 0, 255, step.channel))
                fail(command + " needs a channel 0-255");
            bool any = false;
            while (words >> word)
            {
                any = true;
                if (!ParseHex(word, step.payload))
                    fail("not hexadecimal: " + word);
            }
            // A bare "expect 13" leaves this false and takes any payload on the channel, while
            // hexadecimal words after the channel ask for an exact match.
            step.matchPayload = any;
            // Scrambled only after all words are joined, because the key runs on over the whole
            // payload and must not restart at each word.
            if (step.scrambled)
                step.payload = Scrambled(std::move(step.payload));
        }
        else
            fail("unknown step " + command);
        script.m_steps.push_back(std::move(step));
    }
    return script;
}

std::string Hex(const ScriptBytes& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// The left side is taken by value and extended, so the caller's vector stays unchanged and chained
// sums can move their intermediate result along.
ScriptBytes operator+(ScriptBytes first, const ScriptBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

ScriptBytes Byte(std::uint8_t value)
{
    return {value};
}

ScriptBytes Short(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

ScriptBytes CompactShort(std::uint16_t value)
{
    opacket packet;
    packet.WriteShortForm(value, PacketForm::Compact);
    return BytesOf(packet);
}

ScriptBytes Medium(std::uint32_t value)
{
    opacket packet;
    packet.WriteMedium(value);
    return BytesOf(packet);
}

ScriptBytes Long(std::uint32_t value)
{
    opacket packet;
    packet.WriteLong(value);
    return BytesOf(packet);
}

// One unit of 256 or more switches the whole text to the wide form, two bytes a unit with the low
// byte first. The length byte counts units, not bytes, so the text may have at most 255 of them.
ScriptBytes ChatValue(std::u16string_view text)
{
    bool narrow = true;
    for (const char16_t unit : text)
        narrow = narrow && unit < 256;
    ScriptBytes bytes{static_cast<std::uint8_t>(narrow ? 's' : 'S'), static_cast<std::uint8_t>(text.size())};
    for (const char16_t unit : text)
    {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        if (!narrow)
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

ScriptBytes ChatNumber(std::uint16_t value)
{
    return ScriptBytes{'i'} + Short(value);
}

ScriptBytes Latin1(std::string_view text)
{
    return ScriptBytes(text.begin(), text.end());
}

// The prefix counts the bytes after it and not itself: three bytes are preceded by 0x83, an empty
// subpacket is the single byte 0x80.
ScriptBytes Subpacket(const ScriptBytes& bytes)
{
    return CompactShort(static_cast<std::uint16_t>(bytes.size())) + bytes;
}

// XOR undoes itself, so a second call gives the plain bytes back. Three zero bytes become 01 02
// 03; the key wraps at 256, so the byte at index 255 stays as it is.
ScriptBytes Scrambled(ScriptBytes bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= static_cast<std::uint8_t>((i + 1) & 0xFF);
    return bytes;
}

// Packs the fields into words of at most 15 bits, which leaves the top bit clear for the two-byte
// form of CompactShort. Fields wider than their place are split: a modifier of 200 puts its high
// bit into bit 13 of a and the remaining 72 into c.
ScriptBytes ItemRecordBytes(const ItemFields& item)
{
    const std::uint16_t a = static_cast<std::uint16_t>(
        (item.objectNumber & 0x1FFF) | (item.modifier >> 7) << 13 | (item.currentDurability >> 7) << 14);
    const std::uint16_t b1 = static_cast<std::uint16_t>(item.quantity & 0x7FFF);
    // Takes over the quantity above 15 bits: 40000 leaves 7232 in b1 and puts 1 here above the
    // seven bits of usesLeft. Quantities therefore fit up to 23 bits.
    const std::uint16_t b2 =
        static_cast<std::uint16_t>(((item.quantity >> 15) & 0xFF) << 7 | (item.usesLeft & 0x7F));
    const std::uint16_t c = static_cast<std::uint16_t>(
        (item.modifier & 0x7F) << 8 | (item.secondNumber & 0x7F) << 1 | (item.named ? 1 : 0));
    const std::uint16_t d =
        static_cast<std::uint16_t>(item.maximumDurability << 7 | (item.currentDurability & 0x7F));
    // A set flag says that the word is zero and left out. Five arrows of object 8 have only b1
    // set, so the flags are 0x07 and the record is 07 88 85.
    const std::uint8_t flags = static_cast<std::uint8_t>((c == 0 ? 0x01 : 0) | (b2 == 0 ? 0x02 : 0) |
                                                         (d == 0 ? 0x04 : 0) | (b1 == 0 ? 0x08 : 0));
    ScriptBytes bytes = Byte(flags) + CompactShort(a);
    // The words are written in the order b1, b2, c, d, which is not the order of their flag bits.
    // Each is paired with its own flag for that reason.
    const std::pair<std::uint16_t, std::uint8_t> fields[] = {{b1, 0x08}, {b2, 0x02}, {c, 0x01}, {d, 0x04}};
    for (const auto& [value, absent] : fields)
        if (!(flags & absent))
            bytes = bytes + CompactShort(value);
    // A named item has bit 0 of c set, so c is present whenever these bytes follow. 0x20 stands
    // where the length would be when there is only a key; real lengths stay within the low five
    // bits.
    if (item.named)
    {
        bytes = bytes + CompactShort(item.nameKey);
        if (item.name.empty())
            bytes = bytes + Byte(0x20);
        else
            bytes = bytes + Byte(static_cast<std::uint8_t>(item.name.size() & 0x1F)) + Latin1(item.name);
    }
    return bytes;
}

ScriptBytes EquipmentBytes(std::uint8_t body, const std::vector<ItemFields>& slots)
{
    ScriptBytes bytes = Byte(body) + Byte(0);
    // Writes sixteen records whatever the size of the list: missing slots become "no item" and
    // entries past the sixteenth are ignored.
    for (std::size_t slot = 0; slot < 16; ++slot)
        bytes = bytes + ItemRecordBytes(slot < slots.size() ? slots[slot] : ItemFields{});
    return bytes;
}

ScriptBytes InventoryRecord(std::uint8_t cell, const ItemFields& item)
{
    return Byte(cell) + ItemRecordBytes(item);
}

namespace
{

// The low two bits hold the kind, the next twelve the id and the top two the relation. Id 5 with
// kind 1 and relation 0 gives 21, sent as 15 00. The kind is not masked, so it must stay within 0
// to 3.
ScriptBytes CreatureHeader(std::uint16_t id, std::uint8_t kind, std::uint8_t relation)
{
    return Short(static_cast<std::uint16_t>(kind | (id & 0xFFF) << 2 | (relation & 3) << 14));
}

} // namespace

ScriptBytes CreatureRecord(const CreatureFields& creature)
{
    const std::uint32_t f = (creature.mana & 127u) | static_cast<std::uint32_t>(creature.classCode) << 7 |
                            (creature.direction & 7u) << 23 | (creature.levelTens & 7u) << 26 |
                            (creature.frozen ? 1u : 0u) << 30;
    // Health is stored as its distance from 127, so a full creature adds nothing to the value and
    // can use the short form.
    const std::uint32_t t = (creature.x & 511u) | (creature.y & 511u) << 9 |
                            ((127u - creature.health) & 127u) << 18 | (creature.z & 7u) << 25;
    ScriptBytes bytes = CreatureHeader(creature.id, 0, creature.relation) + Byte(f & 0xFF) +
                        Byte((f >> 8) & 0xFF) + Byte((f >> 16) & 0xFF) + Byte(f >> 24);
    // The short form marks itself with bit 7 of its first byte, which the long form leaves clear
    // since its value ends at bit 27. At x 100, y 50, z 0 and health 127 the value is 0x6464 and
    // the bytes are 80 64 64.
    if (t < (1u << 23))
        return bytes + Byte(static_cast<std::uint8_t>(0x80 | t >> 16)) + Byte(t & 0xFF) +
               Byte((t >> 8) & 0xFF);
    return bytes + Byte(static_cast<std::uint8_t>(t >> 24)) + Byte(t & 0xFF) + Byte((t >> 8) & 0xFF) +
           Byte((t >> 16) & 0xFF);
}

ScriptBytes CreatureVitals(std::uint16_t id, std::uint16_t value)
{
    return CreatureHeader(id, 1, 0) + CompactShort(value);
}

ScriptBytes ColorizationBytes(const ColorizationFields& tint)
{
    return Byte(tint.red) + Byte(tint.green) + Byte(tint.blue) + Medium(tint.hue) + Short(tint.saturation) +
           Short(tint.value);
}

ScriptBytes CreatureLooksBytes(const CreatureLooks& looks)
{
    std::string name = looks.name;
    // Cuts a longer name as well as padding a short one, because the record has no length for it.
    name.resize(16, ' ');
    ScriptBytes bytes = Byte(looks.map) + Short(looks.id) + Latin1(name) + Short(looks.art);
    // The equipment is split around the body byte: six entries before it, the last two after it.
    for (int slot = 0; slot < 6; ++slot)
        bytes = bytes + Short(looks.equipment[slot]);
    return bytes + Byte(looks.body) + Short(looks.equipment[6]) + Short(looks.equipment[7]) +
           ColorizationBytes(looks.tint);
}

ScriptBytes PlayerStatusBytes(const PlayerStatus& status)
{
    const std::uint8_t g1 = static_cast<std::uint8_t>((status.jump ? 1 : 0) | (status.skipCodeCheck ? 2 : 0));
    const std::uint8_t g2 = static_cast<std::uint8_t>(
        (status.firstEffect ? 1 : 0) | (status.bodyBits & 7) << 1 | (status.passable ? 0x10 : 0));
    const std::uint8_t g3 =
        static_cast<std::uint8_t>((status.z & 31) | (status.dead ? 0x20 : 0) | (status.female ? 0x40 : 0) |
                                  (status.secondEffect ? 0x80 : 0));
    // The reputation is shifted by 16000 so that negative values can be sent as unsigned: -500
    // goes out as 15500. Anything below -16000 would wrap.
    return Byte(status.id) + CompactShort(status.x) + CompactShort(status.y) +
           CompactShort(static_cast<std::uint16_t>(status.reputation + 16000)) + CompactShort(status.health) +
           CompactShort(status.mana) + CompactShort(status.updateCode) + Byte(g1) + Byte(g2) +
           Byte(status.direction) + Byte(status.primarySkillValue) + Byte(status.movementCode) + Byte(g3) +
           Byte(status.attackDivisor);
}

ScriptBytes PlayerLooksBytes(const PlayerLooks& looks)
{
    ScriptBytes bytes = Short(looks.updateCode) + Byte(looks.id) + Byte(looks.art) + Byte(looks.magicIcon) +
                        Byte(looks.primarySkill) + CompactShort(looks.maxHealth) +
                        CompactShort(looks.maxMana);
    for (int slot = 0; slot < 6; ++slot)
        bytes = bytes + CompactShort(looks.equipment[slot]);
    bytes = bytes + Byte(looks.alignment);
    for (int slot = 6; slot < 12; ++slot)
        bytes = bytes + CompactShort(looks.equipment[slot]);
    return bytes + ColorizationBytes(looks.tint);
}

ScriptBytes MapObjectRecord(const MapObjectFields& object)
{
    ScriptBytes bytes = CompactShort(object.id) + Byte(object.portal ? 1 : 0);
    if (!object.portal)
        bytes = bytes + ItemRecordBytes(object.item);
    // The nine bits of y are split, six above x in s and three at the bottom of p. For x 10 and y
    // 100, s is 10 + 36 * 512 = 18442 and p starts with 1.
    const std::uint16_t s = static_cast<std::uint16_t>((object.x & 511) | (object.y & 63) << 9);
    const std::uint8_t p = static_cast<std::uint8_t>(((object.y >> 6) & 7) | (object.z & 7) << 3 |
                                                     (object.lockedDown ? 0x40 : 0));
    return bytes + CompactShort(s) + Byte(p);
}

ScriptBytes PlantRecord(std::uint16_t id, std::uint8_t growth, std::uint8_t kind, std::uint16_t x,
                        std::uint16_t y, std::uint8_t z)
{
    return CompactShort(id) + Byte(growth) + Byte(kind) + CompactShort(x) + CompactShort(y) + Byte(z);
}

ScriptBytes FirewallRecord(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint8_t z)
{
    // Here z comes before the coordinates, unlike in PlantRecord, where it ends the record.
    return CompactShort(id) + Byte(0) + Byte(z) + CompactShort(x) + CompactShort(y);
}

ScriptBytes LengthName(std::string_view text)
{
    return Byte(static_cast<std::uint8_t>(text.size())) + Latin1(text);
}

ScriptBytes TradeStateRecord(std::uint8_t trade, std::uint8_t flags, std::uint32_t stamp,
                             const std::vector<ItemFields>& partnerItems, const ScriptBytes& appearance)
{
    ScriptBytes record = Byte(250) + Byte(trade) + Byte(flags);
    // The record has no item count, so four are written each time; entries past the fourth are
    // dropped.
    for (std::size_t slot = 0; slot < 4; ++slot)
        record = record + ItemRecordBytes(slot < partnerItems.size() ? partnerItems[slot] : ItemFields{});
    return record + Medium(stamp) + Subpacket(appearance);
}

ScriptBytes HumanoidAppearance(const std::string& name, bool female, std::uint16_t weapon)
{
    ScriptBytes equipment = Short(weapon);
    for (int part = 1; part < 8; ++part)
        equipment = equipment + Short(0);
    ScriptBytes head;
    for (int part = 0; part < 4; ++part)
        head = head + Short(0);
    // The name is wrapped twice: its own subpacket sits with the sex byte inside an outer one. For
    // "Bob" the inner part takes four bytes, so the outer length is 5.
    return Subpacket(Subpacket(Latin1(name)) + Byte(female ? 1 : 0)) + Byte(1) + Subpacket(equipment) +
           Subpacket(head) + ColorizationBytes({});
}

} // namespace Corvanth::Testing
