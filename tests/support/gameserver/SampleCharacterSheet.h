#pragma once
// What the sample world's player knows: eight spells of the sample data (three of them of the
// necromancy school, none of thaumaturgy) and two skills, whose values and names sort opposite
// ways. Sent when the player enters. Test code.

#include "gameserver/GameScript.h"

#include <array>
#include <cstdint>

namespace Corvanth::Testing
{

struct SampleSpell
{
    // "Data/Spells/<number>.xml".
    std::uint16_t number;
    const char* name;
    // The school's skill, "Data/Skills/<school>.xml".
    std::int32_t school;
};

struct SampleSkill
{
    std::uint8_t number;
    const char* name;
    std::uint8_t whole;
    std::uint8_t hundredths;
};

inline constexpr std::array<SampleSpell, 8> kSampleSpells = {{{2, "Fireball", 14},
                                                               {3, "Frost Nova", 14},
                                                               {4, "Lightning", 14},
                                                               {5, "Blink", 12},
                                                               {6, "Arcane Bolt", 12},
                                                               {7, "Drain Life", 13},
                                                               {8, "Raise Dead", 13},
                                                               {9, "Wither", 13}}};
// 12.5 Thaumaturgy and 3.25 Necromancy: the lower value sorts first by name.
inline constexpr std::array<SampleSkill, 2> kSampleSkills = {{{11, "Thaumaturgy", 12, 50}, {13, "Necromancy", 3, 25}}};

// The payloads of the spell list (channel 17) and the skill list (channel 22).
ScriptBytes SampleSpellList();
ScriptBytes SampleSkillList();

} // namespace Corvanth::Testing
