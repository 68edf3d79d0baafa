/*
 * Reads the art tables of a SQL database into one process-wide store and answers lookups from
 * memory afterwards. Load fills entries, behaviors, tags and entry tags in that order; behaviors
 * and entry tags attach to entries already stored, so entries must come first. Lookups hand out
 * references and spans into the store, or shared empty objects for unknown ids, and those into the
 * store last only until the next Load or Clear. The store has no lock of its own, so loading and
 * clearing must not overlap with lookups.
 */
#include "ArtDatabase.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/sql/Database.h"
#include "data/sql/Statement.h"
#include "platform/color/Json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace Corvanth
{

namespace
{

// The two id vectors keep the order in which the rows were read, which the maps, sorted by id, do
// not.
struct Store
{
    std::map<std::int32_t, ArtEntry> entries;
    std::vector<std::int32_t> fixedIds;
    std::map<std::int32_t, ArtTag> tags;
    std::vector<std::int32_t> tagIds;
    // One block for the tag ids of all entries. Each entry's tags pointer and tagCount describe a
    // slice of it, so the block must live as long as the entries do.
    std::unique_ptr<std::int32_t[]> entryTags;
};

Store& TheStore()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are initialized.
    static Store store;
    return store;
}

// Static lifetime lets the lookups return these by reference when an id is unknown.
const ArtEntry kEmptyEntry{};
const ArtTag kEmptyTag{};
const std::string kEmptyFilename;

// 2^30 ids of four bytes would take 4 GiB; LoadEntryTags refuses counts from this value up.
constexpr std::int64_t kMaxEntryTags = std::int64_t(1) << 30;

// White space of the classic locale, which is what file names and variant lists are cut by.
bool IsSpace(char c)
{
    // The range is codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Every piece between commas, empty ones included ("a,,b" has three, "a," two).
std::vector<std::string> SplitAtCommas(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the rest of the text is the last piece, so even an empty text
        // yields one empty piece. Callers that want no pieces for it must test for empty first.
        pieces.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

// A whole decimal integer with an optional sign, as a lexical conversion to int reads it.
std::int32_t ParseVariant(std::string_view piece)
{
    std::string_view digits = piece;
    // from_chars accepts a minus sign but no plus, so one plus is removed by hand: "+3" reads as
    // 3.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Once the plus is gone, "+-3" would parse as -3; this check refuses it.
    const bool signAfterPlus = digits.size() != piece.size() && !digits.empty() && digits.front() == '-';
    // The end test refuses trailing characters, as in "3x", and the error test covers text without
    // digits and values too large for 32 bits. The exception is not caught in this file, so it
    // ends the whole Load.
    if (digits.empty() || signAfterPlus || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("bad lexical cast: source type value could not be interpreted as target");
    return value;
}

// Bit v - 1 for each listed variant v from 1 to 8; every variant when the list is empty.
std::uint8_t VariantMask(const std::string& variants)
{
    if (variants.empty())
        return 0xFF;
    std::uint8_t mask = 0;
    for (const std::string& piece : SplitAtCommas(variants))
    {
        // For "1, 3" the pieces set bits 0 and 2, giving mask 5. A number outside 1 to 8 is
        // skipped, so "9" alone gives mask 0 and selects no variant, but an empty piece, as in
        // "1,,3", throws.
        const std::int32_t variant = ParseVariant(TrimSpace(piece));
        if (variant >= 1 && variant <= 8)
            mask = static_cast<std::uint8_t>(mask | (1u << (variant - 1)));
    }
    return mask;
}

// NULL and empty text become the same empty string.
std::u16string ColumnText(Statement& statement, int column)
{
    return statement.IsNull(column) ? std::u16string() : FromUtf8(statement.GetString(column));
}

// A behavior that amounts to setting a flag: wall picks which of the entry's two flag bytes
// receives the bits.
struct FlagBehavior
{
    std::string_view type;
    bool wall;
    std::uint8_t bits;
};

// Types that also carry properties are not listed here; ApplyBehavior handles them by name after
// searching this table.
constexpr FlagBehavior kFlagBehaviors[] = {
    {"ground-water", false, ArtEntry::kGroundWater},
    {"ground-lava", false, ArtEntry::kGroundLava},
    {"ground-mining", false, ArtEntry::kGroundMining},
    {"ground-bridge", false, ArtEntry::kGroundBridge},
    {"ground-decal", false, ArtEntry::kGroundDecal},
    {"wall-choppable-tree", true, ArtEntry::kWallChoppableTree},
    {"wall-walk-through", true, ArtEntry::kWallWalkThrough},
    {"wall-see-through", true, ArtEntry::kWallSeeThrough},
    {"wall-2state-visual", true, ArtEntry::kWallTwoStateVisual},
    {"wall-2state-door", true, ArtEntry::kWallTwoStateDoor},
};

void ApplySinkDepth(ArtEntry& entry, const JsonObject& properties)
{
    // The clamp comes before the narrowing, so the value fits into eight signed bits: 200 becomes
    // 96, and 12.7 loses its fraction and becomes 12. Without a number the entry keeps its depth.
    if (const std::optional<double> depth = properties.GetNumber("depth", 0.0))
        entry.sinkDepth = static_cast<std::int8_t>(std::clamp(static_cast<float>(*depth), -96.0f, 96.0f));
}

void ApplySpeed(ArtEntry& entry, const JsonObject& properties)
{
    // A speed of 10 is stored as 4 and a negative one as 0.
    if (const std::optional<double> speed = properties.GetNumber("speed", 1.0))
        entry.speed = std::clamp(static_cast<float>(*speed), 0.0f, 4.0f);
}

ArtStair ReadStair(const JsonObject& properties, bool parsed)
{
    ArtStair stair;
    if (!parsed)
        return stair;
    const std::optional<std::uint32_t> b = properties.GetInt32Bits("b");
    const std::optional<std::uint32_t> t = properties.GetInt32Bits("t");
    // Both numbers are needed; with only one, the default stair is returned rather than half a
    // stair. The casts keep the low eight bits, so 260 would be stored as 4.
    if (b && t)
    {
        stair.b = static_cast<std::uint8_t>(*b);
        stair.t = static_cast<std::uint8_t>(*t);
    }
    return stair;
}

ArtLight ReadLight(const JsonObject& properties, bool parsed)
{
    ArtLight light;
    if (!parsed)
        return light;
    const std::optional<double> radius = properties.GetNumber("radius");
    const std::optional<double> red = properties.GetNumber("r");
    const std::optional<double> green = properties.GetNumber("g");
    const std::optional<double> blue = properties.GetNumber("b");
    // Radius and all three colors are required; if one is missing the light keeps its defaults.
    // The direction is optional and falls back to 0 below.
    if (!radius || !red || !green || !blue)
        return light;
    const float range = static_cast<float>(*radius);
    // Written as a negated comparison so that NaN is refused along with zero and negative radii.
    if (!(range > 0))
        return light;
    light.direction = static_cast<std::uint8_t>(properties.GetInt32Bits("dir").value_or(0));
    // Only the radius is capped, so 400 becomes 250; the colors are stored as given.
    light.radius = std::min(range, 250.0f);
    light.red = static_cast<float>(*red);
    light.green = static_cast<float>(*green);
    light.blue = static_cast<float>(*blue);
    return light;
}

void ApplyBehavior(ArtEntry& entry, const std::string& type, const std::string& propertyText,
                   const std::string& variants)
{
    // The list is parsed before the type is examined, so a malformed one throws even for types
    // that make no use of variants.
    const std::uint8_t mask = VariantMask(variants);
    for (const FlagBehavior& behavior : kFlagBehaviors)
    {
        if (behavior.type != type)
            continue;
        std::uint8_t& flags = behavior.wall ? entry.wallFlags : entry.groundFlags;
        // Flags are or-ed in, so several behavior rows for one entry add up.
        flags = static_cast<std::uint8_t>(flags | behavior.bits);
        return;
    }
    const bool sinkDepth = type == "ground-sink-depth", speed = type == "ground-speed",
               stair = type == "wall-stair", light = type == "wall-light";
    if (!sinkDepth && !speed && !stair && !light)
        return;
    // Malformed properties are no error: the values they would set stay as they were.
    JsonObject properties;
    const bool parsed = properties.Parse(propertyText);
    if (sinkDepth && parsed)
        ApplySinkDepth(entry, properties);
    else if (speed && parsed)
        ApplySpeed(entry, properties);
    else if (stair)
    {
        // The flag is set even when the properties could not be parsed; the chosen variants then
        // receive a default stair.
        entry.wallFlags |= ArtEntry::kWallStair;
        const ArtStair value = ReadStair(properties, parsed);
        for (std::size_t i = 0; i < ArtEntry::kVariants; ++i)
            if (mask & (1u << i))
                entry.stairs[i] = value;
    }
    else if (light)
    {
        entry.wallFlags |= ArtEntry::kWallLight;
        const ArtLight value = ReadLight(properties, parsed);
        for (std::size_t i = 0; i < ArtEntry::kVariants; ++i)
            if (mask & (1u << i))
                entry.lights[i] = value;
    }
}

// The pointer stays valid while further entries are added, because std::map does not move its
// nodes; erasing the entry or clearing the map ends it.
ArtEntry* FindEntry(Store& store, std::int32_t fixedId)
{
    const auto found = store.entries.find(fixedId);
    return found == store.entries.end() ? nullptr : &found->second;
}

// The tables are joined on the internal row id, but entries are stored under fixed_id, the key
// used by the public lookups.
void LoadEntries(Store& store, const RefPtr<Database>& database)
{
    Statement statement(database,
                        "SELECT A.fixed_id AS fixed_id, B.filename AS filename, B.width AS width, "
                        "B.height AS height, A.description FROM entries AS A INNER JOIN entry_files "
                        "AS B ON A.id = B.id;");
    while (statement.Read())
    {
        if (statement.IsNull(0) || statement.IsNull(1))
            continue;
        const std::int32_t fixedId = statement.GetInt32(0);
        // TrimSpace returns a view that owns nothing, so the text is copied into a string within
        // the same expression.
        const std::string filename(TrimSpace(statement.GetString(1)));
        if (filename.empty())
            continue;
        ArtEntry entry;
        entry.filename = filename;
        // -1 marks a width or height that the table leaves NULL.
        entry.width = statement.IsNull(2) ? -1 : statement.GetInt32(2);
        entry.height = statement.IsNull(3) ? -1 : statement.GetInt32(3);
        entry.description = ColumnText(statement, 4);
        // emplace does not overwrite an existing key, so a second row with the same fixed id is
        // detected here and ends the load. The id is listed only after this succeeds, which keeps
        // fixedIds and the map in step.
        if (!store.entries.emplace(fixedId, std::move(entry)).second)
            throw BadImageFormatException("Something went wrong. There is a duplicate fixed art ID.");
        store.fixedIds.push_back(fixedId);
    }
}

void LoadBehaviors(Store& store, const RefPtr<Database>& database)
{
    Statement statement(database,
                        "SELECT A.fixed_id AS fixed_id, B.behavior_type AS behavior_type, "
                        "B.behavior_properties AS behavior_properties, B.behavior_variants AS "
                        "behavior_variants FROM entries AS A INNER JOIN entry_special_behaviors AS B "
                        "ON A.id = B.entry_id;");
    while (statement.Read())
    {
        if (statement.IsNull(0) || statement.IsNull(1))
            continue;
        // Rows that LoadEntries skipped, for instance for a blank file name, have no entry here,
        // so their behaviors are passed over.
        ArtEntry* entry = FindEntry(store, statement.GetInt32(0));
        if (!entry)
            continue;
        ApplyBehavior(*entry, statement.GetString(1),
                      statement.IsNull(2) ? std::string() : statement.GetString(2),
                      statement.IsNull(3) ? std::string() : statement.GetString(3));
    }
}

void LoadTags(Store& store, const RefPtr<Database>& database)
{
    Statement statement(database, "SELECT id, name, category, hint FROM tags");
    while (statement.Read())
    {
        if (statement.IsNull(0) || statement.IsNull(1))
            continue;
        const std::int32_t id = statement.GetInt32(0);
        ArtTag& tag = store.tags[id];
        tag.name = FromUtf8(statement.GetString(1));
        tag.category = ColumnText(statement, 2);
        if (!statement.IsNull(3))
        {
            const std::string hint = statement.GetString(3);
            // Splitting an empty text would produce one empty hint, hence the test. Pieces are not
            // trimmed: "a, b" gives the hints "a" and " b", and the space counts when Contains
            // compares.
            if (!hint.empty())
                tag.hints = SplitAtCommas(hint);
        }
        store.tagIds.push_back(id);
    }
}

// Counts the rows first so that all ids fit into a single allocation. Entries keep raw pointers
// into it, so it must not be moved by growing while rows are read.
void LoadEntryTags(Store& store, const RefPtr<Database>& database)
{
    std::int64_t count = 0;
    {
        Statement statement(database, "SELECT COUNT(1) FROM (SELECT A.fixed_id, B.tag_id FROM entries AS A "
                                      "INNER JOIN entry_tags AS B ON A.id = B.entry_id)");
        if (statement.Read())
            count = statement.GetInt64(0);
    }
    if (count < 0 || count >= kMaxEntryTags)
        throw std::bad_alloc();
    store.entryTags = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(count));

    // The ORDER BY is essential: it puts the rows of one entry next to each other, which is what
    // lets a start pointer and a count describe its tags.
    Statement statement(database,
                        "SELECT A.fixed_id, B.tag_id FROM entries AS A INNER JOIN entry_tags AS B ON "
                        "A.id = B.entry_id ORDER BY A.fixed_id");
    std::int64_t remaining = count;
    while (statement.Read())
    {
        ArtEntry* entry = statement.IsNull(0) ? nullptr : FindEntry(store, statement.GetInt32(0));
        const std::int32_t tagId = statement.GetInt32(1);
        if (entry)
        {
            // Rows beyond the count (the file changed between the two queries) never write past
            // the array, also after rows without an entry have used up their slots.
            if (remaining <= 0)
                throw BadImageFormatException("Something went wrong. We ran out of tag entries.");
            // The slot number equals the row number: with a count of 5, the first row goes to slot
            // 5 - 5 = 0 and the third to 5 - 3 = 2.
            std::int32_t* slot = store.entryTags.get() + (count - remaining);
            // Only the entry's first row sets the start of its slice; later rows just lengthen it.
            if (entry->tagCount == 0)
                entry->tags = slot;
            ++entry->tagCount;
            *slot = tagId;
        }
        // A row without an entry uses up its slot too, which keeps the zero from make_unique. Such
        // gaps fall between slices, not inside one, since rows with the same fixed id all find the
        // same entry or none.
        --remaining;
    }
    // Positive when the second query gave fewer rows than counted, negative when surplus rows had
    // no entry; both end the load.
    if (remaining != 0)
        throw BadImageFormatException("Something went wrong. We didn't record all the tag entries.");
}

} // namespace

// Bit 0x10 marks a directed light, while the low four bits hold the direction code: 0x13 is
// directed with code 3.
bool ArtLight::IsDirected(std::uint8_t direction)
{
    return (direction & 0x10) != 0;
}

// Yields a unit step along one of two axes: 0x13 has code 3, which gives first 0 and second -1.
// Codes other than 1 to 4 leave both at 0. Bit 0x10 is ignored, so IsDirected has to be asked
// separately.
void ArtLight::DecodeDirection(std::uint8_t direction, std::int32_t& first, std::int32_t& second)
{
    first = 0;
    second = 0;
    switch (direction & 0x0F)
    {
    case 1:
        first = -1;
        break;
    case 2:
        first = 1;
        break;
    case 3:
        second = -1;
        break;
    case 4:
        second = 1;
        break;
    default:
        break;
    }
}

// Uses the same codes as DecodeDirection. Opposite steps get angles 180 apart: 45 and -135 for
// codes 1 and 2, -45 and 135 for codes 3 and 4.
float ArtLight::DirectionAngle(std::uint8_t direction)
{
    switch (direction & 0x0F)
    {
    case 1:
        return 45;
    case 2:
        return -135;
    case 3:
        return -45;
    case 4:
        return 135;
    default:
        return 0;
    }
}

bool ArtTag::Contains(const char* word) const
{
    if (!word)
        ThrowNullPointerException("##variable");
    // The word must equal a whole hint, letter case included, so "all" does not match a hint
    // "wall".
    return std::find(hints.begin(), hints.end(), word) != hints.end();
}

std::u16string ArtTag::GetText() const
{
    if (category.empty())
        return name;
    // Category "Nature" and name "Tree" give "Nature » Tree".
    return category + u" \u00BB " + name;
}

void ArtDatabase::Load()
{
    const RefPtr<Database> database = Database::OpenReadOnly(kPath);
    // Comes after opening, so an open that throws leaves the earlier contents in place. If a later
    // step throws, the store keeps what was read up to then.
    Clear();
    Store& store = TheStore();
    LoadEntries(store, database);
    LoadBehaviors(store, database);
    LoadTags(store, database);
    LoadEntryTags(store, database);
}

// Entries go before the tag array because they point into it.
void ArtDatabase::Clear()
{
    Store& store = TheStore();
    store.fixedIds.clear();
    store.tagIds.clear();
    store.entries.clear();
    store.tags.clear();
    store.entryTags.reset();
}

const ArtEntry& ArtDatabase::GetEntry(std::int32_t fixedId)
{
    // Id 0 stands for no art and is not looked up, even if the table holds such a row.
    const ArtEntry* entry = fixedId == 0 ? nullptr : FindEntry(TheStore(), fixedId);
    return entry ? *entry : kEmptyEntry;
}

const std::string& ArtDatabase::GetFilename(std::int32_t fixedId)
{
    const ArtEntry* entry = fixedId == 0 ? nullptr : FindEntry(TheStore(), fixedId);
    return entry ? entry->filename : kEmptyFilename;
}

const ArtTag& ArtDatabase::GetTag(std::int32_t tagId)
{
    if (tagId == 0)
        return kEmptyTag;
    const Store& store = TheStore();
    const auto found = store.tags.find(tagId);
    return found == store.tags.end() ? kEmptyTag : found->second;
}

std::span<const std::int32_t> ArtDatabase::GetFixedIds()
{
    return TheStore().fixedIds;
}

std::span<const std::int32_t> ArtDatabase::GetTagIds()
{
    return TheStore().tagIds;
}

// A tag with the hint "all" stands for its whole category: if tag 7 is such a tag in "Nature", an
// entry carrying only tag 12 matches when tag 12 is in "Nature" too. For other tags the entry must
// carry that very id.
bool ArtDatabase::MatchesTag(const ArtEntry& entry, std::int32_t tagId)
{
    const ArtTag& filter = GetTag(tagId);
    const std::span<const std::int32_t> tags = entry.GetTags();
    if (filter.Contains("all"))
        return std::any_of(tags.begin(), tags.end(),
                           [&](std::int32_t own) { return GetTag(own).category == filter.category; });
    return std::find(tags.begin(), tags.end(), tagId) != tags.end();
}

bool ArtDatabase::HasTagWithHint(const char* word, const ArtEntry& entry)
{
    // Tested here as well as in Contains, which an entry without tags would never reach; a null
    // word thus throws for every entry.
    if (!word)
        ThrowNullPointerException("##variable");
    const std::span<const std::int32_t> tags = entry.GetTags();
    return std::any_of(tags.begin(), tags.end(),
                       [&](std::int32_t own) { return GetTag(own).Contains(word); });
}

bool ArtDatabase::HasAnyTag(const char* keyword, const ArtEntry& entry)
{
    return HasTagWithHint(keyword, entry);
}

} // namespace Corvanth
