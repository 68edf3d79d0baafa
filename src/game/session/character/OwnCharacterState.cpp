/*
 * Decodes character packets field by field and writes the results to the player. The handlers read
 * in wire order, so a skipped or reordered read shifts the values after it. Optional tails are
 * probed with HasMore, and their absence means either a fallback value or that the old properties
 * stay. Skills and spells are kept only when the storage has their template, and the answers are
 * cached per kind in two maps, the only members that change here.
 */
#include "OwnCharacterState.h"

#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Player.h"
#include "net/wire/ipacket.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace Corvanth
{
namespace
{

// The order is that of the values in the packet; OnVitals also relies on each current value
// following its maximum.
constexpr const char* kVitals[] = {"Max Health",   "Current Health", "Max Mana",
                                   "Current Mana", "Max Energy",     "Current Energy",
                                   "Regen Health", "Regen Mana",     "Regen Energy"};
// Also in packet order, and StatNames needs exactly twelve entries.
constexpr const char* kStats[] = {"Strength",     "Defense",       "Agility",           "Intelligence",
                                  "Magic",        "Stamina",       "Resist Lightning",  "Resist Fire",
                                  "Resist Magic", "Resist Poison", "Resist Holy Magic", "Resist Paralysis"};

// Each stat's property and its base property, named once.
const std::array<std::pair<std::string, std::string>, 12>& StatNames()
{
    // Built at the first call and kept, so the joined names, such as "Strength (Base)", are not
    // put together again for each packet.
    static const std::array<std::pair<std::string, std::string>, 12> names = []
    {
        std::array<std::pair<std::string, std::string>, 12> pairs;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {kStats[i], std::string(kStats[i]) + " (Base)"};
        return pairs;
    }();
    return names;
}

struct ReligionTitles
{
    const char16_t* rank;
    const char16_t* next;
};

ReligionTitles TitlesOfRank(std::int32_t rank)
{
    // Ranks outside 2 to 5 share the lowest title, and "-" stands where no next rank is named.
    switch (rank)
    {
    case 2:
        return {u"@lang:Titles/Alignment/Religion/Initiate", u"@lang:Titles/Alignment/Religion/Believer"};
    case 3:
        return {u"@lang:Titles/Alignment/Religion/Believer", u"@lang:Titles/Alignment/Religion/Priest"};
    case 4:
        return {u"@lang:Titles/Alignment/Religion/Priest", u"@lang:Titles/Alignment/Religion/High Priest"};
    case 5:
        return {u"@lang:Titles/Alignment/Religion/High Priest", u"-"};
    default:
        return {u"@lang:Titles/Alignment/Religion/Agnostic", u"-"};
    }
}

std::int32_t MediumOrZero(ipacket& packet)
{
    return packet.HasMore() ? static_cast<std::int32_t>(packet.ReadMedium()) : 0;
}

} // namespace

std::int32_t OwnCharacterState::SignedStat(std::uint16_t value)
{
    // 16,384 gives 16383 - 16384 = -1 and 16,386 gives -3; 16,383 is the largest positive result.
    return value < 0x4000 ? value : 16383 - static_cast<std::int32_t>(value);
}

std::int32_t OwnCharacterState::ExperienceToNextLevel(std::int32_t level)
{
    // A server level of 9,269 or more would overflow 32 bits.
    const std::int64_t experience = 25 * static_cast<std::int64_t>(level) * level;
    // The clamp must come before the narrowing: level 10,000 gives 2,500,000,000, which becomes
    // 2,147,483,647.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(experience, std::numeric_limits<std::int32_t>::max()));
}

bool OwnCharacterState::TemplateExists(std::map<std::string, bool, std::less<>>& cache,
                                       const std::string& path)
{
    const auto found = cache.find(path);
    if (found != cache.end())
        return found->second;
    // A "no" is cached as well, so a template added to the storage later stays unknown to this
    // object.
    const bool exists = m_storage->Exists(path);
    cache.emplace(path, exists);
    return exists;
}

void OwnCharacterState::OnVitals(Model::Player& player, ipacket& packet)
{
    std::int32_t values[9];
    for (int i = 0; i < 6; ++i)
        values[i] = SignedStat(packet.ReadShort(PacketForm::Compact));
    // Asked once, before the three regeneration values; when they are missing, each takes the
    // current value of its vital, as 1 + 2 * i picks entries 1, 3 and 5.
    const bool hasRegen = packet.HasMore();
    for (int i = 0; i < 3; ++i)
        values[6 + i] = hasRegen ? SignedStat(packet.ReadShort(PacketForm::Compact)) : values[1 + 2 * i];
    for (int i = 0; i < 9; ++i)
        player.SetIntProperty(kVitals[i], values[i]);
}

void OwnCharacterState::OnStats(Model::Player& player, ipacket& packet)
{
    static const std::string kPointsLeft = "Stat Points Left";
    player.SetIntProperty(kPointsLeft, packet.ReadShort());
    for (const auto& [stat, base] : StatNames())
    {
        player.SetIntProperty(stat, SignedStat(packet.ReadShort(PacketForm::Compact)));
        player.SetIntProperty(base, SignedStat(packet.ReadShort(PacketForm::Compact)));
    }
    if (!packet.HasMore())
        return;
    // One read a statement: the order of the bytes must not depend on evaluation order.
    std::uint32_t day = packet.ReadByte();
    day |= static_cast<std::uint32_t>(packet.ReadByte()) << 8;
    day |= static_cast<std::uint32_t>(packet.ReadByte()) << 16;
    std::uint32_t time = packet.ReadByte();
    time |= static_cast<std::uint32_t>(packet.ReadByte()) << 8;
    player.SetIntProperty("Birth Day", static_cast<std::int32_t>(day));
    player.SetIntProperty("Birth Time", static_cast<std::int32_t>(time));
}

void OwnCharacterState::ReadSkill(Model::Player& player, ipacket& packet)
{
    const std::int32_t number = packet.ReadByte();
    const std::int32_t whole = packet.ReadByte();
    const std::int32_t hundredths = packet.ReadByte();
    // The path takes the packet's number less 1. All three bytes are read before the template
    // check, so an unknown skill does not misalign the next one in a list. Bytes 45 and 50 give
    // 45.5.
    const std::string path = Model::SkillDataPath(number - 1);
    if (TemplateExists(m_skillTemplates, path))
        player.SetSkill(path, static_cast<float>(whole) + static_cast<float>(hundredths) / 100.0f);
}

void OwnCharacterState::OnSkill(Model::Player& player, ipacket& packet)
{
    ReadSkill(player, packet);
}

void OwnCharacterState::OnSkillList(Model::Player& player, ipacket& packet)
{
    // The packet replaces the whole list: skills it leaves out are gone afterwards, and an empty
    // packet clears them all.
    player.LockSkills();
    player.ClearSkills();
    while (packet.HasMore())
        ReadSkill(player, packet);
    player.UnlockSkills();
}

void OwnCharacterState::OnSpellList(Model::Player& player, ipacket& packet)
{
    player.LockSpells();
    player.ClearSpellList();
    while (packet.HasMore())
    {
        const std::int32_t number = packet.ReadShort(PacketForm::Compact);
        const std::int32_t first = packet.ReadByte();
        const std::int32_t second = packet.ReadByte();
        // An entry with both values 0 is passed over, and as the list was cleared, the spell is
        // then absent.
        if (first == 0 && second == 0)
            continue;
        const std::string path = Model::SpellDataPath(number - 1);
        if (TemplateExists(m_spellTemplates, path))
            player.SetSpellEntry(path, first, second);
    }
    player.UnlockSpells();
}

void OwnCharacterState::OnExperience(Model::Player& player, ipacket& packet)
{
    player.GetStorageObject()->SetInteger("Level", packet.ReadShort());
    // GetLevel is asked after the storage is written; the displayed level and the next-level
    // figure both use its answer.
    const std::int32_t level = player.GetLevel();
    player.SetIntProperty("Level", level);
    player.SetIntProperty("Experience", static_cast<std::int32_t>(packet.ReadLong()));
    player.SetIntProperty("Experience to Next Level", ExperienceToNextLevel(level));
}

void OwnCharacterState::OnHouses(Model::Player& player, ipacket& packet)
{
    player.SetIntProperty("Guild Hall ID", packet.ReadByte());
    player.SetIntProperty("House ID", packet.ReadByte());
}

void OwnCharacterState::OnReligion(Model::Player& player, ipacket& packet)
{
    // Only a leading 93 brings numbers; after other values the titles are still rewritten, from
    // the rank the player already has.
    if (packet.ReadByte() == 93)
    {
        const std::int32_t rank = packet.ReadByte();
        player.SetIntProperty("Religious Rank", rank);
        player.SetIntProperty("Religion", packet.HasMore() ? packet.ReadByte() : 0);
        player.SetIntProperty("Religious Points", MediumOrZero(packet));
        player.SetIntProperty("Religious Faith Left", MediumOrZero(packet));
        // At rank 2 one more medium replaces the points set above; if the packet ends first, they
        // become 0.
        if (rank == 2)
            player.SetIntProperty("Religious Points", MediumOrZero(packet));
    }
    const ReligionTitles titles = TitlesOfRank(player.GetIntProperty("Religious Rank"));
    player.SetStringProperty("Religious Rank", titles.rank);
    player.SetStringProperty("Religious Next Rank", titles.next);
}

void OwnCharacterState::OnDamageRange(Model::Player& player, ipacket& packet)
{
    player.SetIntProperty("Minimum Damage", packet.ReadShort(PacketForm::Compact));
    player.SetIntProperty("Maximum Damage", packet.ReadShort(PacketForm::Compact));
}

void OwnCharacterState::OnSectorName(Model::Player& player, ipacket& packet)
{
    // The name has no length field: all remaining bytes belong to it.
    player.SetStringProperty("Sector Name", FromLatin1(packet.ReadStringView(packet.GetRemaining())));
}

void OwnCharacterState::OnSafe(Model::Player& player, ipacket& packet)
{
    player.SetIntProperty("Safe", packet.ReadByte());
}

} // namespace Corvanth
