#pragma once
// The record of one NPC script with the NPC's appearance, as the script editor edits it and the
// GM script operations load and save it. A plain value; any thread.

#include <cstdint>
#include <string>

namespace Corvanth
{

struct NpcScriptInfo
{
    std::u16string name;
    std::u16string npcName;
    std::int16_t picture = 0;
    std::int16_t weapon = 0;
    std::int16_t shield = 0;
    std::int16_t helmet = 0;
    std::int16_t gauntlets = 0;
    std::int16_t boots = 0;
    std::int16_t armor = 0;
    std::int16_t cape = 0;
    std::int16_t greaves = 479;
    std::uint8_t sex = 0;
    std::uint8_t reserved = 0;
    float hue = 0.0f;
    float saturation = 100.0f;
    float value = 100.0f;
    std::uint8_t red = 128;
    std::uint8_t green = 128;
    std::uint8_t blue = 128;
    std::u16string script;

    // Nothing the editor would save: no NPC name, appearance, sex or script (the name, cape,
    // greaves and colours are not looked at).
    bool IsEmpty() const;
};

} // namespace Corvanth
