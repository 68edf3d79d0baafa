/*
 * Builds items by number from the data folder of the source tree and compares their texts, prices,
 * damage and pictures with fixed values. The native folder is mounted in a virtual file system,
 * the object storage reads through it, and the localizer uses both. The expected values repeat the
 * contents of the data files, so a change to a sample file can fail these tests without any change
 * in code.
 */
#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/items/ItemData.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::ItemData;

// The sample data of the data folder, read as the client reads it.
class SampleItemsTest : public ::testing::Test
{
protected:
    SampleItemsTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        // The folder is named by a macro fixed at build time, so the working directory does not
        // matter.
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        // The language is fixed to English because the expected texts are English.
        m_localizer = GC::New<Localizer>(m_fileSystem, m_storage, "Gui/Languages.xml", "English");
    }

    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
    Localizer* m_localizer;
};

TEST_F(SampleItemsTest, SampleItemsDescribeThemselves)
{
    // The third argument is the first modifier number. It turns the plain sword into a "Fine
    // Sword", and the title color key is the one for modified items.
    ItemData* sword = ItemData::CreateFromLegacy(m_storage, 1, 1, 0, 0);
    EXPECT_EQ(sword->DescribeTitle(m_localizer), u"Fine Sword");
    EXPECT_EQ(sword->DescribeBonuses(m_localizer), u"+1 agility and strength");
    EXPECT_EQ(sword->DescribeRequirements(m_localizer), u"Requires:\n10 strength");
    EXPECT_EQ(sword->GetTitleColorKey(), "Titles.Color.Modified.Default");
    EXPECT_EQ(sword->GetDamage("Slashing", false), (Model::ValueRange{4, 9}));
    EXPECT_EQ(ItemData::CreateFromLegacy(m_storage, 2)->DescribeCombat(m_localizer),
              u"Piercing damage: 3 to 7");

    ItemData* coins = ItemData::CreateFromLegacy(m_storage, 4, 0, 0, 250);
    EXPECT_EQ(coins->DescribeName(m_localizer, false), u"Gold coins");
    // The price covers the whole stack: 250 coins give 250.
    EXPECT_EQ(coins->GetRecommendedPrice(), 250);
    EXPECT_EQ(coins->DescribeDurability(m_localizer), u"Indestructible");

    ItemData* shield = ItemData::CreateFromLegacy(m_storage, 3);
    EXPECT_EQ(shield->DescribeCombat(m_localizer), u"Block: 6");
    // For a scroll the numbers are the level, 2, and the spell, 1, so the title names both.
    EXPECT_EQ(ItemData::CreateFromLegacy(m_storage, 5, 2, 1, 0)->DescribeTitle(m_localizer),
              u"Level 2 Scroll of Heal");
    EXPECT_EQ(ItemData::CreateFromLegacy(m_storage, 6)->GetPicture(ItemPictureKind::Portrait, "Female"),
              5107);
    EXPECT_TRUE(
        ItemData::CreateFromLegacy(m_storage, 2)->GetStorageObject()->GetBoolean("Fires Projectiles"));
    EXPECT_EQ(m_storage->Get("Data/Spells/1.xml")->GetString("Class"), "Spell");
    EXPECT_EQ(m_storage->Get("Gui/Interfaces/Objects.xml")->GetString("Titles.Color.Default"), "White");
}

} // namespace
} // namespace Corvanth::Testing
