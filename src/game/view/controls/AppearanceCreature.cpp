/*
 * Decodes one appearance record front to back and builds a creature that exists only for display.
 * The name and sex come first, then a kind byte that decides what follows, then the colorization
 * parts, which are read for every kind. The fields have no markers, so each branch has to consume
 * its own part exactly before the next read. The creature stays null when the record names no
 * usable look, but the name is still returned.
 */
#include "game/view/controls/AppearanceCreature.h"

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyArt.h"
#include "game/model/creatures/Creature.h"
#include "game/session/handlers/LegacyAppearance.h"
#include "net/wire/ipacket.h"
#include "world/sprites/SpriteManager.h"

#include <array>

namespace Corvanth
{

namespace
{

enum RecordKind : std::uint8_t
{
    kFullAppearance = 1,
    kCreatureArt = 2,
};

// The order is the order of the shorts in the record; moving an entry would put codes into the
// wrong slots.
constexpr std::array<const char*, 8> kEquipmentParts = {"Weapon", "Armor",  "Shield", "Helmet",
                                                        "Gauntlets", "Boots", "Cape", "Greaves"};
constexpr std::array<const char*, 4> kHeadParts = {"Hair", "Beard", "Sideburns", "Moustache"};

// Makes the creature from the common creature template and initializes it with the manager before
// its data is changed.
Model::Creature* NewCreature(SpriteManager* manager)
{
    StorageObject* creatureTemplate = manager->GetObjectStorage()->Get(Model::CreatureTemplatePath());
    Model::Creature* creature = Model::Creature::CreateCreature(creatureTemplate);
    creature->Initialize(manager);
    return creature;
}

// Widens each byte to one UTF-16 unit, so the text has as many units as the packet has bytes and
// no multi-byte sequences are decoded.
std::u16string FromBytes(const ipacket& packet)
{
    std::u16string text;
    text.reserve(packet.GetLength());
    for (std::uint32_t index = 0; index < packet.GetLength(); ++index)
        text.push_back(static_cast<char16_t>(packet.GetData()[index]));
    return text;
}

} // namespace

void EquipAppearancePart(SpriteManager* manager, Model::Creature* creature, const std::string& part,
                         std::int32_t code)
{
    // The record's gauntlets are what the creature templates call gloves.
    SetLegacySlot(manager, creature, part == "Gauntlets" ? std::string("Gloves") : part, code);
}

Model::Creature* CreateAppearanceCreature(ipacket& record, SpriteManager* manager, std::u16string& name)
{
    if (!manager)
        ThrowNullPointerException("##manager");
    ipacket head = record.ReadSubpacket();
    const ipacket nameBytes = head.ReadSubpacket();
    const bool female = head.ReadByte() != 0;
    const std::uint8_t kind = record.ReadByte();
    Model::Creature* creature = nullptr;
    if (kind == kFullAppearance)
    {
        ipacket equipment = record.ReadSubpacket();
        ipacket headParts = record.ReadSubpacket();
        // Indexes 0 to 7 hold the equipment and 8 to 11 the head parts, so "Hair" is at 8. All
        // twelve are read before the creature is made.
        std::array<std::int32_t, 12> codes{};
        for (std::size_t index = 0; index < kEquipmentParts.size(); ++index)
            codes[index] = equipment.ReadShort();
        for (std::size_t index = 0; index < kHeadParts.size(); ++index)
            codes[kEquipmentParts.size() + index] = headParts.ReadShort();
        creature = NewCreature(manager);
        StorageObject* data = creature->GetStorageObject();
        data->SetBoolean("Humanoid", true);
        // Gives 100001 for a male body and 100002 for a female one.
        data->SetInteger("Body", (female ? 1 : 0) + 100001);
        data->SetString("Sex", female ? "Female" : "Male");
        for (std::size_t index = 0; index < kEquipmentParts.size(); ++index)
            EquipAppearancePart(manager, creature, kEquipmentParts[index], codes[index]);
        for (std::size_t index = 0; index < kHeadParts.size(); ++index)
            EquipAppearancePart(manager, creature, kHeadParts[index], codes[kEquipmentParts.size() + index]);
    }
    else if (kind == kCreatureArt)
    {
        const std::int32_t code = record.ReadShort();
        // Code 10000 looks up 3001 and code 10999 looks up 4000. Codes outside the range count as
        // art 0, which leaves the creature null.
        const std::int32_t art = code >= 10000 && code <= 10999 ? Model::LegacyCreaturePartArt(code - 6999) : 0;
        if (art != 0)
        {
            creature = NewCreature(manager);
            creature->GetStorageObject()->SetBoolean("Humanoid", true);
            creature->GetStorageObject()->SetInteger("Art (portrait)", art);
        }
    }
    else
        record.ReadShort();
    // Runs even with a null creature, because the colorization parts still have to be taken from
    // the record. The changed flag is required by the call and not used afterwards.
    bool changed = false;
    ReadColorizationParts(changed, record, creature);
    name = FromBytes(nameBytes);
    if (creature)
        creature->SetNameOverride(name);
    return creature;
}

} // namespace Corvanth
