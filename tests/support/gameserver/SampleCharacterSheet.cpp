#include "gameserver/SampleCharacterSheet.h"

namespace Corvanth::Testing
{

ScriptBytes SampleSpellList()
{
    // The file number, then the base and current level.
    ScriptBytes payload;
    for (const SampleSpell& spell : kSampleSpells)
        payload = payload + CompactShort(spell.number) + Byte(1) + Byte(1);
    return payload;
}

ScriptBytes SampleSkillList()
{
    ScriptBytes payload;
    for (const SampleSkill& skill : kSampleSkills)
        payload = payload + Byte(skill.number) + Byte(skill.whole) + Byte(skill.hundredths);
    return payload;
}

} // namespace Corvanth::Testing
