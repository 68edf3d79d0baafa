/*
 * Builds the relative paths under which numbered or named game content is stored. Most functions
 * pass a pattern to FillIndex or FillTile, which put the numbers into its placeholders and convert
 * the result to UTF-8; icons are joined from a folder and a name. Nothing here checks that a path
 * exists. Some numbers are shifted by one on the way, so a number must go to the function of its
 * own kind.
 */
#include "CatalogPaths.h"

#include "core/Text.h"

namespace Corvanth::Model
{

namespace
{

std::string FillIndex(std::u16string pattern, std::int64_t index)
{
    ReplacePlaceholder(pattern, u"Index", Int64ToWString(index));
    return ToUtf8(pattern);
}

std::string FillTile(std::u16string pattern, std::int32_t id, std::int32_t subId)
{
    // The id counts from 0 and the file names from 1, while the sub-id is used unchanged: wall
    // data 0, 3 gives "Data/Tiles/Legacy/Walls/1.xml#3". Widening before the addition keeps the
    // largest 32-bit id from overflowing.
    ReplacePlaceholder(pattern, u"ID", Int64ToWString(static_cast<std::int64_t>(id) + 1));
    ReplacePlaceholder(pattern, u"SubID", IntToWString(subId));
    return ToUtf8(pattern);
}

std::string IconPath(std::string_view folder, std::string_view name, bool picture)
{
    std::string path(folder);
    path += name;
    // The name "Fire" in "Art/Spells/" gives "Art/Spells/Fire (icon).png", or
    // "Art/Spells/Fire.png" for the picture.
    if (!picture)
        path += " (icon)";
    return path + ".png";
}

} // namespace

std::string ObjectDataPath(std::int32_t number)
{
    // Object numbers are used as they are: 7 gives "Data/Objects/7.xml".
    return FillIndex(u"Data/Objects/{Index}.xml", number);
}

std::string SkillDataPath(std::int32_t number)
{
    // Unlike objects, skills are shifted: number 0 is "Data/Skills/1.xml".
    return FillIndex(u"Data/Skills/{Index}.xml", static_cast<std::int64_t>(number) + 1);
}

std::string SpellDataPath(std::int32_t number)
{
    return FillIndex(u"Data/Spells/{Index}.xml", static_cast<std::int64_t>(number) + 1);
}

std::string SoundEffectPath(std::int32_t number)
{
    return FillIndex(u"SfxDir/snd{Index}.wav", number);
}

std::string MusicPath(std::int32_t number)
{
    return FillIndex(u"MusDir/m{Index}.mid", number);
}

std::string CreatureArtPath(std::int32_t number)
{
    return FillIndex(u"Art/Isometric 2D/Creatures/Legacy/{Index}.xml", number);
}

std::string CreatureDataPath(std::int32_t number)
{
    return FillIndex(u"Data/Creatures/{Index}.xml", number);
}

std::string ModifierDataPath(std::int32_t number)
{
    return FillIndex(u"Data/Objects/Modifiers/{Index}.xml", number);
}

std::string WallArtPath(std::int32_t id, std::int32_t subId)
{
    return FillTile(u"Art/Isometric 2D/Tiles/Legacy/Walls/{ID}.xml#{SubID}", id, subId);
}

std::string WallDataPath(std::int32_t id, std::int32_t subId)
{
    return FillTile(u"Data/Tiles/Legacy/Walls/{ID}.xml#{SubID}", id, subId);
}

std::string GroundArtPath(std::int32_t id, std::int32_t subId)
{
    return FillTile(u"Art/Isometric 2D/Tiles/Legacy/Ground/{ID}.xml#{SubID}", id, subId);
}

std::string GroundDataPath(std::int32_t id, std::int32_t subId)
{
    return FillTile(u"Data/Tiles/Legacy/Ground/{ID}.xml#{SubID}", id, subId);
}

std::string CreatureTemplatePath()
{
    return "Data/Creatures/Templates/Creature.xml";
}

std::string SexName(bool female)
{
    return female ? "Female" : "Male";
}

std::string SpellIconPath(std::string_view name, bool picture)
{
    return IconPath("Art/Spells/", name, picture);
}

std::string SkillIconPath(std::string_view name, bool picture)
{
    return IconPath("Art/Skills/", name, picture);
}

} // namespace Corvanth::Model
