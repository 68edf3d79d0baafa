/*
 * Converts creature records, each joined with the art resource it points to, into creature
 * templates. ImportMonstersDat opens both tables, pairs a record with its optional resource and
 * passes the two to ImportMonster, which writes the keys in one pass. Humanoids are built from a
 * body and embedded equipment, other creatures from an art number and sounds. Steps that need the
 * resource are skipped, or fall back to a fixed value, when there is none.
 */
#include "MonstersImporter.h"

#include "data/storage/KeyRef.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyArt.h"
#include "game/model/items/LightInfo.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "world/sprites/LegacyColorTable.h"
#include "LegacyTable.h"
#include "LegacyValues.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace Corvanth::Tools
{

namespace
{

constexpr std::uint32_t kRecordSize = 1072;
constexpr std::uint32_t kResourceSize = 40;
// Bodies 0 and 1 (the plain humans) wear these greaves under their armor.
constexpr std::int32_t kDefaultGreaves = 479;

constexpr std::array<const char*, 6> kEquipmentSlots = {"Armor", "Shield", "Weapon", "Gloves", "Boots", "Helmet"};

// Picks the colour matrix by the record's effect type; a type not listed gives the identity. It
// also writes to the creature in one case, type 6, so it is not a pure calculation.
Matrix4 Colouring(const LegacyFields& record, StorageObject* creature)
{
    const std::uint16_t type = record.U16(775);
    // Parameter n is the 16-bit field at 777 + 2n, so parameter(1) reads offset 779.
    const auto parameter = [&record](int number) { return record.U16(777 + 2 * static_cast<std::size_t>(number)); };
    // The division is done in double: 127 over 127 gives the factor 1.0, and 254 gives 2.0.
    const auto ratio = [](double value, double divisor) { return static_cast<float>(value / divisor); };
    switch (type)
    {
    // Type 6 is type 1 with the cycling flag added, hence the fall-through to the same scale.
    case 6:
        creature->SetBoolean("Trippy Color Cycling", true);
        [[fallthrough]];
    case 1:
        return ColorMatrix::Scale(ratio(parameter(1), 127), ratio(parameter(2), 127), ratio(parameter(3), 127), false);
    case 2:
        return ColorMatrix::Shadow(0.5f);
    case 3:
        return ColorMatrix::RgbScaleZeroAlpha(1);
    case 4:
        return ColorMatrix::UniformScale(ratio(parameter(1), 255));
    case 7:
        return MakeLegacyColorMatrix(DecodeLegacyColorBytes(record.Data(1029)), DecodeLegacyColorBytes(record.Data(1041)));
    case 9:
    {
        // Type 9 passes the two colours in the opposite order to type 7, then scales the result by
        // parameter 1.
        Matrix4 matrix = MakeLegacyColorMatrix(DecodeLegacyColorBytes(record.Data(1041)),
                                               DecodeLegacyColorBytes(record.Data(1029)));
        Matrix4Multiply(matrix, ColorMatrix::UniformScale(ratio(parameter(1), 255)), matrix);
        return matrix;
    }
    default:
        return Matrix4::Identity();
    }
}

// Writes one creature. The resource may be absent, so each use of it has to test for that first,
// as the ones below do.
void ImportMonster(ObjectStorage* storage, std::uint32_t index, const LegacyFields& record,
                   const std::optional<LegacyFields>& resource)
{
    // Creature numbers start at 1: record 0 becomes creature 1.
    StorageObject* creature = storage->GetWithFlags(Model::CreatureDataPath(static_cast<std::int32_t>(index) + 1), true);
    creature->ChangeParent(storage->Get(Model::CreatureTemplatePath()));

    creature->SetInteger("Max Health", record.U16(14));
    if (const std::uint16_t mana = record.U16(266); mana > 0)
        creature->SetInteger("Max Mana", mana);

    const std::string name = record.Text(0, 14);
    std::array<std::string, 5> ranks;
    // Rank names are written only if at least one differs from the base name; an empty one counts
    // as different. Once that is so, each rank that is not empty is written, even one equal to the
    // base name.
    bool allEqual = true;
    for (std::size_t rank = 0; rank < ranks.size(); ++rank)
    {
        ranks[rank] = record.Text(438 + 20 * rank, 20);
        allEqual = allEqual && ranks[rank] == name;
    }
    // A name that begins with "-" is not stored, though it still took part in the rank comparison
    // above.
    if (!name.starts_with("-"))
        SetLegacyString(creature, "Name", name);
    for (std::size_t rank = 0; rank < ranks.size() && !allEqual; ++rank)
    {
        if (!ranks[rank].empty())
            SetLegacyString(creature, "Name (rank " + std::to_string(rank + 1) + ")", ranks[rank]);
    }

    const bool peaceful = record.U16(62) != 0;
    const bool humanoid = record.U8(905) != 0;
    // Writes true or nothing: a clear field leaves the key as it is and does not store false.
    const auto flag = [creature](const char* key, bool set)
    {
        if (set)
            creature->SetBoolean(key, true);
    };
    flag("Aquatic", resource && resource->U8(22) != 0);
    flag("Bleeds", record.U8(564) != 0);
    flag("Flying", resource && resource->U8(10) != 0);
    flag("Guard", record.U16(64) != 0);
    flag("Holds Conversation", record.U32(771) != 0);
    flag("Immortal", record.U8(565) != 0);
    flag("Placeholder (Legacy)", record.U8(928) != 0);
    flag("Peaceful", peaceful);
    // Bit 0 of byte 1026 switches the protection off, so a peaceful creature is protected while
    // that bit is clear.
    flag("Protected by Guards", peaceful && (record.U8(1026) & 1) == 0);
    flag("Undead", record.U8(70) != 0);

    if (humanoid)
    {
        // Bodies run from 0 to 5. A higher number becomes 0, and so also gets the default greaves
        // below.
        std::uint8_t body = record.U8(906);
        if (body > 5)
            body = 0;
        creature->SetBoolean("Humanoid", true);
        creature->SetInteger("Body", Model::LegacyBodyArt(body));
        creature->SetString("Sex", Model::SexName((body & 1) != 0));
        // The slots' object numbers are 16-bit fields in the order of kEquipmentSlots: Armor at
        // 907, Weapon at 911, Helmet at 917. Reordering the array would put items in the wrong
        // slots.
        for (std::size_t slot = 0; slot < kEquipmentSlots.size(); ++slot)
            AddLegacyEquipment(storage, creature, kEquipmentSlots[slot], record.U16(907 + 2 * slot));
        if (body <= 1)
            AddLegacyEquipment(storage, creature, "Greaves", kDefaultGreaves);
    }

    std::string colorization;
    ColorEffect::DescribeTo(false, Colouring(record, creature), colorization);
    if (!colorization.empty())
        creature->SetString("Colorization", colorization);

    const std::uint16_t stretchWidth = record.U16(972);
    const std::uint16_t stretchHeight = record.U16(974);
    // All four sizes must be above zero, because the resource's are the divisors. A stretch width
    // of 60 on a resource 40 wide gives 1.5; equal sizes write no key.
    if (resource && stretchWidth > 0 && stretchHeight > 0 && resource->U32(0) > 0 && resource->U32(4) > 0)
    {
        if (stretchWidth != resource->U32(0))
            creature->SetFloat("Stretch X", static_cast<float>(static_cast<double>(stretchWidth) / resource->U32(0)));
        if (stretchHeight != resource->U32(4))
            creature->SetFloat("Stretch Y", static_cast<float>(static_cast<double>(stretchHeight) / resource->U32(4)));
    }

    if (!humanoid && resource)
    {
        if (const std::uint16_t sound = resource->U16(36); sound != 0)
            creature->SetString("Sound (take damage)", Model::SoundEffectPath(sound));
        if (const std::uint16_t sound = resource->U16(38); sound != 0)
            creature->SetString("Sound (battle cry)", Model::SoundEffectPath(sound));
        // The resource number doubles as the art number, moved up by 4000: 12 gives 4012.
        creature->SetInteger("Art", record.U16(20) + 4000);
    }

    if (const std::uint16_t radius = record.U16(960); radius > 0)
    {
        Model::LightInfo light;
        // The colour bytes 0 to 255 become 0.0 to 1.0, while the radius is taken over unscaled.
        light.red = static_cast<float>(record.U8(962) / 255.0);
        light.green = static_cast<float>(record.U8(963) / 255.0);
        light.blue = static_cast<float>(record.U8(964) / 255.0);
        light.radius = radius;
        Model::LightInfo::WriteToData(light, creature);
    }
    if (const std::uint8_t particle = record.U8(965); particle > 0)
        creature->SetInteger("Attack Particle (Legacy)", particle);
    if (const std::uint8_t particle = record.U8(966); particle > 0)
        creature->SetInteger("Death Particle (Legacy)", particle);

    // The lower limit of 3 keeps a zero byte from dividing by zero and caps the rate at about
    // 7.41. Humanoids and creatures without a resource use 9, which gives about 2.47.
    const int attackDivisor = !humanoid && resource ? std::max<int>(3, resource->U8(19)) : 9;
    creature->SetFloat("Attack Rate", static_cast<float>(22.222 / attackDivisor));
    // The added 1 allows a field of 0: 0 gives 5.555 and 4 gives 1.111.
    creature->SetFloat("Movement Rate", static_cast<float>(5.555 / (record.U16(58) + 1)));
    if (const std::uint32_t experience = record.U32(557); experience != 0)
        creature->SetInteger("Experience Received When Killed", static_cast<std::int32_t>(experience));

    if (const std::string lore = record.Text(569, 200); !lore.empty())
    {
        SetLegacyString(creature, "Animal Lore", lore);
        // The skill has a meaning only beside a lore text, so it is written only with one.
        creature->SetInteger("Animal Lore Skill", record.U16(769));
    }
    for (std::size_t resistance = 0; resistance < kLegacyResistanceNames.size(); ++resistance)
    {
        // The byte is read as unsigned hundredths: 25 is stored as 0.25.
        if (const std::uint8_t value = record.U8(547 + resistance); value != 0)
            creature->SetFloat(FormatSubKey("Resistance", kLegacyResistanceNames[resistance]),
                               static_cast<float>(value / 100.0));
    }
}

} // namespace

void AddLegacyEquipment(ObjectStorage* storage, StorageObject* creature, std::string_view slot, std::int32_t number)
{
    if (number <= 0)
        return;
    const std::string key = FormatSubKey("Equipment", slot);
    // Fetched before the creature is changed, so a missing template leaves its equipment as it
    // was.
    StorageObject* objectTemplate = storage->Get(Model::ObjectDataPath(number));
    // The equipment of an earlier run keeps what it holds of its own and only gets its template
    // again: a fresh object would leave the old one listed beside it in the template's children.
    if (StorageObject* earlier = creature->GetOwnEmbed(key); earlier != nullptr)
    {
        earlier->ChangeParent(objectTemplate);
        return;
    }
    creature->SetEmbed(key, storage->CreateObject(objectTemplate));
}

void ImportMonstersDat(ObjectStorage* storage, VirtualFileSystem* fileSystem)
{
    LegacyTable monsters(fileSystem, "monsters.dat", kRecordSize);
    LegacyTable resources(fileSystem, "resource.msl", kResourceSize);
    for (std::uint32_t index = 0; index < monsters.GetCount(); ++index)
    {
        const LegacyFields record = monsters.Read(index);
        std::optional<LegacyFields> resource;
        // Resource numbers count from 1, so number 1 reads record 0. Zero or a number past the
        // table leaves the resource empty, and the creature is still converted.
        if (const std::uint16_t number = record.U16(20); number >= 1 && number <= resources.GetCount())
            resource = resources.Read(number - 1u);
        ImportMonster(storage, index, record, resource);
    }
}

} // namespace Corvanth::Tools
