/*
 * Pins down how bonus texts are parsed, printed, compared, combined and applied to a base value,
 * and then how a BonusSource gathers them from a data object. A text becomes a kind and a value;
 * collecting merges those that can be combined, and the delta turns a bonus into an amount for a
 * given base. Tables hold the expected values, and texts outside the grammar must throw instead of
 * giving a default.
 */
#include "game/model/items/Bonus.h"

#include "core/GC.h"
#include "game/model/items/BonusSource.h"
#include "game/model/support/ItemTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Bonus;
using Model::BonusKind;

TEST(BonusTest, ParsesAndPrintsEveryForm)
{
    // A leading sign makes an Add, while no sign or an equals sign makes a Set. A percentage needs
    // the sign too: +5% style texts are stored as fractions, but 5% without a sign is simply Set
    // 5. The printed form can differ from the input, as =3 comes back as 3. A negative Set keeps
    // its equals sign, since -5 would read as an Add.
    struct Case
    {
        const char* text;
        BonusKind kind;
        float value;
        const char* printed;
    } cases[] = {
        {"", BonusKind::Add, 0, ""},
        {"+5", BonusKind::Add, 5, "+5"},
        {"-2.5", BonusKind::Add, -2.5f, "-2.500000"},
        {"5", BonusKind::Set, 5, "5"},
        {"=-5", BonusKind::Set, -5, "=-5"},
        {"=3", BonusKind::Set, 3, "3"},
        {"+10%", BonusKind::Percentage, 0.1f, "+10%"},
        {"-5%", BonusKind::Percentage, -0.05f, "-5%"},
        {"+15%", BonusKind::Percentage, 0.15f, "+15%"},
        {"5%", BonusKind::Set, 5, "5"},
        {"=5%", BonusKind::Set, 5, "5"},
        {"=0", BonusKind::Set, 0, "0"},
    };
    for (const Case& c : cases)
    {
        const Bonus bonus = Bonus::Parse(c.text);
        EXPECT_EQ(bonus.GetKind(), c.kind) << c.text;
        // Compared with float tolerance because 0.1, 0.05 and 0.15 are not exact. The printed text
        // must still be +15%, without stray decimals.
        EXPECT_FLOAT_EQ(bonus.GetValue(), c.value) << c.text;
        EXPECT_EQ(Bonus::ToString(bonus), c.printed) << c.text;
        // Whatever is printed must parse back to an equal bonus, even where the text differs from
        // the original input.
        EXPECT_EQ(Bonus::Parse(Bonus::ToString(bonus)), bonus) << c.text;
    }
}

TEST(BonusTest, RefusesTextsOutsideTheGrammar)
{
    // A decimal point needs digits on both sides, so 5. and .5 both fail. Blanks, exponents, a
    // second sign, a bare sign and anything after the percent sign are refused as well.
    for (const char* text : {"+", "5.", "5.5.5", "+-5", " 5", "5 ", "=", "%", "+5%%", "=-", "-=5", ".5",
                             "+5.%", "1e3", "++5", "5%5"})
        ExpectThrowText<std::invalid_argument>([&] { Bonus::Parse(text); }, "s: Not a valid bonus.");
}

TEST(BonusTest, NullnessAndEquality)
{
    EXPECT_TRUE(Bonus().IsNull());
    EXPECT_TRUE(Bonus(BonusKind::Percentage, 0).IsNull());
    // Set 0 is not null, because it forces a value to 0, whereas adding 0 or 0% changes nothing.
    // That is also why it prints as 0 and not as an empty text.
    EXPECT_FALSE(Bonus(BonusKind::Set, 0).IsNull());
    EXPECT_EQ(Bonus::ToString(Bonus(BonusKind::Set, 0)), "0");
    EXPECT_EQ(Bonus::ToString(Bonus(BonusKind::Percentage, 0)), "");
    // Two null bonuses are equal even when their kinds differ; for others the kind counts.
    EXPECT_EQ(Bonus(BonusKind::Add, 0), Bonus(BonusKind::Percentage, 0));
    EXPECT_NE(Bonus(BonusKind::Add, 1), Bonus(BonusKind::Set, 1));
    EXPECT_NE(Bonus(BonusKind::Set, 0), Bonus());
}

TEST(BonusTest, CombinesOnlyLikeKinds)
{
    // Adds are summed, and of two Sets the second wins, so 4 and then 9 gives 9. A null bonus
    // gives way to the other one on either side, whatever its kind.
    struct Case
    {
        Bonus first;
        Bonus second;
        Bonus expected;
    } cases[] = {
        {{BonusKind::Add, 2}, {BonusKind::Add, 3}, {BonusKind::Add, 5}},
        {{BonusKind::Set, 4}, {BonusKind::Set, 9}, {BonusKind::Set, 9}},
        {{BonusKind::Add, 0}, {BonusKind::Percentage, 0.1f}, {BonusKind::Percentage, 0.1f}},
        {{BonusKind::Percentage, 0.1f}, {BonusKind::Add, 0}, {BonusKind::Percentage, 0.1f}},
        {{BonusKind::Percentage, 0.1f}, {BonusKind::Percentage, 0.2f}, {BonusKind::Percentage, 0.3f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Bonus::CanCombine(c.first, c.second));
        const Bonus combined = Bonus::Combine(c.first, c.second);
        EXPECT_EQ(combined.GetKind(), c.expected.GetKind());
        // The sum of 0.1 and 0.2 may differ from 0.3 in the last bits, hence the tolerance.
        EXPECT_FLOAT_EQ(combined.GetValue(), c.expected.GetValue());
    }
    // Neither bonus is null here and the kinds differ, so the check says no and Combine throws.
    EXPECT_FALSE(Bonus::CanCombine({BonusKind::Add, 2}, {BonusKind::Percentage, 0.1f}));
    ExpectThrowText<std::invalid_argument>(
        [] {
            Bonus::Combine({BonusKind::Add, 2}, {BonusKind::Percentage, 0.1f});
        },
        "bonus2: Can't combine with bonus1.");
}

TEST(BonusTest, DeltaAgainstABase)
{
    // The delta is the change and not the new value. Against 20, +50% gives 10, Set 25 gives 25 -
    // 20 = 5, and Set 0 gives -20.
    EXPECT_EQ(Bonus::Parse("+3").GetDelta(20), 3);
    EXPECT_EQ(Bonus::Parse("+50%").GetDelta(20), 10);
    EXPECT_EQ(Bonus::Parse("25").GetDelta(20), 5);
    EXPECT_EQ(Bonus::Parse("").GetDelta(20), 0);
    EXPECT_EQ(Bonus::Parse("=0").GetDelta(20), -20);
    // For a pair each end is its own base: half of 4 and half of 10.
    EXPECT_EQ(Bonus::Parse("+50%").GetDelta(std::pair<float, float>(4, 10)), (std::pair<float, float>(2, 5)));
}

class BonusSourceTest : public ItemTest
{
};

TEST_F(BonusSourceTest, CollectsOneBonusOfEachKindInFirstSeenOrder)
{
    WriteObject("Data/Test.xml", DocumentBody()
                                     .String("Bonus[Stat[A]]", "+2")
                                     .String("Bonus[Stat[B]]", "+3")
                                     .String("Bonus[Stat[C]]", "+10%")
                                     .String("Bonus[Stat[D]]", "")
                                     .String("Bonus[Stat[E]]", "oops")
                                     .String("Bonus[Armor]", "+4"));
    auto* source = GC::New<Model::BonusSource>(m_storage->Get("Data/Test.xml"));
    std::vector<Bonus> bonuses;
    // A and B are both Adds and merge into +5 at the place of the first one, although D lies
    // between them. C starts a second entry as a percentage. The empty D and the absent key add
    // nothing, and E is left out because its text would throw.
    for (const char* key : {"A", "D", "B", "C", "Missing"})
        source->CollectBonuses({"Stat"}, key, bonuses);
    ASSERT_EQ(bonuses.size(), 2u);
    EXPECT_EQ(bonuses[0], Bonus(BonusKind::Add, 5));
    EXPECT_EQ(bonuses[1], Bonus(BonusKind::Percentage, 0.1f));

    // Listing keys does not parse the values, so the empty D and the malformed E appear as well.
    // Armor is missing because it does not lie under Stat.
    EXPECT_EQ(source->GetBonusKeys({"Stat"}), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // With an empty path the key is looked up directly, here as Bonus[Armor].
    EXPECT_EQ(source->GetBonusDelta({}, "Armor", 10), 4);
    ExpectThrowText<std::invalid_argument>([&] { source->GetBonusDelta({"Stat"}, "E", 1); },
                                           "s: Not a valid bonus.");
    ExpectThrowText<NullPointerException>([] { GC::New<Model::BonusSource>(nullptr); },
                                          "storageObject: Must not be null.");
}

} // namespace
} // namespace Corvanth::Testing
