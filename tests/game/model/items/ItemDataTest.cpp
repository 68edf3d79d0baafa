/*
 * Checks how an item's typed values are derived from the text in its storage object: price,
 * quantity, pictures, armor, damage, title color key and light. An item is an instance over a
 * template, so writes go to the instance while unset values are read through from the template.
 * Modifiers contribute their bonuses next to the item's own, and methods with a flag can leave
 * bonuses out. Several tests give malformed or extreme data and expect a defined result, in some
 * cases with a line on the error stream.
 */
#include "game/model/items/ItemData.h"

#include "core/Exceptions.h"
#include "data/storage/StorageObject.h"
#include "game/model/support/ItemTestSupport.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <limits>

namespace Corvanth::Testing
{
namespace
{

using Model::ItemData;
using Model::LightInfo;

class ItemDataTest : public ItemTest
{
};

TEST_F(ItemDataTest, PriceCountsTheQuantityOnlyWhenStackable)
{
    // The quantity is text so that a case can hold values beyond 32 bits. With a unit price of 25,
    // 4000000000 gives 100000000000. 400000000000000000 would give 10^19, above the 64-bit maximum
    // of about 9.22 * 10^18, so the price stops there. An item that is not stackable costs 25
    // whatever its quantity.
    struct Case
    {
        bool stackable;
        const char* quantity;
        std::int64_t price;
    } cases[] = {{true, "3", 75},
                 {false, "3", 25},
                 {true, "0", 0},
                 {true, "4000000000", 100000000000},
                 // Past the 64-bit range the price stops at its end instead of wrapping.
                 {true, "400000000000000000", std::numeric_limits<std::int64_t>::max()},
                 {true, "9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                 {true, "-400000000000000000", std::numeric_limits<std::int64_t>::min()}};
    for (const Case& c : cases)
    {
        ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                           .Boolean("Stackable", c.stackable)
                                                           .String("Quantity", c.quantity)
                                                           .Integer("Recommended Price", 25));
        EXPECT_EQ(item->GetRecommendedPrice(), c.price) << c.quantity;
    }
}

TEST_F(ItemDataTest, QuantityRefusesNegativesAndReadsBadTextAsNone)
{
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody().String("Quantity", "7"));
    // The refusal must come before the write, so the old 7 is still stored afterwards.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { item->SetQuantity(-1); },
                                                 "##variable: Value out of range.");
    EXPECT_EQ(item->GetStorageObject()->GetString("Quantity"), "7");
    // Too large for 32 bits, so both the stored text and the value read back show that no
    // narrowing happens on the way.
    item->SetQuantity(9000000000);
    EXPECT_EQ(item->GetStorageObject()->GetString("Quantity"), "9000000000");
    EXPECT_EQ(item->GetQuantity(), 9000000000);

    // The whole text has to be a number: trailing letters, a leading blank or a value past 64 bits
    // read as 0 and write one line naming the text. Empty text is 0 without a report.
    struct Case
    {
        const char* text;
        std::int64_t quantity;
        const char* diagnostic;
    } cases[] = {
        {"", 0, ""},
        {"-4", -4, ""},
        {"+12", 12, ""},
        {"12abc", 0, "Quantity is not a number: 12abc\n"},
        {" 3", 0, "Quantity is not a number:  3\n"},
        {"99999999999999999999", 0, "Quantity is not a number: 99999999999999999999\n"},
    };
    for (const Case& c : cases)
    {
        // Writes to the storage object directly, since SetQuantity would refuse -4. Reading does
        // accept a stored negative.
        item->GetStorageObject()->SetString("Quantity", c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(item->GetQuantity(), c.quantity) << c.text;
        // Comparing with an empty diagnostic also proves that valid texts report nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic);
    }
    // An absent quantity reads as 0, like an empty one.
    EXPECT_EQ(NewItem("Data/Objects/2.xml", DocumentBody())->GetQuantity(), 0);
}

TEST_F(ItemDataTest, PicturesFallBackFromSexAndFromLockedDown)
{
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .Integer("Picture (on map)", 812)
                                                       .Integer("Picture (portrait) (sex: Male)", 900)
                                                       .Integer("Picture (in inventory)", 300));
    // There is no picture for the locked-down state, so the one for the map is used.
    EXPECT_EQ(item->GetPicture(ItemPictureKind::LockedDown, "Female"), 812);
    EXPECT_EQ(item->GetPicture(ItemPictureKind::Portrait, "Male"), 900);
    // The one portrait is for Male and there is no portrait without a sex, so Female gets 0
    // instead of the wrong picture.
    EXPECT_EQ(item->GetPicture(ItemPictureKind::Portrait, "Female"), 0);
    // No picture is given for this sex, so the entry without a sex is taken.
    EXPECT_EQ(item->GetPicture(ItemPictureKind::InInventory, "Female"), 300);
    // Numbers cast to the enum that match no kind give 0, so a bad value does not index past
    // anything.
    EXPECT_EQ(item->GetPicture(static_cast<ItemPictureKind>(4), ""), 0);
    EXPECT_EQ(item->GetPicture(static_cast<ItemPictureKind>(-1), ""), 0);
}

TEST_F(ItemDataTest, ArmorAndBonusKeysIncludeTheModifiers)
{
    WriteObject("Data/Objects/Modifiers/0.xml", DocumentBody()
                                                    .String("Bonus[Armor]", "+50%")
                                                    .String("Bonus[Agility]", "+1")
                                                    .String("Bonus[Stamina]", "+1"));
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .Float("Armor", "10")
                                                       .String("Bonus[Armor]", "+2")
                                                       .String("Bonus[Strength]", "+1")
                                                       .String("Bonus[Agility]", "+2"));
    // Read before the modifier is added, as the reference for the changed key below.
    EXPECT_EQ(item->GetTitleColorKey(), "Titles.Color.Default");
    item->AddModifier(m_storage->Get("Data/Objects/Modifiers/0.xml"));
    EXPECT_EQ(item->GetModifierCount(), 1u);
    // The base is 10, the item's bonus adds 2, and the modifier's 50% is taken of the base and not
    // of 12: 10 + 2 + 5 = 17. With the flag off the base stands alone.
    EXPECT_EQ(item->GetArmor(true), 17);
    EXPECT_EQ(item->GetArmor(false), 10);
    // The keys of item and modifier are joined: Agility and Armor occur in both but are listed
    // once.
    EXPECT_EQ(item->GetBonusKeys({}), (std::vector<std::string>{"Agility", "Armor", "Stamina", "Strength"}));
    std::vector<Model::Bonus> agility;
    item->CollectBonuses({}, "Agility", agility);
    // The item's +2 and the modifier's +1 are the same kind, so they arrive as one +3.
    EXPECT_EQ(agility, (std::vector<Model::Bonus>{{Model::BonusKind::Add, 3}}));
    EXPECT_EQ(item->GetTitleColorKey(), "Titles.Color.Modified.Default");
    // The template keeps its own array: the instance overrode it.
    EXPECT_EQ(ItemData::CreateItemData(m_storage->Get("Data/Objects/1.xml"))->GetModifierCount(), 0u);
    item->ClearModifiers();
    EXPECT_EQ(item->GetModifierCount(), 0u);
    // Without the modifier its 50% is gone and the item's own +2 remains: 12.
    EXPECT_EQ(item->GetArmor(true), 12);
}

TEST_F(ItemDataTest, DamageRangesRaiseEachEndByTheBonusesOfTheirKey)
{
    WriteObject("Data/Objects/Modifiers/0.xml", DocumentBody().String("Bonus[Damage[Fire]]", "+50%"));
    ItemData* item = NewItem("Data/Objects/1.xml", DocumentBody()
                                                       .String("Damage[Fire]", "2 to 6")
                                                       .String("Damage[Cold]", "5 to 3")
                                                       .String("Damage[Holy]", "4")
                                                       .String("Bonus[Damage[Fire]]", "+1")
                                                       .String("Bonus[Damage[Cold]]", "=4"));
    item->AddModifier(m_storage->Get("Data/Objects/Modifiers/0.xml"));
    // A single number such as 4 means both ends are equal, and a kind without data gives 0 to 0.
    struct Case
    {
        const char* kind;
        bool withBonuses;
        Model::ValueRange damage;
    } cases[] = {
        // Each end against itself: 2 + 1 + 1, 6 + 1 + 3.
        {"Fire", false, {2, 6}},
        {"Fire", true, {4, 10}},
        // A set bonus sets both ends; a reversed range stays reversed without bonuses.
        {"Cold", false, {5, 3}},
        {"Cold", true, {4, 4}},
        {"Holy", true, {4, 4}},
        {"Shadow", true, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item->GetDamage(c.kind, c.withBonuses), c.damage) << c.kind << " " << c.withBonuses;

    // Whole numbers are written plainly and others with six decimals. When both ends are equal a
    // single number is stored, as for Poison.
    item->SetDamage({1.5f, 3}, "Fire");
    item->SetDamage({7, 7}, "Poison");
    EXPECT_EQ(item->GetStorageObject()->GetString("Damage[Fire]"), "1.500000 to 3");
    EXPECT_EQ(item->GetStorageObject()->GetString("Damage[Poison]"), "7");
    // The template keeps its own range: the write went to the instance.
    EXPECT_EQ(item->GetStorageObject()->GetParent()->GetString("Damage[Fire]"), "2 to 6");
    // Own kinds come first, then those inherited from the template. Fire is present in both but
    // appears once.
    EXPECT_EQ(item->GetDamageKinds(), (std::vector<std::string>{"Fire", "Poison", "Cold", "Holy"}));
}

TEST_F(ItemDataTest, TitleColourKeyAndLightFollowValidityAndFlags)
{
    // The flags have an order of precedence: an invalid item gets the default key even as a quest
    // item, and both Quest Item and Lost Artifact win over Unique Item.
    struct Case
    {
        DocumentBody body;
        const char* key;
    } cases[] = {
        {DocumentBody().Boolean("Invalid", true).Boolean("Quest Item", true), "Titles.Color.Default"},
        {DocumentBody().Boolean("Quest Item", true).Boolean("Unique Item", true),
         "Titles.Color.QuestItem.Default"},
        {DocumentBody().Boolean("Lost Artifact", true).Boolean("Unique Item", true),
         "Titles.Color.LostArtifact.Default"},
        {DocumentBody().Boolean("Unique Item", true), "Titles.Color.UniqueItem.Default"},
    };
    for (const Case& c : cases)
    {
        // The table entries are constant, so the light values are added to a copy.
        DocumentBody body = c.body;
        body.Boolean("Light Source", true).Float("Light Radius", "3").String("Light Color", "1, 0.5, 0");
        ItemData* item = NewItem("Data/Objects/1.xml", body);
        EXPECT_EQ(item->GetTitleColorKey(), c.key);
        const LightInfo light = item->GetLightInfo();
        // The data of an invalid item describes a light as well, but it must be ignored in favor
        // of the default.
        if (!item->IsValid())
            EXPECT_EQ(light, LightInfo());
        else
            EXPECT_EQ(light.radius, 3) << c.key;
    }
    // The default light has radius 0 and full alpha, so comparisons with it must expect alpha 1
    // and not 0.
    EXPECT_EQ(LightInfo().alpha, 1);
    EXPECT_EQ(LightInfo().radius, 0);
}

TEST_F(ItemDataTest, LightColourReadsThreeOrFourNumbers)
{
    // Commas and semicolons both separate the numbers, even mixed in one text. A fourth number is
    // the alpha, which is 1 when left out. In expected the alpha comes fourth and the radius last.
    // A black color, a radius of 0 or a cleared flag each give the default light, whatever the
    // other fields say.
    struct Case
    {
        const char* source;
        const char* radius;
        const char* colour;
        LightInfo expected;
    } cases[] = {
        {"true", "2", "1;0;0;0.5", {1, 0, 0, 0.5f, 2}},
        {"true", "2", "0.25, 0.5, 1", {0.25f, 0.5f, 1, 1, 2}},
        {"true", "2", "0;1,0", {0, 1, 0, 1, 2}},
        {"true", "2", "0, 0, 0, 1", {}},
        {"true", "0", "1, 1, 1", {}},
        {"false", "2", "1, 1, 1", {}},
    };
    for (const Case& c : cases)
    {
        WriteObject("Data/Light.xml", DocumentBody()
                                          .Boolean("Light Source", std::string(c.source) == "true")
                                          .Float("Light Radius", c.radius)
                                          .String("Light Color", c.colour));
        // Each case rewrites the same path, so a new storage is made to read the current document
        // and not an object loaded for an earlier case.
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        EXPECT_EQ(LightInfo::FromData(m_storage->Get("Data/Light.xml")), c.expected) << c.colour;
    }
    // Missing data means no light and is not an error, unlike writing to a null object.
    EXPECT_EQ(LightInfo::FromData(nullptr), LightInfo());
}

TEST_F(ItemDataTest, LightIsWrittenWithAlphaOnlyWhenNotOne)
{
    StorageObject* object = m_storage->CreateObject(nullptr);
    // The alpha of 1 is left out of the text, and reading supplies it again, so the value survives
    // the round trip below.
    LightInfo::WriteToData({1, 0.5f, 0, 1, 3}, object);
    EXPECT_EQ(object->GetString("Light Color"), "1, 0.500000, 0");
    EXPECT_TRUE(object->GetBoolean("Light Source"));
    EXPECT_EQ(object->GetFloat("Light Radius"), 3);
    EXPECT_EQ(LightInfo::FromData(object), (LightInfo{1, 0.5f, 0, 1, 3}));

    // The same object is written again: now the alpha is stored as a fourth number, and the radius
    // of 0 clears the flag set by the first write.
    LightInfo::WriteToData({0.5f, 0, 0, 0.25f, 0}, object);
    EXPECT_EQ(object->GetString("Light Color"), "0.500000, 0, 0, 0.250000");
    EXPECT_FALSE(object->GetBoolean("Light Source"));
    ExpectThrowText<NullPointerException>([] { LightInfo::WriteToData({}, nullptr); },
                                          "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth::Testing
