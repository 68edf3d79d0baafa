// The description texts of ItemData: the title, durability, bonus, combat and requirement
// blocks that tooltips, trade and market windows show.

#include "ItemData.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/storage/KeyPath.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"

#include <algorithm>
#include <map>

namespace Corvanth::Model
{

namespace
{

void CheckLocalizer(Localizer* localizer)
{
    if (localizer == nullptr)
        ThrowNullPointerException("##variable");
}

// Empty lines are skipped and the separator goes in only once some text exists, so {"A", "", "B"}
// with "\n" gives "A\nB" and a list of empty lines gives empty text. Describe relies on this to
// leave no gap for an empty block.
std::u16string JoinLines(const std::vector<std::u16string>& lines, std::u16string_view separator)
{
    std::u16string text;
    for (const std::u16string& line : lines)
    {
        if (line.empty())
            continue;
        if (!text.empty())
            text += separator;
        text += line;
    }
    return text;
}

// An empty text, such as a lookup without a language entry, adds no line, so callers can pass a
// lookup result straight in.
void AddLine(std::vector<std::u16string>& lines, std::u16string line)
{
    if (!line.empty())
        lines.push_back(std::move(line));
}

// The path {"Stat"} with the key "Strength" gives Items/Bonuses/Stat/Strength; an empty path puts
// the key directly under Items/Bonuses.
std::vector<std::string> BonusTextPath(const CategoryPath& path, const std::string& key)
{
    std::vector<std::string> parts = {"Items", "Bonuses"};
    parts.insert(parts.end(), path.begin(), path.end());
    parts.push_back(key);
    return parts;
}

} // namespace

std::u16string ItemData::Describe(Localizer* localizer)
{
    CheckLocalizer(localizer);
    return JoinLines({DescribeTitle(localizer), DescribeDurability(localizer), DescribeBonuses(localizer),
                      DescribeCombat(localizer), DescribeRequirements(localizer)},
                     u"\n\n");
}

std::u16string ItemData::DescribeShort(Localizer* localizer)
{
    // DescribeName and DescribeTitle call this method before anything else, so this check covers
    // them too.
    CheckLocalizer(localizer);
    // Only a stackable item can take the plural name, and it does so for every quantity but 1,
    // including 0. The number itself is added later by AddQuantityPrefix.
    return GetName(IsStackable() && GetQuantity() != 1);
}

void ItemData::AddQuantityPrefix(std::u16string& name)
{
    // A stackable item gets its number even when the quantity is 1; other items are left
    // unchanged.
    if (IsStackable())
        name = FormatGroupedInteger(GetQuantity()) + u" " + name;
}

std::u16string ItemData::DescribeName(Localizer* localizer, bool withQuantity)
{
    std::u16string name = DescribeShort(localizer);
    if (withQuantity)
        AddQuantityPrefix(name);
    return name;
}

std::u16string ItemData::DescribeTitle(Localizer* localizer)
{
    std::u16string title = DescribeShort(localizer);
    // Each pattern wraps the name built so far, so the array order matters: "Sharp {Object Name}"
    // followed by "{Object Name} of Fire" turns "Sword" into "Sharp Sword" and then "Sharp Sword
    // of Fire".
    for (StorageObject* modifier : GetModifierObjects())
    {
        // A modifier without a pattern leaves the name as it is rather than blanking it.
        std::u16string format = modifier->GetText("Format");
        if (format.empty())
            continue;
        ReplacePlaceholder(format, u"Object Name", title);
        title = std::move(format);
    }
    // The number goes on after the modifiers, so that it stands before the whole modified name and
    // not inside a pattern.
    AddQuantityPrefix(title);

    const KeyPath spells(GetStorageObject(), {"Spell"});
    const std::vector<std::string> spellKeys = spells.GetIntegerKeys();
    // The integer keys under "Spell" are spell document paths and their values are levels. Only
    // the first key is used: an unstackable "Scroll" with level 3 and a spell named "Fireball"
    // becomes "Level 3 Scroll of Fireball". If the document is absent, the spell name stays empty.
    if (!spellKeys.empty())
    {
        const std::string& spellPath = spellKeys.front();
        const std::int32_t level = GetStorageObject()->GetInteger(spells.Format(spellPath));
        StorageObject* spell = FindNamedDocument(spellPath);
        title = u"Level " + IntToWString(level) + u" " + title + u" of " +
                (spell != nullptr ? spell->GetText("Name") : std::u16string());
    }
    return title;
}

std::u16string ItemData::DescribeDurability(Localizer* localizer)
{
    CheckLocalizer(localizer);
    std::vector<std::u16string> lines;
    // The indestructible text replaces the numbers. Otherwise a maximum of 0 or less means there
    // is no durability line at all.
    if (IsIndestructible())
        AddLine(lines, localizer->Lookup({"Items", "Durability", "Indestructible"}));
    else if (const auto [current, maximum] = GetDurability(); maximum > 0)
    {
        std::u16string line = localizer->Lookup({"Items", "Durability"});
        ReplacePlaceholderFloat(line, u"Current", current);
        ReplacePlaceholderFloat(line, u"Maximum", maximum);
        AddLine(lines, std::move(line));
    }
    // Uses are independent of durability, so an indestructible item can still show them; 0 or a
    // negative count gives no line.
    if (const std::int32_t usesLeft = GetUsesLeft(); usesLeft > 0)
    {
        std::u16string line = GetType() == "Potion" ? localizer->Lookup({"Items", "Uses Left"})
                                                    : localizer->Lookup({"Items", "Uses Left", "Charges"});
        ReplacePlaceholderInt(line, u"Value", usesLeft);
        AddLine(lines, std::move(line));
    }
    return JoinLines(lines, u"\n");
}

// The order of the calls is the order of the lines in the block. Categories go through
// DescribeCategory, bonuses that stand outside a category through DescribeBonusGroup with an empty
// path, and spells and skills through DescribeNamedBonuses because their names come from
// documents.
std::u16string ItemData::DescribeBonuses(Localizer* localizer)
{
    CheckLocalizer(localizer);
    std::vector<std::u16string> lines;
    // The probability lines stand once, at the head of the block.
    DescribeCategory("Probability", localizer, lines);
    DescribeBonusGroup({}, {"Attack Rate"}, localizer, lines);
    DescribeCategory("Damage", localizer, lines);
    DescribeNamedBonuses("Spell", localizer, lines);
    DescribeNamedBonuses("Skill", localizer, lines);
    DescribeCategory("Stat", localizer, lines);
    DescribeCategory("Resistance", localizer, lines);
    DescribeBonusGroup({}, {"Durability"}, localizer, lines);

    StorageObject* object = GetStorageObject();
    const auto addFlag = [&](const char* flag, bool applies)
    {
        if (applies)
            AddLine(lines, localizer->Lookup({"Items", "Special Flags", flag}));
    };
    addFlag("Two Handed", object->GetBoolean("Two Handed"));
    addFlag("Silver", object->GetBoolean("Silver"));
    // Unlike the flags around it, this one follows from the radius of the item's light and is not
    // read directly as a boolean.
    addFlag("Emits Light", GetLightInfo().radius > 0);
    for (const char* flag : {"Unique Item", "Lost Artifact", "Quest Item", "Plantable"})
        addFlag(flag, object->GetBoolean(flag));
    return JoinLines(lines, u"\n");
}

void ItemData::DescribeCategory(const std::string& category, Localizer* localizer,
                                std::vector<std::u16string>& lines)
{
    const CategoryPath path = {category};
    DescribeBonusGroup(path, GetBonusKeys(path), localizer, lines);
}

// Merges keys with identical bonuses into one line where the language has a text for the
// combination, and otherwise describes each key separately.
void ItemData::DescribeBonusGroup(const CategoryPath& path, const std::vector<std::string>& keys,
                                  Localizer* localizer, std::vector<std::u16string>& lines)
{
    CheckLocalizer(localizer);
    if (keys.empty())
        return;
    std::map<std::string, std::vector<Bonus>> lists;
    for (const std::string& key : keys)
        CollectBonuses(path, key, lists[key]);

    // The keys are not empty here, so the map has a first entry. Lists are equal only if they hold
    // the same bonuses in the same order.
    const std::vector<Bonus>& first = lists.begin()->second;
    const bool allEqual =
        std::all_of(lists.begin(), lists.end(), [&](const auto& entry) { return entry.second == first; });
    if (allEqual)
    {
        std::string joined;
        // The map sorts its keys, so the joint key does not depend on the order passed in: equal
        // bonuses on Strength and Dexterity look up "Dexterity+Strength", and the language text
        // has to be filed under that order.
        for (const auto& entry : lists)
            joined += (joined.empty() ? "" : "+") + entry.first;
        // Without a joint text nothing has been added yet, and the loop below goes through the
        // keys one by one. With a single key the joint key is that key, so a second try could add
        // nothing.
        if (DescribeBonusEntry(joined, path, localizer, first, lines) || lists.size() == 1)
            return;
    }
    for (const auto& [key, bonuses] : lists)
        DescribeBonusEntry(key, path, localizer, bonuses, lines);
}

// Writes one line per bonus without summing, so +2 from the item and +3 from a modifier stay two
// lines. It returns false when there is no text or no bonus other than null ones, which tells
// DescribeBonusGroup to try the separate keys.
bool ItemData::DescribeBonusEntry(const std::string& key, const CategoryPath& path, Localizer* localizer,
                                  const std::vector<Bonus>& bonuses, std::vector<std::u16string>& lines)
{
    CheckLocalizer(localizer);
    const std::u16string format = localizer->Lookup(BonusTextPath(path, key));
    if (format.empty())
        return false;
    bool described = false;
    for (const Bonus& bonus : bonuses)
    {
        if (bonus.IsNull())
            continue;
        described = true;
        std::u16string line = format;
        ReplacePlaceholderUtf8(line, u"Value", Bonus::ToString(bonus));
        AddLine(lines, std::move(line));
    }
    return described;
}

// The keys here are document paths, so a single pattern serves the whole category. Its placeholder
// is the category's own name, such as {Spell}, and is filled with the "Name" of the document. A
// category without a pattern gives no lines.
void ItemData::DescribeNamedBonuses(const std::string& category, Localizer* localizer,
                                    std::vector<std::u16string>& lines)
{
    CheckLocalizer(localizer);
    const std::u16string format = localizer->Lookup({"Items", "Bonuses", category});
    if (format.empty())
        return;
    const std::u16string singular = localizer->Lookup({"Items", "Bonuses", category, "Singular"});
    const std::u16string plural = localizer->Lookup({"Items", "Bonuses", category, "Plural"});
    const std::u16string placeholder = FromUtf8(category);
    const CategoryPath path = {category};
    for (const std::string& key : GetBonusKeys(path))
    {
        std::vector<Bonus> bonuses;
        CollectBonuses(path, key, bonuses);
        StorageObject* named = FindNamedDocument(key);
        const std::u16string name = named != nullptr ? named->GetText("Name") : std::u16string();
        for (const Bonus& bonus : bonuses)
        {
            // Only an added +1 or -1 counts as singular; an added 2 or any other kind of bonus
            // takes the plural.
            const bool one =
                bonus.GetKind() == BonusKind::Add && (bonus.GetValue() == 1 || bonus.GetValue() == -1);
            std::u16string line = format;
            ReplacePlaceholder(line, placeholder, name);
            ReplacePlaceholderUtf8(line, u"Value", Bonus::ToString(bonus));
            // The pattern may carry both placeholders; the one that does not apply is replaced by
            // nothing, so one word remains.
            ReplacePlaceholder(line, u"Singular", one ? singular : u"");
            ReplacePlaceholder(line, u"Plural", one ? u"" : plural);
            AddLine(lines, std::move(line));
        }
    }
}

std::u16string ItemData::DescribeCombat(Localizer* localizer)
{
    CheckLocalizer(localizer);
    std::vector<std::u16string> lines;
    StorageObject* object = GetStorageObject();
    if (GetType() == "Potion" && object->HasString("Potion Effect String"))
        AddLine(lines, object->GetText("Potion Effect String"));
    for (const std::string& kind : GetDamageKinds())
    {
        std::u16string line = localizer->Lookup({"Items", "Damage", kind});
        // Damage and armor are shown without bonuses, because DescribeBonuses lists those in its
        // own block.
        ReplacePlaceholderUtf8(line, u"Value", FormatValueRange(GetDamage(kind, false)));
        AddLine(lines, std::move(line));
    }
    // Only an armor of exactly 0 is left out; a negative value still gets a line.
    if (const float armor = GetArmor(false); armor != 0)
    {
        std::u16string line = GetType() == "Shield" ? localizer->Lookup({"Items", "Armor", "Shield"})
                                                    : localizer->Lookup({"Items", "Armor", "Armor"});
        ReplacePlaceholderFloat(line, u"Value", armor);
        lines.push_back(std::move(line));
    }
    return JoinLines(lines, u"\n");
}

std::u16string ItemData::DescribeRequirements(Localizer* localizer)
{
    // The null viewer makes this list every requirement, whether or not the player meets it. A
    // null localizer throws inside this call.
    std::vector<std::u16string> lines = ItemRequirements::Describe(localizer, nullptr);
    // The heading is added only above at least one requirement, so an item without any gives an
    // empty block.
    if (!lines.empty())
        lines.insert(lines.begin(), localizer->Lookup({"Items", "Requires"}));
    return JoinLines(lines, u"\n");
}

} // namespace Corvanth::Model
