// One frame of the item controls together, saved as "view-5-inventory.png": a 5 x 4 inventory
// with a one-cell and a two-by-two item, a two-by-two item dragged over cell (3, 2), a portrait
// view with body, armour and helmet, and a status area with two lines and the status text.

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/PortraitView.h"
#include "game/view/controls/StatusMessageArea.h"
#include "gui/controls/Container.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/PortraitViewContainer.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Rgb;

class InventoryFrameDisplayTest : public Testing::ItemControlsTest
{
};

TEST_F(InventoryFrameDisplayTest, InventoryPortraitAndStatusLinesInOneFrame)
{
    auto* area = GC::New<InventoryArea>(desktop);
    area->SetContainer(inventory);
    PutInInventory(101, 0, 0);
    PutInInventory(102, 1, 0);

    StorageObject* creatureTemplate = manager->GetObjectStorage()->Get(Model::CreatureTemplatePath());
    Model::Creature* creature = Model::Creature::CreateCreature(creatureTemplate);
    creature->Initialize(sprites);
    creature->GetStorageObject()->SetInteger("Body", 100001);
    creature->FindEquipmentSlot("Armor")->SetSingleObject(NewObject(104));
    creature->FindEquipmentSlot("Helmet")->SetSingleObject(NewObject(105));
    PortraitViewContainer* portrait = CreatePortraitView(desktop, creature);
    portrait->SetPosition(PointF{220.0f, 20.0f});

    StorageObject* settings = manager->GetUserSettings();
    settings->SetBoolean("StatusMessageArea.Enabled", true);
    settings->SetInteger("StatusMessageArea.Lines", 4);
    settings->SetFloat("StatusMessageArea.Timeout", 3.0f);
    auto* owner = GC::New<Container>(desktop);
    owner->SetWidth(200.0f);
    owner->SetHeight(10.0f);
    auto* status = GC::New<StatusMessageArea>(owner, desktop);
    status->SetPosition(PointF{0.0f, 290.0f});
    status->SetWidth(200.0f);
    status->SetStatusText(u"Ready");
    status->AddMessage(ColorSpans(), u"You pick up a ring.");
    status->AddMessage(ColorSpans(), u"You pick up a shield.");

    manager->SetDragObject(GC::New<ItemDragObject>(GC::New<ObjectQuickAccessItem>(manager, NewObject(102))), true);
    MoveMouse(110.0f, 75.0f);
    PaintFrame();
    SaveFrame("view-5-inventory");

    // The highlight's centre, at a fifth of the highlight colour over the background.
    const std::uint32_t lit = At(136, 102);
    EXPECT_NEAR(static_cast<int>(lit & 0xFF), 51, 8);
    EXPECT_NEAR(static_cast<int>((lit >> 8) & 0xFF), 43, 8);
    EXPECT_EQ(At(16, 16), Rgb(240, 40, 40));
    EXPECT_EQ(At(60, 30), Rgb(40, 200, 60));
    // The armour's box (194..244, 161..241) of its picture, after the layers' (-135, -116).
    EXPECT_EQ(At(220 - 135 + 220, 20 - 116 + 200), Rgb(230, 200, 40));
    int text = 0;
    for (std::int32_t y = 240; y < 300; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            text += At(x, y) != kClearColor ? 1 : 0;
    EXPECT_GT(text, 0);

    Frame(3.0f);
    PaintFrame();
    SaveFrame("view-5-inventory-timed-out");
    // Only the status text is left in the band, below the lines' place.
    int above = 0;
    for (std::int32_t y = 240; y < 272; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            above += At(x, y) != kClearColor ? 1 : 0;
    EXPECT_EQ(above, 0);
}

} // namespace
} // namespace Corvanth
