/*
 * Checks the text an ItemData builds for display, as whole strings: name and title, durability and
 * uses, bonuses and flags, combat values and requirements. A test writes a small language with
 * WriteTexts, creates an item from a document body and compares what the Describe methods return
 * for m_localizer. The spell, skill and modifier documents that items refer to by path come from
 * the fixture's constructor. The comparisons are exact, so the templates in WriteTexts and the
 * expected strings have to change together.
 */
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/items/ItemData.h"
#include "game/model/support/ItemTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ItemData;

// GoogleTest constructs a new fixture for each test, so these documents are written again before
// each body runs.
class ItemDescriptionTest : public ItemTest
{
protected:
    ItemDescriptionTest()
    {
        // The classic locale fixes the number format that the expected strings rely on: 1200 has
        // no group separator and 1.5 becomes 1.500000 with a point, whatever the machine is set
        // to.
        SetUserLocale(std::locale::classic());
        WriteObject("Data/Spells/12.xml", DocumentBody().String("Name", "Fireball"));
        WriteObject("Data/Skills/1.xml", DocumentBody().String("Name", "Swords"));
        // The name goes in place of {Object Name}. With both modifiers Swords becomes Sharp Swords
        // of Doom, so the output of one has to feed the other.
        WriteObject("Data/Objects/Modifiers/0.xml", DocumentBody().String("Format", "Sharp {Object Name}"));
        WriteObject("Data/Objects/Modifiers/1.xml", DocumentBody().String("Format", "{Object Name} of Doom"));
    }
    ~ItemDescriptionTest() override { SetUserLocale(std::locale::classic()); }

    // Must run before an item is described. A second call in the same test replaces the language,
    // which lets one test compare the output with and without the joined text.
    void WriteTexts(bool joinedKey)
    {
        // The keys mirror the property names: Bonus[Stat[Strength]] finds
        // Items/Bonuses/Stat/Strength. In the skill text {Singular} and {Plural} stand side by
        // side because only one of them is filled for a given value.
        Texts texts = {
            {"Items/Durability", "Durability {Current}/{Maximum}"},
            {"Items/Durability/Indestructible", "Indestructible"},
            {"Items/Uses Left/Charges", "{Value} charges"},
            {"Items/Bonuses/Stat/Strength", "{Value} Strength"},
            {"Items/Bonuses/Stat/Agility", "{Value} Agility"},
            {"Items/Bonuses/Probability/Critical", "{Value} critical"},
            {"Items/Bonuses/Skill", "{Value} {Singular}{Plural} of {Skill}"},
            {"Items/Bonuses/Skill/Singular", "level"},
            {"Items/Bonuses/Skill/Plural", "levels"},
            {"Items/Special Flags/Two Handed", "Two-handed"},
            {"Items/Special Flags/Emits Light", "Gives light"},
            {"Items/Armor/Armor", "Armor {Value}"},
            {"Items/Damage/Fire", "Fire damage {Value}"},
            {"Items/Damage/Cold", "Cold damage {Value}"},
            {"Items/Armor/Shield", "Shield armor {Value}"},
            {"Items/Requires", "Requires:"},
            {"Items/Requires/Strength", "Strength {Value}"},
        };
        // The joined key lists the stats in key order, Agility before Strength, even when the
        // item's document sets Strength first.
        if (joinedKey)
            texts.emplace_back("Items/Bonuses/Stat/Agility+Strength", "{Value} Agility and Strength");
        WriteLanguage(texts);
    }
};

// With no other properties the remaining blocks are empty, and an empty block must not leave its
// separating blank line behind.
TEST_F(ItemDescriptionTest, NameOnlyItemIsItsName)
{
    WriteTexts(false);
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody().String("Name (singular)", "Sword"));
    EXPECT_EQ(item->Describe(m_localizer), u"Sword");
}

// Fills every block at once: lines within a block are split by one newline, blocks by two. The
// later checks change the same item's storage object, so they also show that a description is
// built from the current values.
TEST_F(ItemDescriptionTest, BlocksAreJoinedByABlankLine)
{
    WriteTexts(false);
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .String("Name (singular)", "Sword")
                                                       .Float("Current Durability", "5")
                                                       .Float("Max Durability", "20")
                                                       .Integer("Uses Left", 2)
                                                       .String("Bonus[Probability[Critical]]", "+5%")
                                                       .Boolean("Two Handed", true)
                                                       .Float("Armor", "1.5")
                                                       .Integer("Requires[Strength]", 10));
    // Whole floats print without decimals, as in 5/20, while 1.5 prints with six. The flag line
    // follows the bonuses inside the same block.
    EXPECT_EQ(item->Describe(m_localizer),
              u"Sword\n\nDurability 5/20\n2 charges\n\n+5% critical\nTwo-handed\n\n"
              u"Armor 1.500000\n\nRequires:\nStrength 10");
    // Indestructible items never show their durability.
    item->GetStorageObject()->SetBoolean("Indestructible", true);
    // The flag replaces only the durability line; the charges are still listed below it.
    EXPECT_EQ(item->DescribeDurability(m_localizer), u"Indestructible\n2 charges");
    // The type selects the template, Items/Armor/Shield instead of Items/Armor/Armor, while the
    // number still comes from the Armor property.
    item->GetStorageObject()->SetString("Type", "Shield");
    EXPECT_EQ(item->DescribeCombat(m_localizer), u"Shield armor 1.500000");
}

TEST_F(ItemDescriptionTest, CombatListsStoredDamageWithoutBonusesBeforeArmor)
{
    WriteTexts(false);
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .String("Name (singular)", "Sword")
                                                       .Float("Armor", "3")
                                                       .String("Damage[Fire]", "2 to 7")
                                                       .String("Damage[Cold]", "1.5")
                                                       .String("Damage[Acid]", "1 to 2")
                                                       .String("Bonus[Damage[Fire]]", "+1"));
    // In the storage's key order; Acid has no text and gives no line; the bonus shows in the bonus
    // block, not in the range.
    EXPECT_EQ(item->DescribeCombat(m_localizer), u"Cold damage 1.500000\nFire damage 2 to 7\nArmor 3");
}

// Follows one stack through the quantities 1200, 1 and 0. The quantity picks the plural or
// singular name, and the modifiers show in the title but not in DescribeName.
TEST_F(ItemDescriptionTest, TitleWrapsModifiersInOrderAndNamesTheSpell)
{
    WriteTexts(false);
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .String("Name (singular)", "Sword")
                                                       .String("Name (plural)", "Swords")
                                                       .Boolean("Stackable", true)
                                                       .String("Quantity", "1200"));
    item->AddModifier(m_storage->Get("Data/Objects/Modifiers/0.xml"));
    item->AddModifier(m_storage->Get("Data/Objects/Modifiers/1.xml"));
    EXPECT_EQ(item->DescribeTitle(m_localizer), u"1200 Sharp Swords of Doom");
    item->SetQuantity(1);
    EXPECT_EQ(item->DescribeName(m_localizer, true), u"1 Sword");
    EXPECT_EQ(item->DescribeTitle(m_localizer), u"1 Sharp Sword of Doom");
    // Zero takes the plural, and the short form has neither the number nor the modifiers.
    item->SetQuantity(0);
    EXPECT_EQ(item->DescribeShort(m_localizer), u"Swords");

    // The key holds the spell's path and the value its level: 3 under Spell[Data/Spells/12.xml]
    // gives Level 3, and Fireball is the Name in that document.
    ItemData* scroll =
        NewItem("Data/Objects/5.xml",
                DocumentBody().String("Name (singular)", "Scroll").Integer("Spell[Data/Spells/12.xml]", 3));
    EXPECT_EQ(scroll->DescribeTitle(m_localizer), u"Level 3 Scroll of Fireball");
}

// Two bonuses share a line only if their values are equal and the language has the joined key, so
// the test varies one condition at a time.
TEST_F(ItemDescriptionTest, EqualBonusesShareTheJoinedKeyWhenTheLanguageHasIt)
{
    const DocumentBody body = DocumentBody()
                                  .String("Name (singular)", "Ring")
                                  .String("Bonus[Stat[Strength]]", "+2")
                                  .String("Bonus[Stat[Agility]]", "+2");
    WriteTexts(true);
    EXPECT_EQ(NewItem("Data/Objects/1.xml", body)->DescribeBonuses(m_localizer), u"+2 Agility and Strength");
    // Without the joined key the same ring falls back to one line per stat, in key order.
    WriteTexts(false);
    EXPECT_EQ(NewItem("Data/Objects/1.xml", body)->DescribeBonuses(m_localizer), u"+2 Agility\n+2 Strength");
    DocumentBody unequal = body;
    unequal.String("Bonus[Stat[Strength]]", "+3");
    WriteTexts(true);
    // The joined key is available again, but +2 and +3 differ, so each stat keeps its own line.
    EXPECT_EQ(
        NewItem("Data/Objects/2.xml",
                DocumentBody().String("Bonus[Stat[Strength]]", "+3").String("Bonus[Stat[Agility]]", "+2"))
            ->DescribeBonuses(m_localizer),
        u"+2 Agility\n+3 Strength");
}

// The value's text decides the form, not its size alone: +1 and -1 take level, while +2, +10% and
// =1 take levels. The equals sign itself is left out of the line.
TEST_F(ItemDescriptionTest, SkillBonusesChooseSingularOrPlural)
{
    WriteTexts(false);
    struct Case
    {
        const char* bonus;
        const char16_t* line;
    } cases[] = {
        {"+1", u"+1 level of Swords"},      {"-1", u"-1 level of Swords"}, {"+2", u"+2 levels of Swords"},
        {"+10%", u"+10% levels of Swords"}, {"=1", u"1 levels of Swords"},
    };
    for (const Case& c : cases)
    {
        // Each pass uses the same path with another bonus, so the item has to reflect the newest
        // document.
        ItemData* item =
            NewItem("Data/Objects/1.xml", DocumentBody().String("Bonus[Skill[Data/Skills/1.xml]]", c.bonus));
        EXPECT_EQ(item->DescribeBonuses(m_localizer), c.line) << c.bonus;
    }
}

// The fixture writes no document numbered 99. A path that leads nowhere leaves the name empty but
// keeps the rest of the line, including the space before it, and throws nothing.
TEST_F(ItemDescriptionTest, SpellsAndSkillsTheClientLacksNameNothing)
{
    WriteTexts(false);
    ItemData* scroll = NewItem("Data/Objects/5.xml", DocumentBody()
                                                         .String("Name (singular)", "Scroll")
                                                         .Integer("Spell[Data/Spells/99.xml]", 3)
                                                         .String("Bonus[Skill[Data/Skills/99.xml]]", "+2")
                                                         .Integer("Requires[Skill[Data/Skills/99.xml]]", 25));
    EXPECT_EQ(scroll->DescribeTitle(m_localizer), u"Level 3 Scroll of ");
    EXPECT_EQ(scroll->DescribeBonuses(m_localizer), u"+2 levels of ");
    // DescribeKey gives the template before a number is put in, so {Value} remains.
    EXPECT_EQ(scroll->DescribeKey("Skill[Data/Skills/99.xml]", m_localizer), u"{Value} ");
}

TEST_F(ItemDescriptionTest, LightFlagFollowsTheLight)
{
    WriteTexts(false);
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .Boolean("Light Source", true)
                                                       .Float("Light Radius", "2")
                                                       .String("Light Color", "1, 1, 1"));
    EXPECT_EQ(item->DescribeBonuses(m_localizer), u"Gives light");
    // Radius and colour stay set, so the line's disappearance shows that the flag alone decides.
    item->GetStorageObject()->SetBoolean("Light Source", false);
    EXPECT_EQ(item->DescribeBonuses(m_localizer), u"");
}

} // namespace
} // namespace Corvanth::Testing
