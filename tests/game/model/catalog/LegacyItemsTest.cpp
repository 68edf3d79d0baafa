/*
 * Checks how the numbers of an old item record become an item built on a template document.
 * Creation picks the template by object number, then turns the remaining numbers into modifiers, a
 * name suffix, a scroll's spell, a quantity, uses and durability. The fixture writes the few
 * templates needed, and the tests compare what the item stores itself with what it takes from its
 * template. The last tests cover the sprite made for an item and the fixed order in which the
 * importers run.
 */
#include "game/model/catalog/LegacyItems.h"

#include "core/Exceptions.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/LegacyImporters.h"
#include "game/model/items/ItemData.h"
#include "game/model/support/ItemTestSupport.h"
#include "support/ExpectThrowText.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ItemData;

class LegacyItemsTest : public ItemTest
{
protected:
    LegacyItemsTest()
    {
        WriteObject("Data/Objects/1.xml", DocumentBody()
                                              .String("Name (singular)", "Sword")
                                              .String("Name (plural)", "Swords")
                                              .Float("Current Durability", "30")
                                              .Float("Max Durability", "40"));
        // This template is indestructible by itself, so a test can show that durability numbers
        // override the flag.
        WriteObject("Data/Objects/2.xml",
                    DocumentBody().String("Name (singular)", "Stone").Boolean("Indestructible", true));
        WriteObject("Data/Objects/5.xml",
                    DocumentBody().String("Name (singular)", "Scroll").String("Type", "Scroll"));
        // Modifier files count from 0 and the numbers in a record from 1, so number 1 means 0.xml
        // and number 128 means 127.xml.
        WriteObject("Data/Objects/Modifiers/0.xml", DocumentBody().String("Format", "Sharp {Object Name}"));
        WriteObject("Data/Objects/Modifiers/127.xml",
                    DocumentBody().String("Format", "{Object Name} of Frost"));
    }

    // Each modifier's storage object has the template document as its parent, so the parent's name
    // tells which file it came from. The order of the modifiers is kept.
    std::vector<std::string> ModifierTemplates(ItemData* item)
    {
        std::vector<std::string> names;
        for (std::uint32_t index = 0; index < item->GetModifierCount(); ++index)
            names.push_back(item->GetModifier(index)->GetStorageObject()->GetParent()->GetName());
        return names;
    }
};

TEST_F(LegacyItemsTest, SecondNumberIsAModifierBelow129AndASuffixFrom129)
{
    // The second number is one above the suffix number: 130 asks for suffix 129, the darkness
    // blast. The suffix is written into both of the item's own names and adds no modifier.
    ItemData* blast = ItemData::CreateFromLegacy(m_storage, 1, 0, 130, 0);
    EXPECT_EQ(blast->GetName(false), u"Sword of darkness blast (magic)");
    EXPECT_EQ(blast->GetName(true), u"Swords of darkness blast (magic)");
    EXPECT_TRUE(ModifierTemplates(blast).empty());
    // The template keeps its names.
    EXPECT_EQ(m_storage->Get("Data/Objects/1.xml")->GetText("Name (singular)"), u"Sword");

    ItemData* frost = ItemData::CreateFromLegacy(m_storage, 1, 1, 128, 0);
    // The first number gives the prefix and the second the ending, since each format wraps the
    // name: "Sharp {Object Name}" and "{Object Name} of Frost" around "Sword".
    EXPECT_EQ(ModifierTemplates(frost),
              (std::vector<std::string>{"Data/Objects/Modifiers/0.xml", "Data/Objects/Modifiers/127.xml"}));
    EXPECT_EQ(frost->DescribeTitle(m_localizer), u"Sharp Sword of Frost");
    // Object number 0 means no item and gives null, unlike an unknown number, which throws.
    EXPECT_EQ(ItemData::CreateFromLegacy(m_storage, 0), nullptr);
}

TEST_F(LegacyItemsTest, ScrollsCarryTheirSpellInsteadOfModifiers)
{
    ItemData* scroll = ItemData::CreateFromLegacy(m_storage, 5, 3, 12, 0);
    // For a scroll the two numbers mean level and spell. Level 3 is stored under a key that holds
    // the path of spell 12, and neither number is looked up as a modifier.
    EXPECT_EQ(scroll->GetStorageObject()->GetInteger("Spell[Data/Spells/12.xml]"), 3);
    EXPECT_EQ(scroll->GetModifierCount(), 0u);
    EXPECT_EQ(scroll->GetName(false), u"Scroll");
    // With level 0 no spell is stored, even though a spell number is given.
    ItemData* blank = ItemData::CreateFromLegacy(m_storage, 5, 0, 12, 0);
    EXPECT_EQ(blank->GetStorageObject()->GetIntegerCount(), 0u);
}

TEST_F(LegacyItemsTest, DurabilityUsesAndQuantity)
{
    // The pair 255/255 marks the item indestructible and leaves the template's 30/40 in place.
    // Other pairs are stored on the item, and 0/0 counts as a real value. A negative current value
    // leaves both numbers to the template, even when the maximum is 20.
    struct Case
    {
        std::int32_t object;
        std::int32_t current;
        std::int32_t maximum;
        bool indestructible;
        std::pair<float, float> durability;
        bool ownDurability;
    } cases[] = {
        {1, 255, 255, true, {30, 40}, false},
        {2, 10, 20, false, {10, 20}, true},
        {1, -1, 20, false, {30, 40}, false},
        {1, 0, 0, false, {0, 0}, true},
    };
    for (const Case& c : cases)
    {
        ItemData* item = ItemData::CreateFromLegacy(m_storage, c.object, 0, 0, 0, 0, c.current, c.maximum);
        EXPECT_EQ(item->IsIndestructible(), c.indestructible) << c.current << "/" << c.maximum;
        EXPECT_EQ(item->GetDurability(), c.durability) << c.current << "/" << c.maximum;
        // The own value is asked for because a plain read would also find the template's number
        // and could not tell the two apart.
        EXPECT_EQ(item->GetStorageObject()->HasOwnFloat("Max Durability"), c.ownDurability);
    }
    // A quantity of 250 makes even a sword stackable. The -1 pair leaves the durability alone.
    ItemData* coins = ItemData::CreateFromLegacy(m_storage, 1, 0, 0, 250, 4, -1, -1);
    EXPECT_TRUE(coins->IsStackable());
    EXPECT_EQ(coins->GetQuantity(), 250);
    EXPECT_EQ(coins->GetUsesLeft(), 4);
    // Without a number of uses nothing is written, so the item has no such value of its own.
    EXPECT_FALSE(ItemData::CreateFromLegacy(m_storage, 1)->GetStorageObject()->HasOwnInteger("Uses Left"));
}

TEST_F(LegacyItemsTest, MissingDocuments)
{
    testing::internal::CaptureStderr();
    // Modifier number 7 looks for 6.xml. A missing modifier is reported and skipped, and the item
    // is still made.
    ItemData* item = ItemData::CreateFromLegacy(m_storage, 1, 7, 0, 0);
    // The file layer names the missing file first.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File not found! Data/Objects/Modifiers/6.xml\nModifier not found! Item: Sword\n");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetModifierCount(), 0u);

    // A missing template is an error, because there is nothing to build the item on.
    EXPECT_THROW(ItemData::CreateFromLegacy(m_storage, 99), FileNotFoundException);
    ExpectThrowText<NullPointerException>([] { ItemData::CreateFromLegacy(nullptr, 1); },
                                          "##variable: Must not be null.");
    // Zero and negative numbers mean no modifier and are passed over.
    Model::AddModifierByNumber(m_storage, item, 0);
    Model::AddModifierByNumber(m_storage, item, -5);
    EXPECT_EQ(item->GetModifierCount(), 0u);
}

TEST_F(LegacyItemsTest, ObjectSpriteShowsTheItem)
{
    auto* manager = GC::New<SpriteManager>();
    EXPECT_EQ(Model::CreateObjectSprite(manager, nullptr), nullptr);
    // The manager is checked before the item: with both null this throws, while a null item with a
    // valid manager simply gives null.
    ExpectThrowText<NullPointerException>([] { Model::CreateObjectSprite(nullptr, nullptr); },
                                          "##variable: Must not be null.");
    ItemData* item = ItemData::CreateFromLegacy(m_storage, 1);
    manager->SetObservableList(GC::New<ObservableList>(manager));
    Object* sprite = Model::CreateObjectSprite(manager, item);
    EXPECT_EQ(sprite->GetItemData(), item);
    EXPECT_EQ(sprite->GetManager(), manager);
}

// Notes each importer as it is called. The first four report failure, so the test can see that a
// failure neither stops the run nor changes its answer.
class RecordingImporters : public Model::LegacyImporters
{
public:
    bool ImportPrefixSuffixDat(ObjectStorage*, VirtualFileSystem*) override { return Note("prefsuff"); }
    bool ImportObjectsDat(ObjectStorage*, VirtualFileSystem*) override { return Note("objects"); }
    bool ImportSkillActions(ObjectStorage*, VirtualFileSystem*) override { return Note("skills"); }
    bool ImportMagicDat(ObjectStorage*, VirtualFileSystem*) override { return Note("magic"); }
    bool ImportMonstersDat(ObjectStorage*, VirtualFileSystem*) override
    {
        // The result of Note is dropped here, since the monsters importer answers with its own
        // flag.
        Note("monsters");
        return monsters;
    }

    bool Note(const char* name)
    {
        order.push_back(name);
        return false;
    }

    std::vector<std::string> order;
    bool monsters = true;
};

TEST(LegacyImportersTest, RunInOrderAndAnswerWithTheMonsters)
{
    RecordingImporters importers;
    // The null storage and file system are fine here because the overrides ignore both.
    EXPECT_TRUE(Model::RunLegacyImporters(importers, nullptr, nullptr));
    EXPECT_EQ(importers.order,
              (std::vector<std::string>{"prefsuff", "objects", "skills", "magic", "monsters"}));
    // The default importers answer false for the monsters, so the whole run answers false.
    Model::LegacyImporters none;
    EXPECT_FALSE(Model::RunLegacyImporters(none, nullptr, nullptr));
}

} // namespace
} // namespace Corvanth::Testing
