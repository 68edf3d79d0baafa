#pragma once
// A test's game script: what the test game server does after a character logged in. One step a
// line: "send C hex…" and "send-scrambled C hex…" send a packet on channel C (the second
// scrambles the payload first: byte i XOR (i + 1)); "expect C [hex…]" waits for a packet on C
// (with exactly that payload when one is given); "wait N" waits N milliseconds. Blank lines and
// "#" comments are skipped. Builders make the payload fields the hex holds. Test code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth::Testing
{

using ScriptBytes = std::vector<std::uint8_t>;

struct GameScriptStep
{
    enum class Kind
    {
        Send,
        Expect,
        Wait
    };
    Kind kind = Kind::Send;
    int channel = 0;
    bool scrambled = false;
    // For Expect: false accepts any payload.
    bool matchPayload = false;
    ScriptBytes payload;
    int milliseconds = 0;
};

class GameScript
{
public:
    // Throws std::invalid_argument "game script line N: …" for a line it cannot read.
    static GameScript Parse(std::string_view text);

    const std::vector<GameScriptStep>& GetSteps() const { return m_steps; }
    bool IsEmpty() const { return m_steps.empty(); }

private:
    std::vector<GameScriptStep> m_steps;
};

// Builders of script payloads; Hex joins them into the text of a step.
std::string Hex(const ScriptBytes& bytes);
ScriptBytes operator+(ScriptBytes first, const ScriptBytes& second);
ScriptBytes Byte(std::uint8_t value);
// Two bytes, low byte first.
ScriptBytes Short(std::uint16_t value);
// One byte with bit 7 set below 128, else two bytes, high byte first.
ScriptBytes CompactShort(std::uint16_t value);
ScriptBytes Medium(std::uint32_t value);
ScriptBytes Long(std::uint32_t value);
// The packet codec's tagged chat values: Latin-1 text ('s'), UTF-16 text ('S'), number ('i').
ScriptBytes ChatValue(std::u16string_view text);
ScriptBytes ChatNumber(std::uint16_t value);
ScriptBytes Latin1(std::string_view text);
// A length byte and that many Latin-1 bytes (the names of the guild replies).
ScriptBytes LengthName(std::string_view text);
// A length-prefixed subpacket of the bytes.
ScriptBytes Subpacket(const ScriptBytes& bytes);
// Byte i XOR (i + 1), as the server scrambles a payload.
ScriptBytes Scrambled(ScriptBytes bytes);

// What an item record describes; fields left 0 are left out of the record.
struct ItemFields
{
    std::uint16_t objectNumber = 0;
    std::uint8_t modifier = 0;
    std::uint8_t secondNumber = 0;
    std::uint32_t quantity = 0;
    std::uint8_t usesLeft = 0;
    std::uint8_t currentDurability = 0;
    std::uint8_t maximumDurability = 0;
    bool named = false;
    std::uint16_t nameKey = 0;
    // Sent when not empty (at most 31 bytes); else the record names the key only.
    std::string name = {};
};
// The bit-packed item record; ItemRecordBytes({}) is "no item".
ScriptBytes ItemRecordBytes(const ItemFields& item);

// A trade's state record (channel 57, record 250): trade number, flags, the partner's four item
// records (no item where none is given), the stamp and the partner's appearance record (empty
// unless given).
ScriptBytes TradeStateRecord(std::uint8_t trade, std::uint8_t flags, std::uint32_t stamp,
                             const std::vector<ItemFields>& partnerItems = {}, const ScriptBytes& appearance = {});
// The appearance record of a humanoid with that name, the neutral tint and nothing worn but the
// weapon of that old object number (0: none).
ScriptBytes HumanoidAppearance(const std::string& name, bool female, std::uint16_t weapon = 0);

// The own equipment (channel 71, sent scrambled; these are the plain bytes): the body byte, then
// the sixteen slots in the packet's order (weapon, armor, shield, helmet, gloves, boots, cape,
// greaves, amulet, ring 1, ring 2, quiver, hair, beard, sideburns, moustache).
ScriptBytes EquipmentBytes(std::uint8_t body, const std::vector<ItemFields>& slots);
// One occupied inventory cell (channel 150), numbered 1 to 40.
ScriptBytes InventoryRecord(std::uint8_t cell, const ItemFields& item);

// A full creature record (kind 0) of channel 6; a tile value below 2^23 (z 0, health 96 or more)
// takes the three-byte form.
struct CreatureFields
{
    std::uint16_t id = 0;
    std::uint8_t relation = 0;
    std::uint8_t classCode = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    std::uint8_t health = 127;
    std::uint8_t mana = 0;
    std::uint8_t direction = 0;
    std::uint8_t levelTens = 0;
    bool frozen = false;
};
ScriptBytes CreatureRecord(const CreatureFields& creature);
// A vitals record (kind 1) with the packed value V.
ScriptBytes CreatureVitals(std::uint16_t id, std::uint16_t value);

// The tint fields that creature and player looks end with; the defaults are the neutral tint.
struct ColorizationFields
{
    std::uint8_t red = 128;
    std::uint8_t green = 128;
    std::uint8_t blue = 128;
    std::uint32_t hue = 0;
    std::uint16_t saturation = 1000;
    std::uint16_t value = 1000;
};
ScriptBytes ColorizationBytes(const ColorizationFields& tint);

// A creature's looks (channel 77); the equipment is in the record's order: weapon, shield,
// helmet, gloves, boots, armor, then cape and greaves.
struct CreatureLooks
{
    std::uint8_t map = 0;
    std::uint16_t id = 0;
    // Padded with spaces to 16 bytes.
    std::string name = {};
    std::uint16_t art = 0;
    std::uint16_t equipment[8] = {};
    std::uint8_t body = 0;
    ColorizationFields tint = {};
};
ScriptBytes CreatureLooksBytes(const CreatureLooks& looks);

// A player's status (channel 73, sent scrambled; these are the plain bytes).
struct PlayerStatus
{
    std::uint8_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    std::int16_t reputation = 0;
    std::uint16_t health = 0;
    std::uint16_t mana = 0;
    std::uint16_t updateCode = 0;
    bool jump = false;
    bool skipCodeCheck = false;
    bool firstEffect = false;
    // Body bits 1-3; bit 0 is the sex.
    std::uint8_t bodyBits = 0;
    bool female = false;
    bool passable = false;
    std::uint8_t direction = 0;
    std::uint8_t primarySkillValue = 0;
    std::uint8_t movementCode = 0;
    bool dead = false;
    bool secondEffect = false;
    std::uint8_t attackDivisor = 1;
};
ScriptBytes PlayerStatusBytes(const PlayerStatus& status);

// A player's full update (channel 74, sent scrambled; these are the plain bytes). The equipment
// is in the record's order: armor, helmet, shield, gloves, boots, weapon, then hair, beard,
// greaves, cape, sideburns, moustache.
struct PlayerLooks
{
    std::uint16_t updateCode = 0;
    std::uint8_t id = 0;
    std::uint8_t art = 0;
    std::uint8_t magicIcon = 0;
    std::uint8_t primarySkill = 0;
    std::uint16_t maxHealth = 0;
    std::uint16_t maxMana = 0;
    std::uint16_t equipment[12] = {};
    std::uint8_t alignment = 0;
    ColorizationFields tint = {};
};
ScriptBytes PlayerLooksBytes(const PlayerLooks& looks);

// An item on the map or a portal (channels 141-143): with portal set the item is left out.
struct MapObjectFields
{
    std::uint16_t id = 0;
    bool portal = false;
    ItemFields item = {};
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    bool lockedDown = false;
};
ScriptBytes MapObjectRecord(const MapObjectFields& object);
// A plant record (channel 104, sent scrambled) and a firewall record (156).
ScriptBytes PlantRecord(std::uint16_t id, std::uint8_t growth, std::uint8_t kind, std::uint16_t x,
                        std::uint16_t y, std::uint8_t z);
ScriptBytes FirewallRecord(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint8_t z);

} // namespace Corvanth::Testing
