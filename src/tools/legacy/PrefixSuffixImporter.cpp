/*
 * Turns each fixed-size record of the modifier table into one storage template, numbered by the
 * record's index. The index's parity decides whether the name goes before or after the object
 * name. The numbers are signed 16-bit fields at fixed offsets, and a zero field writes nothing.
 * Nothing here saves the templates; they stay in the storage for the caller.
 */
#include "PrefixSuffixImporter.h"

#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "LegacyTable.h"
#include "LegacyValues.h"

namespace Corvanth::Tools
{

namespace
{

constexpr std::uint32_t kRecordSize = 134;

struct BonusField
{
    std::size_t offset;
    const char* group;
    const char* name;
};

constexpr BonusField kStats[] = {
    {34, "Stat", "Stamina"}, {36, "Stat", "Intelligence"}, {38, "Stat", "Magic"},
    {40, "Stat", "Agility"}, {42, "Stat", "Defense"},      {44, "Stat", "Strength"},
};

// The group keeps equal names apart: Damage Magic here is a percentage, while Stat Magic above is
// a flat amount.
constexpr BonusField kPercentages[] = {
    {58, "Damage", "Holy"},           {60, "Damage", "Lightning"},         {62, "Damage", "Fire"},
    {64, "Damage", "Magic"},          {66, "Probability", "Paralysis"},    {68, "Probability", "Knockback"},
};

} // namespace

void WriteResistanceBonuses(StorageObject* object, const LegacyResistances& resistances)
{
    for (std::size_t index = 0; index < resistances.size(); ++index)
    {
        if (resistances[index] != 0)
            SetBonus(object, "Resistance", kLegacyResistanceNames[index], PercentBonusText(resistances[index]));
    }
}

void ImportPrefixSuffixDat(ObjectStorage* storage, VirtualFileSystem* fileSystem)
{
    LegacyTable table(fileSystem, "prefsuff.dat", kRecordSize);
    for (std::uint32_t index = 0; index < table.GetCount(); ++index)
    {
        const LegacyFields record = table.Read(index);
        StorageObject* modifier = storage->GetWithFlags(Model::ModifierDataPath(static_cast<std::int32_t>(index)), true);

        // The game fills "{Object Name}" in later.
        std::u16string format = index % 2 == 0 ? u"{Prefix} {Object Name}" : u"{Object Name} {Suffix}";
        // Only the affix is filled in: record 0 named "Fine" gives "Fine {Object Name}", record 1
        // named "of Might" gives "{Object Name} of Might".
        ReplacePlaceholder(format, index % 2 == 0 ? u"Prefix" : u"Suffix", FromLatin1(record.Text(0, 32)));
        modifier->SetText("Format", format);

        for (const BonusField& stat : kStats)
        {
            if (const std::int16_t value = record.I16(stat.offset); value != 0)
                SetBonus(modifier, stat.group, stat.name, FlatBonusText(value));
        }
        for (const BonusField& bonus : kPercentages)
        {
            if (const std::int16_t value = record.I16(bonus.offset); value != 0)
                SetBonus(modifier, bonus.group, bonus.name, PercentBonusText(value));
        }
        if (const std::int16_t durability = record.I16(70); durability != 0)
            SetBonus(modifier, "Durability", PercentBonusText(durability));

        // The six values lie at offsets 46 to 56, between the stats, which end at 44, and the
        // percentages, which start at 58. Their order in the record must match
        // kLegacyResistanceNames, since only the index links a value to its name.
        LegacyResistances resistances{};
        for (std::size_t resistance = 0; resistance < resistances.size(); ++resistance)
            resistances[resistance] = record.I16(46 + 2 * resistance);
        WriteResistanceBonuses(modifier, resistances);

        // The price change is a plain string of the template, not one of its bonuses.
        if (const std::int16_t priceChange = record.I16(72); priceChange != 0)
            modifier->SetString("Recommended Price Change", PercentBonusText(priceChange));
    }
}

} // namespace Corvanth::Tools
