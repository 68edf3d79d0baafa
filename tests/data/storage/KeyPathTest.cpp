/*
 * Pins down how structured names are stored as flat bracketed keys and how those keys are read,
 * listed and written through a chain of parent objects. A key path joins nested names into a
 * prefix and suffix, so listing means matching stored keys against both and cutting out the part
 * between. Values of different kinds live side by side under equal keys, and reads fall back to
 * the parent while writes stay on the object. Embedded arrays build on the same scheme with a
 * length entry next to their indexed keys. The exact key text matters, because stored data depends
 * on it.
 */
#include "data/storage/KeyPath.h"

#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/KeyMap.h"
#include "data/storage/KeyRef.h"
#include "data/storage/ValueType.h"

#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

using Names = std::vector<std::string>;

class KeyPathTest : public StorageTest
{
protected:
    StorageObject* NewObject(StorageObject* templateObject = nullptr)
    {
        return m_storage->CreateObject(templateObject);
    }
};

TEST_F(KeyPathTest, KeysAreBuiltFromNestedNamesWithoutChangingThem)
{
    StorageObject* object = NewObject();
    EXPECT_EQ(KeyPath(object, {"Spell"}).Format("Fire"), "Spell[Fire]");
    // Each further name nests inside the one before, so A, B and the entry E give "A[B[E]]", with
    // all closing brackets at the end.
    EXPECT_EQ(KeyPath(object, {"A", "B"}).Format("E"), "A[B[E]]");
    // Names are neither checked nor escaped: an empty name still forms a level, and a bracket
    // within the entry is kept as it is.
    EXPECT_EQ(KeyPath(object, {""}).Format("x]"), "[x]]");
    EXPECT_EQ(BooleanKeyMap(object, {"A", "B"}).KeyFor("E"), "A[B[E]]");
    EXPECT_EQ(IntegerKeyMap(object, {"Spell"}).KeyFor("Fire"), "Spell[Fire]");
    EXPECT_EQ(FormatIndexedKey("Items", 12), "Items[12]");
    EXPECT_EQ(FormatIndexedKey("Items", 0), "Items[0]");
    EXPECT_EQ(FormatSubKey("Spell", "Fire"), "Spell[Fire]");

    try
    {
        KeyPath(object, Names{});
        FAIL();
    }
    catch (const std::invalid_argument& failure)
    {
        EXPECT_STREQ(failure.what(), "keyPath: Must not be empty.");
    }
    EXPECT_THROW(KeyPath(nullptr, {"a"}), NullPointerException);
    EXPECT_THROW(IntegerKeyMap(object, Names{}), std::invalid_argument);
    EXPECT_THROW(KeyRef(nullptr, "k"), NullPointerException);
}

TEST_F(KeyPathTest, MapsReadInheritedValuesOfTheirKind)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    // The same key holds a string, an integer and a boolean here. None replaces another, since
    // each kind is looked up separately.
    parent->SetString("Spell[Fire]", "burn");
    parent->SetInteger("Spell[Fire]", 4);
    object->SetBoolean("Spell[Fire]", true);
    EXPECT_EQ(KeyPath(object, {"Spell"}).GetString("Fire"), "burn");
    EXPECT_EQ(IntegerKeyMap(object, {"Spell"}).Get("Fire"), 4);
    EXPECT_TRUE(BooleanKeyMap(object, {"Spell"}).Get("Fire"));
    EXPECT_EQ(KeyPath(object, {"Spell"}).GetString("Ice"), "");
}

TEST_F(KeyPathTest, ListingsGiveOwnNamesFirstThenInheritedOnesOnce)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    // Four of these match the path: Swords, Magic, the empty name and "A[B]". "Name" and
    // "Skills[A]" lack the prefix "Skill[", and "Skill[A" lacks the closing bracket.
    for (const char* key :
         {"Skill[Swords]", "Skill[Magic]", "Name", "Skill[]", "Skill[A[B]]", "Skills[A]", "Skill[A"})
        object->SetString(key, "x");
    parent->SetString("Skill[Magic]", "y");
    parent->SetString("Skill[Archery]", "y");
    object->SetInteger("Skill[Stealth]", 1);

    const KeyPath path(object, {"Skill"});
    // "]" sorts after the letters, so the empty name comes last.
    EXPECT_EQ(path.GetStrings(true), (Names{"A[B]", "Magic", "Swords", ""}));
    // The parent adds only Archery at the end; its Magic is left out because the object's own
    // Magic has already been listed.
    EXPECT_EQ(path.GetStrings(false), (Names{"A[B]", "Magic", "Swords", "", "Archery"}));
    EXPECT_EQ(path.GetIntegerKeys(), (Names{"Stealth"}));

    // Under the two-level path a key must start with "Bonus[Weapons[" and end with "]]".
    // "Bonus[Axe]" has neither and stays out, so the one own Axe comes from the nested key.
    object->SetFloat("Bonus[Weapons[Axe]]", 1.0f);
    object->SetFloat("Bonus[Axe]", 1.0f);
    parent->SetFloat("Bonus[Weapons[Bow]]", 1.0f);
    const KeyPath bonus(object, {"Bonus", "Weapons"});
    EXPECT_EQ(bonus.GetFloatKeys(true), (Names{"Axe"}));
    EXPECT_EQ(bonus.GetFloatKeys(), (Names{"Axe", "Bow"}));
}

TEST_F(KeyPathTest, FloatAndIntegerFamiliesListOnlyTheirOwnKind)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    for (const char* key : {"Skill[Swords]", "Skill[Magic]", "Name"})
        object->SetFloat(key, 1.0f);
    parent->SetFloat("Skill[Magic]", 2.0f);
    parent->SetFloat("Skill[Archery]", 2.0f);
    object->SetInteger("Skill[Stealth]", 3);
    for (const char* key : {"Skill[]", "Skill[A[B]]", "Skills[A]", "Skill[A"})
        parent->SetFloat(key, 4.0f);

    // The storage keeps its keys sorted, so Magic comes before Swords.
    const KeyPath skill(object, {"Skill"});
    EXPECT_EQ(skill.GetFloatKeys(true), (Names{"Magic", "Swords"}));
    // Own names come first, then the parent's in the parent's key order: "A[B]" before "Archery"
    // because "[" sorts before "r", and the empty name last. The parent's Magic is skipped as a
    // duplicate.
    EXPECT_EQ(skill.GetFloatKeys(), (Names{"Magic", "Swords", "A[B]", "Archery", ""}));
    EXPECT_EQ(skill.GetFloatKeys(false), skill.GetFloatKeys());
    // With their values in one walk: the names in the same order, each with the value the
    // object reads for it (its own Magic shadows the parent's).
    const std::vector<std::pair<std::string, float>> floats = skill.GetFloats();
    ASSERT_EQ(floats.size(), skill.GetFloatKeys().size());
    for (std::size_t index = 0; index < floats.size(); ++index)
    {
        EXPECT_EQ(floats[index].first, skill.GetFloatKeys()[index]);
        EXPECT_EQ(floats[index].second, skill.GetFloat(floats[index].first)) << floats[index].first;
    }
    EXPECT_EQ(floats[0].second, 1.0f);
    // The parent's key "Skill[A[B]]" is read as entry "A[B]" under Skill, and as entry "B" under
    // Skill and A, with the same value 4.
    const KeyPath nested(object, {"Skill", "A"});
    EXPECT_EQ(nested.GetFloats(), (std::vector<std::pair<std::string, float>>{{"B", 4.0f}}));

    StorageObject* item = NewObject(parent);
    item->SetInteger("Spell[Heal]", 1);
    item->SetInteger("Level", 1);
    parent->SetInteger("Spell[Heal]", 2);
    parent->SetInteger("Spell[Light]", 2);
    parent->SetFloat("Spell[Fire]", 2.0f);
    // Heal appears once although both objects have it. Level lies outside the path, and the
    // parent's Fire is a float, so neither is listed.
    EXPECT_EQ(KeyPath(item, {"Spell"}).GetIntegerKeys(), (Names{"Heal", "Light"}));
}

TEST_F(KeyPathTest, WritesGoToTheObjectAndRemovalUncoversParent)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    parent->SetFloat("Skill[Magic]", 2.0f);
    const KeyPath path(object, {"Skill"});
    path.SetFloat("Magic", 5.0f);
    EXPECT_EQ(path.GetFloat("Magic"), 5.0f);
    // Removes only the object's own value, so the next read finds the parent's 2 again.
    path.RemoveFloat("Magic");
    EXPECT_EQ(path.GetFloat("Magic"), 2.0f);
    path.SetInteger("Level", 3);
    path.SetString("Title", "x");
    EXPECT_EQ(object->GetOwnInteger("Skill[Level]"), 3);
    EXPECT_EQ(object->GetOwnString("Skill[Title]"), "x");

    StorageObject* own = NewObject();
    StorageObject* inherited = NewObject();
    object->SetEmbed("Equipment[Head]", own);
    parent->SetEmbed("Equipment[Head]", inherited);
    parent->SetEmbed("Equipment[Hand]", NewObject());
    const KeyPath equipment(object, {"Equipment"});
    // Both objects have a Head and the object's own wins. Hand is found only through the parent,
    // and Feet in neither.
    EXPECT_EQ(equipment.GetEmbed("Head"), own);
    EXPECT_TRUE(equipment.HasEmbed("Hand"));
    EXPECT_FALSE(equipment.HasEmbed("Feet"));
}

TEST_F(KeyPathTest, DescriptorsForwardToTheirKind)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    parent->SetInteger("i", 7);
    const IntegerValueType integers;
    std::int32_t value = 0;
    integers.Get(object, "i", value);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(integers.Has(object, "i"));
    // Get and Has look through the parents, while HasOwn asks the object alone, so an inherited 7
    // is present but not owned.
    EXPECT_FALSE(integers.HasOwn(object, "i"));

    // The text goes in as UTF-16 and is read as a UTF-8 string, so U+00E9 comes back as the two
    // bytes C3 A9. Both descriptors work on one kind of value, which is why both call it "string".
    TextValueType().Set(object, "t", u"\u00E9");
    std::string narrow;
    StringValueType().Get(object, "t", narrow);
    EXPECT_EQ(narrow, "\xC3\xA9");
    EXPECT_EQ(TextValueType().GetOwnKeyAt(object, 0), "t");

    EXPECT_EQ(BooleanValueType().GetTypeName(), "boolean");
    EXPECT_EQ(integers.GetTypeName(), "integer");
    EXPECT_EQ(FloatValueType().GetTypeName(), "float");
    EXPECT_EQ(StringValueType().GetTypeName(), "string");
    EXPECT_EQ(TextValueType().GetTypeName(), "string");
    EXPECT_EQ(EmbedValueType().GetTypeName(), "embed");
    EXPECT_TRUE(integers.Validate(object, "i", 1));

    try
    {
        // The object has no embeds yet, so even index 0 is out of range. This must stay ahead of
        // the Set call below.
        EmbedValueType().GetOwnKeyAt(object, 0);
        FAIL();
    }
    catch (const ArgumentOutOfRangeException& failure)
    {
        EXPECT_STREQ(failure.what(), "index: Out of range.");
    }
    StorageObject* embedded = NewObject();
    EmbedValueType().Set(object, "e", embedded);
    EXPECT_EQ(embedded->GetContainer(), object);
    // An object cannot be embedded in itself; the successful Set above shows that embedding makes
    // the outer object the container.
    EXPECT_THROW(EmbedValueType().Set(object, "f", object), std::invalid_argument);
}

TEST_F(KeyPathTest, EmbedArrayOfACorruptLengthReadsAsEmpty)
{
    StorageObject* object = NewObject();
    const EmbedArray array(object, "Bonuses");
    object->SetInteger(array.LengthKey(), 2);
    EmbedValueType().Set(object, "Bonuses[0]", NewObject());
    // Only index 0 was stored, yet the list has two entries: its size follows the length entry,
    // not the elements found.
    EXPECT_EQ(array.ToList().size(), 2u);
    // One above the limit and the largest 32-bit value: the first length to be refused and the
    // last that can be stored.
    for (const std::int32_t length : {static_cast<std::int32_t>(EmbedArray::kMaxCount) + 1, 2147483647})
    {
        object->SetInteger(array.LengthKey(), length);
        // GoogleTest allows one stderr capture at a time, so each round must fetch its text before
        // the next begins. The calls between have to report the length they refused.
        testing::internal::CaptureStderr();
        EXPECT_EQ(array.Count(), 0u) << length;
        EXPECT_TRUE(array.ToList().empty()) << length;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("claims " + std::to_string(length) + " elements"),
                  std::string::npos);
    }
    // The limit itself is still accepted. Only Count is asked, so no list of that size is built.
    object->SetInteger(array.LengthKey(), static_cast<std::int32_t>(EmbedArray::kMaxCount));
    EXPECT_EQ(array.Count(), EmbedArray::kMaxCount);
}

TEST_F(KeyPathTest, EmbedArrayCountsClampedLengthAndReadsThroughParents)
{
    StorageObject* parent = NewObject();
    StorageObject* object = NewObject(parent);
    const EmbedArray array(object, "Mods");
    EXPECT_EQ(array.LengthKey(), "embed-array:Mods.Length");

    // A negative length counts as 0, so index 0 is already out of range.
    object->SetInteger(array.LengthKey(), -3);
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_THROW(array.At(0), ArgumentOutOfRangeException);
    // The object's own -3 would hide the parent's length, so it has to go before the inherited
    // part below.
    object->RemoveInteger(array.LengthKey());

    StorageObject* first = NewObject();
    StorageObject* second = NewObject();
    parent->SetInteger(array.LengthKey(), 2);
    parent->SetEmbed("Mods[0]", first);
    parent->SetEmbed("Mods[1]", second);
    EXPECT_EQ(array.ToList(), (std::vector<StorageObject*>{first, second}));
    EXPECT_FALSE(array.IsOwn());

    try
    {
        array.Append(NewObject());
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "The array must be overridden before changing that.");
    }
    EXPECT_FALSE(object->HasOwnInteger(array.LengthKey())) << "a refused append changes nothing";
    EXPECT_FALSE(object->HasOwnEmbed("Mods[2]"));

    // Gives the object its own length of 2 without copying elements, so the third goes to
    // "Mods[2]" while indexes 0 and 1 are still read from the parent.
    array.Override(true);
    StorageObject* third = NewObject();
    array.Append(third);
    EXPECT_TRUE(array.IsOwn());
    EXPECT_EQ(array.ToList(), (std::vector<StorageObject*>{first, second, third}));
    EXPECT_EQ(EmbedArray(parent, "Mods").Count(), 2u);
    EXPECT_FALSE(object->HasOwnEmbed("Mods[0]"));

    // Drops the object's own length and its own element, so the parent's two show through again.
    array.Clear(false);
    EXPECT_FALSE(array.IsOwn());
    EXPECT_EQ(array.Count(), 2u);
    EXPECT_FALSE(object->HasOwnEmbed("Mods[2]"));
    // Overriding with false writes an own length of 0, which hides the parent's two elements
    // without touching them.
    array.Override(false);
    EXPECT_TRUE(array.IsEmpty());
}

} // namespace
} // namespace Corvanth::Testing
