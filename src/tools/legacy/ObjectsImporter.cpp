/*
 * Converts the records of "objects.dat" into item templates numbered by record position. KindOf
 * turns the type byte into a kind template, an art slot and an armor flag, and these steer what
 * ImportObject reads after that. One offset can mean different things by type: 67 is a potion's
 * effect or a piece of armor's value, 69 a potion's points or a weapon's speed, 76 a female art
 * number or a weapon's damage. A field must therefore be read only under its type's condition.
 */
#include "ObjectsImporter.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyArt.h"
#include "game/model/items/LightInfo.h"
#include "game/model/values/ValueRange.h"
#include "media/art/ArtDatabase.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "PrefixSuffixImporter.h"
#include "world/sprites/LegacyColorTable.h"
#include "LegacyTable.h"
#include "LegacyValues.h"

#include <algorithm>
#include <optional>

namespace Corvanth::Tools
{

namespace
{

constexpr std::uint32_t kRecordSize = 499;
constexpr std::uint8_t kWeapon = 1;
constexpr std::uint8_t kArmor = 5;
constexpr std::uint8_t kPotion = 8;
constexpr std::uint8_t kGloves = 14;
constexpr std::uint8_t kHairstyle = 15;
// Compared with the weapon kind at offset 71, not with the item type, so sharing the value 5 with
// kArmor does no harm.
constexpr std::uint8_t kBow = 5;

// What an item type is: its kind template, and for equippable types the equipment slot whose
// art group places its art numbers.
struct ItemKind
{
    // These defaults describe a plain object that cannot be worn, which is what KindOf answers for
    // a type it does not list.
    std::string name = "Object";
    bool equippable = false;
    std::optional<std::int32_t> slot;
    bool carriesArmor = false;
};

ItemKind KindOf(std::uint8_t type)
{
    switch (type)
    {
    case 1:
        // Slot 0 is a real slot, which is why a missing slot is an empty optional and not 0.
        return {"Weapon", true, 0, false};
    case 2:
    case 24:
        // Rings can be worn but have no art group: they get durability values but no art keys.
        return {"Ring", true, std::nullopt, false};
    case 3:
        return {"Shield", true, 8, true};
    case 4:
        return {"Helmet", true, 7, true};
    case 5:
        return {"Armor", true, 3, true};
    case 8:
        return {"Potion", false, std::nullopt, false};
    case 9:
        return {"Spellbook", false, std::nullopt, false};
    case 14:
        return {"Gloves", true, 2, true};
    case 15:
        // A hairstyle has a slot but carries no armor, so the choice of art by sex has to name it
        // separately.
        return {"Hairstyle", true, 6, false};
    case 16:
        return {"Boots", true, 4, true};
    case 20:
        return {"Scroll", false, std::nullopt, false};
    case 22:
        return {"Cape", true, 5, true};
    case 23:
        return {"Greaves", true, 9, true};
    default:
        return {};
    }
}

// Indexed by the weapon kind less 1: kind 5 gives "Weapons/Bow".
constexpr const char* kWeaponKinds[] = {"Weapons/Sword", "Weapons/Mace", "Weapons/Axe", "Weapons/Staff",
                                        "Weapons/Bow"};

// Picks the text by effect number and puts the points in: effect 1 with 30 points gives "Restores
// 30 Health". An unknown effect returns its text at once, without the points.
std::u16string PotionEffectText(std::uint16_t effect, std::uint16_t points)
{
    std::u16string text;
    switch (effect)
    {
    case 1:
        text = u"Restores {Points} Health";
        break;
    case 2:
        text = u"Restores {Points} Mana";
        break;
    case 3:
        text = u"Cures {Points} Poison";
        break;
    case 4:
        text = u"Adds One Stat Point";
        break;
    case 5:
        text = u"Restores {Points} Health and Mana";
        break;
    case 6:
        text = u"Relieves {Points} Hunger";
        break;
    case 7:
        text = u"Improves Night Vision";
        break;
    case 8:
        text = u"Reveals Disguised Creatures";
        break;
    case 9:
        text = u"Raises Metabolism";
        break;
    case 10:
        text = u"Restores {Points} Energy";
        break;
    case 19:
        text = u"Sacrificeable";
        break;
    default:
        return u"Unknown Effect";
    }
    ReplacePlaceholder(text, u"Points", IntToWString(points));
    return text;
}

bool HasArt(std::int64_t number)
{
    // The range is tested on the 64-bit number, before the cast could turn an outsized one into
    // some other art number.
    return number >= INT32_MIN && number <= INT32_MAX &&
           !ArtDatabase::GetFilename(static_cast<std::int32_t>(number)).empty();
}

// A picture key and its female form, which exists only where the art database has the file.
void SetPicture(StorageObject* item, const std::string& key, std::int32_t picture)
{
    // Zero means no picture and writes no key. Picture 300 is stored as 5300, and its female form
    // as 15300 if that file exists.
    if (picture <= 0)
        return;
    item->SetInteger(key, picture + 5000);
    if (HasArt(picture + 15000))
        item->SetInteger(key + " (sex: Female)", picture + 15000);
}

void SetPortrait(StorageObject* item, const std::string& key, std::int32_t art)
{
    // A result of 0 means that the art has no portrait, and the key is left out.
    if (const std::int32_t portrait = Model::LegacyCreaturePartArt(art); portrait != 0)
        item->SetInteger(key, portrait);
}

// The flat bonus, replaced by the percentage when both are set.
void SetFlatThenPercent(StorageObject* item, std::string_view name, std::int32_t flat, std::int32_t hundredths,
                        std::string_view group = {})
{
    // Both texts go to the same key, so the order of the two calls below decides which one stays:
    // 5 flat and 20 hundredths end as "+20%". An empty group selects the shorter key form.
    const auto set = [&](const std::string& text)
    {
        if (group.empty())
            SetBonus(item, name, text);
        else
            SetBonus(item, group, name, text);
    };
    if (flat != 0)
        set(FlatBonusText(flat));
    if (hundredths != 0)
        set(PercentBonusText(hundredths));
}

// Builds the item's colour matrix in three steps whose order counts: the channel scale, the
// transparency multiplied into it, and last the two-colour mapping.
Matrix4 Colouring(const LegacyFields& record)
{
    Matrix4 matrix = Matrix4::Identity();
    // Byte 78 alone decides whether the channels are scaled. A channel counts sixteenths above
    // 100: 108 gives 0.5 and 116 gives 1.0.
    if (record.U8(78) >= 100)
        matrix = ColorMatrix::Scale(static_cast<float>((record.U8(78) - 100) * 0.0625),
                                    static_cast<float>((record.U8(79) - 100) * 0.0625),
                                    static_cast<float>((record.U8(80) - 100) * 0.0625), false);
    if (const std::uint8_t transparency = record.U8(187); transparency > 0)
    {
        // The field counts in steps of 1/31: 10 leaves a factor of about 0.68, and 31 leaves 0.
        Matrix4Multiply(matrix, matrix, ColorMatrix::UniformScale(static_cast<float>(1.0 - transparency / 31.0)));
    }
    // Assigned, not multiplied: when this bit is set, the scale and the transparency from above
    // are dropped.
    if ((record.U8(227) & 1) != 0)
        matrix = MakeLegacyColorMatrix(DecodeLegacyColorBytes(record.Data(228)),
                                       DecodeLegacyColorBytes(record.Data(240)));
    return matrix;
}

void ImportObject(ObjectStorage* storage, std::uint32_t index, const LegacyFields& record)
{
    const std::uint8_t type = record.U8(54);
    ItemKind kind = KindOf(type);
    const std::uint8_t weaponKind = record.U8(71);
    const std::uint16_t effect = record.U16(67);
    // Weapon kinds outside 1 to 5 keep the general "Weapon" template.
    if (type == kWeapon && weaponKind >= 1 && weaponKind <= 5)
        kind.name = kWeaponKinds[weaponKind - 1];
    // Effect 6 is the one that relieves hunger, so such a potion is placed under the food
    // template.
    if (type == kPotion && effect == 6)
        kind.name = "Potions/Food";
    // The high byte lies far from the low one: 1 at offset 149 and 44 at offset 52 give picture
    // 300.
    const std::int32_t mapPicture = record.U8(149) * 256 + record.U8(52);
    const std::int32_t inventoryPicture = record.U8(150) * 256 + record.U8(53);

    // A name from the file becomes a path: it must stay below Data/Objects/.
    std::string parentName = LegacyToUtf8(record.Text(254, 30));
    // Checked before the item is fetched, so a rejected record leaves its own item untouched. The
    // exception also ends the run, while the items before it have already been changed.
    if (!parentName.empty() && !IsSafeRelativePath(parentName))
        throw BadImageFormatException("objects.dat record " + UIntToString(index) + ": bad template name.");
    // Without a name of its own the record falls back to its kind: a helmet gets
    // "Templates/Helmet.xml".
    if (parentName.empty())
        parentName = "Templates/" + kind.name + ".xml";

    StorageObject* item = storage->GetWithFlags(Model::ObjectDataPath(static_cast<std::int32_t>(index)), true);
    // Must come before the fields: the projectile flag further down is compared with the value
    // this template provides.
    item->ChangeParent(storage->Get("Data/Objects/" + parentName));

    SetLegacyString(item, "Name (singular)", record.Text(0, 25));
    SetLegacyString(item, "Name (plural)", record.Text(25, 25));

    SetPicture(item, "Picture (on map)", mapPicture);
    SetPicture(item, "Picture (in inventory)", inventoryPicture);
    if (const std::uint16_t lockedDown = record.U16(124); lockedDown > 0)
        item->SetInteger("Picture (locked down)", lockedDown + 5000);
    if (const std::uint16_t offset = record.U16(130); offset != 0)
        item->SetInteger("Locked Down Vertical Offset (legacy)", offset);
    if (const std::uint16_t weight = record.U16(50); weight > 0)
        item->SetInteger("Weight", weight);
    if (const std::uint16_t uses = record.U16(65); uses > 0)
        item->SetInteger("Uses Left", uses);

    const std::uint8_t femaleArt = record.U8(76);
    const std::uint8_t art = record.U8(77);
    const bool robe = record.U8(99) != 0;
    const bool maleRobe = record.U8(116) != 0;
    // Art differs by sex in two cases: armor with both byte 99 and byte 116 set, or an
    // armor-carrying type or hairstyle whose female art is set and is not the same as the other.
    // Weapons stay out because their byte 76 holds damage.
    bool bySex = false;
    if (type == kArmor && robe && maleRobe)
        bySex = true;
    if ((kind.carriesArmor || type == kHairstyle) && femaleArt > 0 && femaleArt != art)
        bySex = true;
    if (bySex)
        item->SetBoolean("Differentiate Art by Sex", true);

    if (type == kArmor)
    {
        if (robe && !bySex)
            item->SetBoolean("Treat Art as Robe", true);
        else if (robe)
        {
            item->SetBoolean("Treat Art as Robe[Female]", true);
            if (!maleRobe)
                item->SetBoolean("Treat Art as Robe[Male]", true);
        }
        if (record.U8(194) != 0)
            item->SetBoolean("Hooded", true);
        // Cape 3 gives art 102003, and portrait 112003 only where the art database has that file.
        if (const std::uint16_t cape = record.U16(196); cape > 0)
        {
            item->SetInteger("Cape Art", cape + 102000);
            if (HasArt(cape + 112000))
                item->SetInteger("Cape Portrait", cape + 112000);
        }
    }
    if (type == kPotion)
        item->SetText("Potion Effect String", PotionEffectText(effect, record.U16(69)));

    // Starts as the stored flat bonus. The weapon block may add to it, so the bonus is written
    // only after that block.
    std::int32_t physicalFlat = record.U16(106);
    if (type == kWeapon)
    {
        if (record.U8(73) != 0)
            item->SetBoolean("Silver", true);
        if (record.U8(136) != 0)
            item->SetBoolean("Two Handed", true);
        // Written only where it changes what the kind template says.
        const bool firesProjectiles = record.U8(72) != 0;
        if (item->GetBoolean("Fires Projectiles") != firesProjectiles)
            item->SetBoolean("Fires Projectiles", firesProjectiles);
        const std::uint8_t low = record.U8(75);
        const std::uint8_t high = record.U8(76);
        // A bow gets no damage range; its upper value joins the flat bonus, so 6 on top of a
        // stored 2 gives 8. Other weapons get a range with the smaller number first, whichever way
        // round the file has them.
        if (weaponKind == kBow || (low == 0 && high == 0))
            physicalFlat += high;
        else
            item->SetString("Damage[Physical]",
                            Model::LegacyImport::FormatRange(std::min(low, high), std::max(low, high)));
        // A speed of 0 counts as 14, which gives a rate of about 37.8.
        const std::uint16_t speed = record.U16(69) == 0 ? 14 : record.U16(69);
        item->SetFloat("Attack Rate", static_cast<float>(speed * 60 / 22.222));
    }

    if (kind.carriesArmor)
    {
        if (const std::uint16_t armor = record.U16(67); armor > 0)
            item->SetFloat("Armor", armor);
    }
    if (const std::uint32_t price = record.U32(157); price != 0)
        item->SetInteger("Recommended Price", static_cast<std::int32_t>(price));

    const std::uint8_t durability = record.U8(87);
    const std::uint8_t maximum = record.U8(88);
    // A maximum of 0 writes no durability at all. Only 255 in both bytes means indestructible; 200
    // of 255 is stored as ordinary durability.
    if (kind.equippable && maximum > 0)
    {
        if (durability == 255 && maximum == 255)
            item->SetBoolean("Indestructible", true);
        else
        {
            item->SetFloat("Current Durability", durability);
            item->SetFloat("Max Durability", maximum);
        }
    }

    if (type == kWeapon)
    {
        // The stored percentage takes the place of the flat sum, including any bow damage added to
        // it.
        SetFlatThenPercent(item, "Physical", physicalFlat, record.U16(102), "Damage");
        // Fire and lightning are hundredths and poison is a flat number: 20 gives "+20%" for the
        // first two and "+20" for poison.
        if (const std::uint16_t fire = record.U16(120); fire != 0)
            SetBonus(item, "Damage", "Fire", PercentBonusText(fire));
        if (const std::uint16_t lightning = record.U16(122); lightning != 0)
            SetBonus(item, "Damage", "Lightning", PercentBonusText(lightning));
        if (const std::uint16_t poison = record.U16(118); poison != 0)
            SetBonus(item, "Damage", "Poison", FlatBonusText(poison));
    }
    if (type == kGloves)
    {
        if (const std::uint16_t fists = record.U16(192); fists != 0)
            SetBonus(item, "Damage", "Physical (Fists)", FlatBonusText(fists));
    }
    // The bonus is read as signed so that a penalty keeps its sign. The spell's data path serves
    // as the name inside the key, with the same numbering that ImportMagicDat uses.
    if (const std::int16_t spellBonus = record.I16(200); spellBonus != 0)
        SetBonus(item, "Spell", Model::SpellDataPath(record.U16(198)), FlatBonusText(spellBonus));
    // The order of the stat bytes from offset 81 on; the names must stay in step with it.
    static constexpr const char* kStatOrder[] = {"Stamina", "Intelligence", "Strength", "Defense", "Agility", "Magic"};
    for (std::size_t stat = 0; stat < 6; ++stat)
    {
        // The byte is centred on 127, which means no bonus: 130 gives "+3" and 120 gives "-7".
        if (const std::uint8_t value = record.U8(81 + stat); value != 127)
            SetBonus(item, "Stat", kStatOrder[stat], FlatBonusText(value - 127));
    }
    LegacyResistances resistances{};
    // Signed 16-bit fields, two bytes apart from offset 161. They are collected first because the
    // shared writer takes the whole set at once.
    for (std::size_t resistance = 0; resistance < resistances.size(); ++resistance)
        resistances[resistance] = record.I16(161 + 2 * resistance);
    WriteResistanceBonuses(item, resistances);
    if (kind.carriesArmor)
        SetFlatThenPercent(item, "Armor", record.U16(108), record.U16(104));

    if (record.U8(188) != 0)
        item->SetBoolean("Plantable", true);

    if (kind.equippable && kind.slot)
    {
        // The art byte only counts within its slot's group; LegacyPartArt turns it into an art
        // number. The portrait is then looked up from that number and not from the byte.
        const std::int32_t maleArt = Model::LegacyPartArt(art, *kind.slot);
        if (bySex)
        {
            const std::int32_t femalePartArt = Model::LegacyPartArt(femaleArt, *kind.slot);
            item->SetInteger("Art[Male]", maleArt);
            item->SetInteger("Art[Female]", femalePartArt);
            SetPortrait(item, "Picture (portrait)", maleArt);
            SetPortrait(item, "Picture (portrait) (sex: Female)", femalePartArt);
        }
        else
        {
            item->SetInteger("Art", maleArt);
            SetPortrait(item, "Picture (portrait)", maleArt);
        }
    }

    if (record.U8(175) != 0)
    {
        Model::LightInfo light;
        // The colour channels are 16-bit fields here, with 255 as full strength, and the radius is
        // in hundredths: 250 gives 2.5.
        light.red = static_cast<float>(record.U16(178) / 255.0);
        light.green = static_cast<float>(record.U16(180) / 255.0);
        light.blue = static_cast<float>(record.U16(182) / 255.0);
        light.radius = static_cast<float>(record.U16(176) / 100.0);
        Model::LightInfo::WriteToData(light, item);
    }

    const bool lostArtifact = record.U8(173) != 0;
    // The lost artifact mark takes precedence: a record with both fields set gets that mark and
    // not the unique one.
    if (record.U16(100) != 0 && !lostArtifact)
        item->SetBoolean("Unique Item", true);
    if (record.U8(191) != 0)
        item->SetBoolean("Quest Item", true);
    if (lostArtifact)
        item->SetBoolean("Lost Artifact", true);

    std::string colorization;
    ColorEffect::DescribeTo(false, Colouring(record), colorization);
    // The glow is appended to the matrix's description, so an item without a colouring can still
    // end up with a text.
    if (record.U8(117) != 0)
        colorization += "$Glow: Black";
    // Removing the key clears a colouring that the item already held, for example from an earlier
    // conversion.
    if (colorization.empty())
        item->RemoveString("Colorization");
    else
        item->SetString("Colorization", colorization);

    struct Requirement
    {
        std::size_t offset;
        const char* key;
    };
    // The 16-bit requirement fields lie scattered over the record, so each offset is paired with
    // its full key. A field of 0 means no requirement and writes nothing.
    static constexpr Requirement kRequirements[] = {
        {55, "Requires[Stat[Strength]]"}, {57, "Requires[Stat[Intelligence]]"}, {59, "Requires[Stat[Stamina]]"},
        {139, "Requires[Stat[Defense]]"}, {137, "Requires[Stat[Agility]]"},     {141, "Requires[Stat[Magic]]"},
        {151, "Requires[Level]"},
    };
    for (const Requirement& requirement : kRequirements)
    {
        if (const std::uint16_t value = record.U16(requirement.offset); value != 0)
            item->SetInteger(requirement.key, value);
    }
}

} // namespace

void ImportObjectsDat(ObjectStorage* storage, VirtualFileSystem* fileSystem)
{
    LegacyTable table(fileSystem, "objects.dat", kRecordSize);
    // An exception from one record leaves the loop, so the records after it are not converted.
    for (std::uint32_t index = 0; index < table.GetCount(); ++index)
        ImportObject(storage, index, table.Read(index));
}

} // namespace Corvanth::Tools
