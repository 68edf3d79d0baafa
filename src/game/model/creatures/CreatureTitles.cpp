// Creature names by level rank, title words, friendliness, guild relations and defense.

#include "Creature.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/RelationTagSource.h"
#include "game/model/items/ItemData.h"
#include "world/sprites/Object.h"

#include <algorithm>
#include <iterator>

namespace Corvanth::Model
{

namespace
{

// One row of a threshold table. The lowest value is inclusive, and a row has no upper limit of its
// own: the row before it sets that, so tables must run from high to low.
struct TitleBand
{
    std::int32_t lowest;
    const char* word;
};

// Highest band first: the first band whose lowest value the value reaches names it.
constexpr TitleBand kSkillLevels[] = {
    {199, "Divine"}, {198, "Celestial"},  {197, "Godly"},     {191, "Legendary"},
    {151, "Royal"},  {99, "Grandmaster"}, {88, "Master"},     {74, "Expert"},
    {56, "Adept"},   {41, "Journeyman"},  {21, "Apprentice"}, {5, "Novice"},
};

constexpr TitleBand kGoodReputation[] = {
    {5001, "Angelic"}, {1251, "Pure"}, {501, "Great"}, {251, "Unequaled"},
    {101, "Virtuous"}, {51, "Noble"},  {21, "Kind"},   {11, "Humble"},
};

// By the magnitude of a negative reputation.
constexpr TitleBand kBadReputation[] = {
    {5001, "Devil Incarnate"}, {1251, "Damned"}, {501, "Nihilistic"}, {251, "Demonic"},
    {101, "Terrible"},         {51, "Wicked"},   {21, "Tyrannical"},  {11, "Savage"},
};

// Returns the word of the first row whose threshold the value reaches, or null below the last row.
// In kSkillLevels a value of 60 fails 74 and passes 56, so it gives "Adept", while 4 gives null.
// The value is 64 bits wide so that the negated lowest 32-bit reputation still fits.
const char* FindBand(const TitleBand* begin, const TitleBand* end, std::int64_t value)
{
    const TitleBand* band =
        std::find_if(begin, end, [value](const TitleBand& b) { return value >= b.lowest; });
    return band == end ? nullptr : band->word;
}

std::u16string LookupTitle(Localizer* localizer, const char* group, const std::string& word)
{
    return localizer->Lookup({"Titles", group, word});
}

// The format with {Reputation}, {Skill Level} and {Skill Name} filled in, in one pass: runs of
// blanks (empty placeholders leave them) become one blank, and the ends are trimmed.
std::u16string FillTitleFormat(std::u16string_view format, std::u16string_view reputation,
                               std::u16string_view skillLevel, std::u16string_view skillName)
{
    // The number beside each placeholder is its index in the values array below, so the two orders
    // must agree.
    static constexpr std::pair<std::u16string_view, int> kPlaceholders[] = {
        {u"{Reputation}", 0}, {u"{Skill Level}", 1}, {u"{Skill Name}", 2}};
    const std::u16string_view values[] = {reputation, skillLevel, skillName};
    std::u16string line;
    line.reserve(format.size() + reputation.size() + skillLevel.size() + skillName.size());
    const auto append = [&line](std::u16string_view text)
    {
        // A blank is kept only after a character that is not a blank. The test looks at the
        // finished line, so it also works across separate appends: "{Reputation} {Skill Level}
        // {Skill Name}" with "Kind", nothing and "Mage" gives "Kind Mage".
        for (char16_t c : text)
            if (c != u' ' || (!line.empty() && line.back() != u' '))
                line.push_back(c);
    };
    for (std::size_t index = 0; index < format.size();)
    {
        bool replaced = false;
        if (format[index] == u'{')
            for (const auto& [placeholder, value] : kPlaceholders)
                if (format.substr(index, placeholder.size()) == placeholder)
                {
                    // The scan goes on after the placeholder in the format, so braces inside a
                    // filled-in value are never read as placeholders.
                    append(values[value]);
                    index += placeholder.size();
                    replaced = true;
                    break;
                }
        // A brace that opens no known placeholder is copied as ordinary text, one character at a
        // time.
        if (!replaced)
            append(format.substr(index++, 1));
    }
    // The append step already drops leading blanks, but one can remain at the end when the last
    // placeholder is empty.
    return Trim(line);
}

// Indexed by the rank that GetDisplayName computes, so the order and the number of entries must
// match its range of 0 to 5.
const char* const kRankNames[] = {"Name",          "Name (rank 1)", "Name (rank 2)",
                                  "Name (rank 3)", "Name (rank 4)", "Name (rank 5)"};

} // namespace

std::u16string Creature::GetDisplayName() const
{
    // An override wins over the names of all ranks.
    if (!m_nameOverride.empty())
        return m_nameOverride;
    const std::int32_t level = GetLevel();
    // Ten levels make a rank: level 9 gives 0, 10 gives 1, 37 gives 3, and 50 or more stays at 5.
    // Levels below 10, negative ones included, take rank 0, which keeps the index inside
    // kRankNames.
    const std::int32_t rank = level < 10 ? 0 : std::min(level / 10, 5);
    std::u16string name = GetStorageObject()->GetText(kRankNames[rank]);
    // A missing rank name falls back straight to the plain name; lower ranks are not tried.
    if (name.empty() && rank != 0)
        name = GetStorageObject()->GetText(kRankNames[0]);
    return name;
}

bool Creature::IsLocallyFriendly() const
{
    // This flag is tested first, so it outweighs "Locally Hostile" and the peaceful check.
    if (GetIntProperty("Locally Friendly") != 0)
        return true;
    return IsPeaceful() && GetIntProperty("Locally Hostile") == 0 &&
           (IsProtectedByGuards() || HoldsConversation());
}

bool Creature::IsFrozen() const
{
    return GetIntProperty("Frozen") != 0;
}

std::int32_t Creature::GetReputation() const
{
    return GetIntProperty("Reputation");
}

namespace
{

// The list is empty when the viewer's sprite manager has no source. Callers then see no relation
// and no alignment titles rather than an error.
std::vector<std::string> ListRelationTags(Creature* target, Creature* viewer)
{
    std::vector<std::string> tags;
    if (RelationTagSource* source = RelationTagSource::Find(viewer->GetManager()))
        source->GetRelationTags(target, viewer, tags);
    return tags;
}

} // namespace

std::string Creature::GetGuildRelation(Creature* viewer) const
{
    if (viewer == nullptr)
        ThrowNullPointerException("##variable");
    const std::vector<std::string> tags = ListRelationTags(const_cast<Creature*>(this), viewer);
    const auto has = [&tags](const char* tag)
    { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    // The checks are not exclusive and a later one overwrites an earlier one: Guildmate beats
    // Enemy, which beats Ally. With none of the three tags the result is empty.
    std::string relation;
    if (has("Guilds/Ally"))
        relation = "Ally";
    if (has("Guilds/Enemy"))
        relation = "Enemy";
    if (has("Guilds/Guildmate"))
        relation = "Guildmate";
    return relation;
}

float Creature::GetDefense() const
{
    float armor = 0.0f;
    for (const auto& slot : m_equipmentSlots)
    {
        // An empty slot, or an object that is not an Object with ItemData, adds nothing.
        auto* item = dynamic_cast<Object*>(slot.second->GetSingleObject());
        if (auto* data = item ? dynamic_cast<ItemData*>(item->GetItemData()) : nullptr)
            armor += data->GetArmor(true);
    }
    // The division is between integers and happens before the cast, so a Defense of 19 adds 3, not
    // 3.8.
    return armor + static_cast<float>(GetIntProperty("Defense") / 5);
}

std::u16string Creature::SkillLevelTitle(std::int32_t value, Localizer* localizer)
{
    // The check comes before the table search, so a null localizer throws even for a value that
    // has no title.
    if (localizer == nullptr)
        ThrowNullPointerException("##variable");
    const char* word = FindBand(std::begin(kSkillLevels), std::end(kSkillLevels), value);
    return word ? LookupTitle(localizer, "Skill Levels", word) : std::u16string();
}

std::u16string Creature::ReputationTitle(std::int32_t value, Localizer* localizer)
{
    if (localizer == nullptr)
        ThrowNullPointerException("##variable");
    // Negative values are looked up by magnitude: -60 becomes 60 and gives "Wicked". Values from
    // -10 to 10 reach no row and give an empty title. The value is widened before it is negated,
    // because the lowest 32-bit integer has no positive counterpart in 32 bits.
    const char* word = value >= 0 ? FindBand(std::begin(kGoodReputation), std::end(kGoodReputation), value)
                                  : FindBand(std::begin(kBadReputation), std::end(kBadReputation),
                                             -static_cast<std::int64_t>(value));
    return word ? LookupTitle(localizer, "Reputation", word) : std::u16string();
}

std::u16string Creature::GetPrimarySkillLevelTitle(Localizer* localizer) const
{
    return SkillLevelTitle(GetIntProperty("Primary Skill Value"), localizer);
}

std::u16string Creature::GetReputationTitle(Localizer* localizer) const
{
    return ReputationTitle(GetReputation(), localizer);
}

std::u16string Creature::GetAlignmentTitles(Creature* viewer, Localizer* localizer) const
{
    if (viewer == nullptr || localizer == nullptr)
        ThrowNullPointerException("##variable");
    std::u16string titles;
    for (const std::string& tag : ListRelationTags(const_cast<Creature*>(this), viewer))
    {
        const std::u16string title = LookupTitle(localizer, "Alignment", tag);
        // Tags without a title text are skipped before the separator is added, so they leave no
        // stray commas.
        if (title.empty())
            continue;
        if (!titles.empty())
            titles += u", ";
        titles += title;
    }
    return titles;
}

// A null viewer gives an empty text here, although GetAlignmentTitles throws for one.
std::u16string Creature::FormatTitle(Creature* viewer, Localizer* localizer) const
{
    return viewer ? GetAlignmentTitles(viewer, localizer) : std::u16string();
}

std::u16string Creature::BuildTitles(Localizer* localizer) const
{
    // This call throws for a null localizer, which protects the direct use of the localizer at the
    // end.
    const std::u16string reputation = GetReputationTitle(localizer);
    const std::u16string skillLevel = GetPrimarySkillLevelTitle(localizer);
    std::u16string specialization;
    const std::u16string primarySkill = GetStringProperty("Primary Skill");
    // The property holds the key of the skill's storage object. If it is empty or the object is
    // not found, the specialization stays empty and FillTitleFormat closes the gap.
    if (!primarySkill.empty())
        if (StorageObject* skill = GetStorageObject()->GetStorage()->Find(ToUtf8(primarySkill)))
            specialization = skill->GetText("Specialization Title");

    return FillTitleFormat(localizer->Lookup({"Titles", "Format"}), reputation, skillLevel, specialization);
}

} // namespace Corvanth::Model
