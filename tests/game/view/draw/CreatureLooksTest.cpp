// How creatures and plants are shown: equipment layer order by facing (and robes), the weapon
// endings of the layers' animation names, title colours by reputation, highlight tints by
// relation, alignment title tags, bleeding odds and the plant's health colouring.

#include "game/view/draw/CreatureLooks.h"
#include "game/view/draw/PlantDrawable.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Order = std::array<std::int32_t, CreatureLooks::kLayerCount>;

TEST(CreatureLooksTest, LayersFollowTheFacingAndARobeSwapsArmourAndBoots)
{
    struct Case
    {
        std::int32_t direction;
        bool robe;
        Order order;
    };
    // Each order is a permutation of layers 0 to 12 in which 1, 2, 9, 5, 12, 10, 11, 6 and 7 keep
    // their sequence. Layer 8 comes first for directions 0 and 5 to 7 but last for 1 to 4, and
    // layer 0 wanders from the front at 1 and 2 to the very end at 5 and 6. A robe exchanges the
    // neighbours 3 and 4 and nothing else.
    const Case cases[] = {
        {0, false, {8, 1, 0, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7}},
        {0, true, {8, 1, 0, 2, 9, 4, 3, 5, 12, 10, 11, 6, 7}},
        {1, false, {0, 1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 8}},
        {2, false, {0, 1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 8}},
        {3, false, {1, 2, 9, 3, 4, 5, 0, 12, 10, 11, 6, 7, 8}},
        {4, false, {1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 0, 8}},
        {5, false, {8, 1, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7, 0}},
        {6, true, {8, 1, 2, 9, 4, 3, 5, 12, 10, 11, 6, 7, 0}},
        {7, false, {8, 1, 0, 2, 9, 3, 4, 5, 12, 10, 11, 6, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreatureLooks::LayerOrder(c.direction, c.robe), c.order) << c.direction << (c.robe ? " robe" : "");
}

TEST(CreatureLooksTest, LayersAdaptTheWeaponEndingOfTheirAnimationNames)
{
    struct Case
    {
        const char* name;
        std::int32_t layer;
        bool bow;
        const char* adapted;
    };
    // Weapon, boots, hair and helmet turn a final KD into SW, and a bow turns the weapon's SW into
    // BO. The shield turns TH and BO into KD, but XY is not replaced: KD is appended to it. W is
    // too short to hold a two-letter ending and comes back unchanged.
    const Case cases[] = {
        {"WALKKD", CreatureLooks::kWeaponLayer, false, "WALKSW"},
        {"WALKKD", CreatureLooks::kBootsLayer, false, "WALKSW"},
        {"WALKKD", CreatureLooks::kHairLayer, false, "WALKSW"},
        {"WALKKD", CreatureLooks::kHelmetLayer, false, "WALKSW"},
        {"WALKSW", CreatureLooks::kWeaponLayer, true, "WALKBO"},
        {"WALKSW", CreatureLooks::kWeaponLayer, false, "WALKSW"},
        {"WALKTH", CreatureLooks::kShieldLayer, false, "WALKKD"},
        {"WALKBO", CreatureLooks::kShieldLayer, false, "WALKKD"},
        {"WALKXY", CreatureLooks::kShieldLayer, false, "WALKXYKD"},
        {"WALKKD", CreatureLooks::kBodyLayer, false, "WALKKD"},
        {"WALKKD", CreatureLooks::kArmorLayer, false, "WALKKD"},
        {"W", CreatureLooks::kShieldLayer, false, "W"},
        {"", CreatureLooks::kWeaponLayer, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreatureLooks::AdaptAnimationName(c.name, c.layer, c.bow), c.adapted)
            << c.name << " on layer " << c.layer;
}

TEST(CreatureLooksTest, TitleRowsTakeTheColourOfTheReputation)
{
    struct Case
    {
        std::int32_t reputation;
        std::array<float, 4> color;
    };
    // The fade from white is no straight line to 5000, which would leave green at 0.875 for -625
    // instead of 0.5. Negative values lower green and blue together; at 500 red and green have
    // already fallen by different amounts.
    const Case cases[] = {
        {-625, {1.0f, 0.5f, 0.5f, 1.0f}},
        {500, {0.6f, 0.5f, 1.0f, 1.0f}},
        {0, {1.0f, 1.0f, 1.0f, 1.0f}},
        {-5000, {1.0f, 0.0f, 0.0f, 1.0f}},
        {5000, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        const std::array<float, 4> color = CreatureLooks::ReputationColor(c.reputation);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.color[i]) << c.reputation << " component " << i;
    }
}

TEST(CreatureLooksTest, TheHighlightTintFollowsTheRelationAndTheGuildOverrides)
{
    const std::string ally = "Ally";
    const std::string enemy = "Enemy";
    const std::string guildmate = "Guildmate";
    const std::string none;
    // Without a deciding name the flags rank in argument order: the first gives 3, the second 1,
    // the third 5, none of them 0. A matching name beats them, so Ally turns a set first flag into
    // 2.
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, false, false, nullptr), 0u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(true, true, true, nullptr), 3u) << "hostile without a player";
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, true, true, nullptr), 1u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, false, true, nullptr), 5u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(true, false, false, &ally), 2u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, true, false, &enemy), 3u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, false, false, &guildmate), 4u);
    EXPECT_EQ(CreatureLooks::RelationBlitterIndex(false, false, true, &none), 5u);
}

TEST(CreatureLooksTest, TheAlignmentByteNamesCrimeGuildReligionAndBotTags)
{
    struct Case
    {
        std::int32_t alignment;
        std::vector<std::string> tags;
    };
    // Bits 0 and 1 select the crime, 2 and 3 the guild, 4 to 6 the religion, and bit 7 adds the
    // bot tag. 0x9D is 1 001 11 01, hence Bot, Believer, Ally and Villain, listed from the low
    // bits up. 0x70 holds religion 7, which has no tag.
    const Case cases[] = {
        {0x9D, {"Crime/Villain", "Guilds/Ally", "Religion/Believer", "Crime/Bot"}},
        {0x70, {}},
        {0x00, {}},
        {0x06, {"Crime/Criminal", "Guilds/Enemy"}},
        {0x5B, {"Crime/Murderer", "Guilds/Guildmate", "Religion/Initiate"}},
        {0x40, {"Religion/High Priest"}},
    };
    for (const Case& c : cases)
    {
        // The entry already present must stay in front, because the call appends to the caller's
        // vector.
        std::vector<std::string> tags{"kept"};
        CreatureLooks::AppendAlignmentTags(c.alignment, tags);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.tags.begin(), c.tags.end());
        EXPECT_EQ(tags, expected) << c.alignment;
    }
}

TEST(CreatureLooksTest, OnlyACreatureBelowAThirdOfItsHealthBleeds)
{
    // 20 of 100: f = 0.6, so at a tenth of a second a draw below 0.4 x 0.1 x 8.888 bleeds.
    EXPECT_NEAR(CreatureLooks::BleedingChance(20, 100, 0.1f), 0.35552f, 1e-5f);
    // Three times 34 / 100 is 1.02, past the point where the chance reaches 0.
    EXPECT_EQ(CreatureLooks::BleedingChance(34, 100, 0.1f), 0.0f);
    // Zero health is cut off separately: the formula alone would give its highest chance there.
    EXPECT_EQ(CreatureLooks::BleedingChance(0, 100, 0.1f), 0.0f);
    EXPECT_EQ(CreatureLooks::BleedingChance(20, 0, 0.1f), 0.0f);
    EXPECT_EQ(CreatureLooks::BloodEffect(0.49f), 30014);
    EXPECT_EQ(CreatureLooks::BloodEffect(0.5f), 30015);
}

TEST(CreatureLooksTest, APlantDarkensAndBrownsAsItsHealthFalls)
{
    // Each channel keeps a floor above 0 at zero health, and blue falls furthest, which browns the
    // art. Full health must give exactly 1, hence the plain equality below.
    const std::array<float, 3> dead = PlantDrawable::HealthScale(0.0f);
    EXPECT_FLOAT_EQ(dead[0], 0.26f);
    EXPECT_FLOAT_EQ(dead[1], 0.21f);
    EXPECT_FLOAT_EQ(dead[2], 0.03f);
    EXPECT_EQ(PlantDrawable::HealthScale(1.0f), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
}

} // namespace
} // namespace Corvanth
