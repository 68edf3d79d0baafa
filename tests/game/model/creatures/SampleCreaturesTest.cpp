/*
 * Binds creatures from the project's own data folder and checks the values that reach the model.
 * Unlike tests that write their documents themselves, these fail when the sample data changes, so
 * data and expectations have to be edited together. The fixture mounts the folder, builds storage,
 * localizer and manager on top of it, and Bind turns a path into an initialized creature.
 */
#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "world/map/TileMap.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Creature;

// The sample creatures of the data folder, bound as the session binds them.
class SampleCreaturesTest : public ::testing::Test
{
protected:
    // The order matters: storage reads through the mounted file system, the localizer takes both
    // of them, and the observable list is given the manager it is then set on.
    SampleCreaturesTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_localizer = GC::New<Localizer>(m_fileSystem, m_storage, "Gui/Languages.xml", "English");
        m_manager = GC::New<SpriteManager>();
        m_manager->SetObjectStorage(m_storage);
        m_manager->SetObservableList(GC::New<ObservableList>(m_manager));
    }

    // Creates the creature from its document and then initializes it with the manager. The tests
    // read slots and inventory straight away, and those belong to a bound creature.
    Creature* Bind(const char* path)
    {
        Creature* creature = Creature::CreateCreature(m_storage->Get(path));
        creature->Initialize(m_manager);
        return creature;
    }

    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
    Localizer* m_localizer;
    SpriteManager* m_manager;
};

TEST_F(SampleCreaturesTest, TheTemplateGivesSixteenSlotsAndAFiveColumnInventory)
{
    Creature* rat = Bind("Data/Creatures/1.xml");
    const auto& slots = rat->GetEquipmentSlots();
    EXPECT_EQ(slots.size(), 16u);
    EXPECT_TRUE(slots.contains("Weapon"));
    EXPECT_TRUE(slots.contains("Moustache"));
    EXPECT_EQ(rat->GetInventory()->GetTileMap()->GetBounds(), (TileRectangle{0, 0, 5, 8}));
    EXPECT_EQ(rat->GetAttackRate(), 1.0f);
    // 1.25 is exact in a float, so it can be compared for equality.
    EXPECT_EQ(rat->GetMovementRate(), 1.25f);
    EXPECT_EQ(rat->GetDisplayName(), u"Giant Rat");
    EXPECT_FALSE(rat->IsLocallyFriendly());
}

TEST_F(SampleCreaturesTest, TheTraderIsAFriendlyRankedNpcWithoutTitles)
{
    Creature* trader = Bind("Data/Creatures/2.xml");
    EXPECT_TRUE(trader->IsPeaceful());
    EXPECT_TRUE(trader->HoldsConversation());
    EXPECT_TRUE(trader->IsProtectedByGuards());
    EXPECT_TRUE(trader->IsLocallyFriendly());
    EXPECT_EQ(trader->GetDisplayName(), u"Mira the Trader");
    // The document alone yields no title; the two properties set below are enough to produce one.
    EXPECT_EQ(trader->BuildTitles(m_localizer), u"");
    trader->SetIntProperty("Reputation", 300);
    trader->SetIntProperty("Primary Skill Value", 60);
    // Primary Skill is not set here, and still no blank remains at either end of the title.
    EXPECT_EQ(trader->BuildTitles(m_localizer), u"Unequaled Adept");
}

} // namespace
} // namespace Corvanth::Testing
