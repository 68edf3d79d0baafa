/*
 * Turns the named records of "magic.dat" into spell templates in a single pass. The table and the
 * descriptions are both opened before the loop, so a failure there leaves the storage as it was. A
 * record first gets its name, pictures, mana and description, and only one with a known target
 * code goes on to the action, targeting and skill.
 */
#include "MagicImporter.h"

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/Path.h"
#include "game/model/catalog/CatalogPaths.h"
#include "IniFile.h"
#include "LegacyTable.h"
#include "LegacyValues.h"

#include <array>

namespace Corvanth::Tools
{

namespace
{

constexpr std::uint32_t kRecordSize = 128;

// Indexed by the target code less 1, so codes 1 and 3 both give "Coordinates".
constexpr std::array<const char*, 4> kTargeting = {"Coordinates", "Creature", "Coordinates", "Automatic"};
// The skill of each spell class, counted from 1.
constexpr std::array<std::int32_t, 5> kClassSkills = {13, 12, 14, 15, 17};

} // namespace

void ImportMagicDat(ObjectStorage* storage, VirtualFileSystem* fileSystem)
{
    LegacyTable table(fileSystem, "magic.dat", kRecordSize);
    IniFile* descriptions = GC::New<IniFile>(MakeRef<Path>(RefPtr<VirtualFileSystem>(fileSystem), "spelldb2.dat"));
    descriptions->LoadNamingFile();

    for (std::uint32_t index = 0; index < table.GetCount(); ++index)
    {
        const LegacyFields record = table.Read(index);
        const std::string name = record.Text(4, 50);
        // A nameless record gets no template, but its index still counts, so spell numbers stay
        // equal to record positions.
        if (name.empty())
            continue;
        StorageObject* spell = storage->GetWithFlags(Model::SpellDataPath(static_cast<std::int32_t>(index)), true);
        const std::string utf8Name = LegacyToUtf8(name);
        spell->SetString("Name", utf8Name);
        spell->SetString("Class", "Spell");
        SetLegacyString(spell, "Casting Words", record.Text(54, 50));
        spell->SetString("Icon", Model::SpellIconPath(utf8Name, false));
        spell->SetString("Art", Model::SpellIconPath(utf8Name, true));
        spell->SetInteger("Mana Usage", record.I16(113));
        spell->SetInteger("Mana Usage Increment", record.I16(115));
        if (const std::string description = descriptions->GetValue("Descriptions", name); !description.empty())
            spell->SetString("Description", description);

        const std::uint8_t target = record.U8(104);
        if (target < 1 || target > kTargeting.size())
            continue;
        spell->SetString("Action", "Target");
        // Only the low byte of the 16-bit field is kept: 0x012f gives "2f".
        spell->SetString("Code", HexByte(static_cast<std::uint8_t>(record.U16(105) & 0xFF)));
        spell->SetString("Targeting", kTargeting[target - 1]);
        if (target == 3)
            spell->SetString("Targeting (legacy)", "Firewall");
        // The class byte indexes the table from 0, and the path takes the skill less 1: class 0
        // finds 13 and asks for path 12. A class past the table writes no skill.
        if (const std::uint8_t spellClass = record.U8(117); spellClass < kClassSkills.size())
            spell->SetString("Skill", Model::SkillDataPath(kClassSkills[spellClass] - 1));
    }
}

} // namespace Corvanth::Tools
