#pragma once
// The numbered catalog: turns the numbers by which the server and the old data files name game
// data (object 57, spell 12, wall 7 of set 3) into the key paths of their documents and the paths
// of their art and sound files. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth::Model
{

std::string ObjectDataPath(std::int32_t number);
// Skills and spells count from 1 in their file names: number 0 is "Data/Skills/1.xml".
std::string SkillDataPath(std::int32_t number);
std::string SpellDataPath(std::int32_t number);
std::string SoundEffectPath(std::int32_t number);
std::string MusicPath(std::int32_t number);
std::string CreatureArtPath(std::int32_t number);
std::string CreatureDataPath(std::int32_t number);
std::string ModifierDataPath(std::int32_t number);
// Sets count from 1, the sub-number is kept: (2, 5) is ".../Walls/3.xml#5".
std::string WallArtPath(std::int32_t id, std::int32_t subId);
std::string WallDataPath(std::int32_t id, std::int32_t subId);
std::string GroundArtPath(std::int32_t id, std::int32_t subId);
std::string GroundDataPath(std::int32_t id, std::int32_t subId);

// "Data/Creatures/Templates/Creature.xml".
std::string CreatureTemplatePath();
std::string SexName(bool female);
// "Art/Spells/<name> (icon).png", or "Art/Spells/<name>.png" for the picture.
std::string SpellIconPath(std::string_view name, bool picture);
std::string SkillIconPath(std::string_view name, bool picture);

} // namespace Corvanth::Model
