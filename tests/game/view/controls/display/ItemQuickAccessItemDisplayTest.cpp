// The quick-access items of game items in a real window: pictures of each kind and the one line
// for art that is missing, the title colour and tool tip, the sounds by release target, the
// sprite they stand for, and icons that follow their object.

#include "data/storage/StorageObject.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/view/controls/InventoryItem.h"
#include "game/view/controls/InventoryItemPortrait.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "gui/controls/ToolTip.h"
#include "platform/image/Image.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class ItemQuickAccessItemDisplayTest : public Testing::ItemControlsTest
{
};

TEST_F(ItemQuickAccessItemDisplayTest, PicturesOfEachKindComeFromTheArtAndMissingArtIsSaidOnce)
{
    auto* robe = GC::New<ItemQuickAccessItem>(manager, NewItem(104));
    Image* icon = robe->GetImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, manager->GetImage("Art/Items/Ring.png"));
    Image* portrait = robe->GetNamedImage("Portrait");
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait, manager->GetImage("Art/Items/Armor Portrait.png"));
    EXPECT_EQ(portrait->GetWidth(), 304);
    // The back picture is the portrait file read through selector 1, which only art archives
    // have: a plain picture has no back view.
    // The line goes to standard error, once however often the picture is asked for.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(robe->GetNamedImage("PortraitBack"), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("1;Art/Items/Armor Portrait.png"), std::string::npos);
    const std::string line = "Inventory image Art/Items/Armor Portrait.png not found!\n";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << said;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // An item without a portrait picture has none, without a word.
    auto* ring = GC::New<ItemQuickAccessItem>(manager, NewItem(101));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ring->GetNamedImage("Portrait"), nullptr);
    auto* lost = GC::New<ItemQuickAccessItem>(manager, NewItem(106));
    EXPECT_EQ(lost->GetImage(), nullptr);
    EXPECT_EQ(lost->GetImage(), nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(said.find("Inventory image")), "Inventory image Art/Items/Missing.png not found!\n");

    // Its icon then measures as one cell.
    auto* area = GC::New<InventoryArea>(desktop);
    area->SetContainer(inventory);
    testing::internal::CaptureStderr();
    Object* object = PutInInventory(106, 0, 0);
    manager->UpdateLayout();
    testing::internal::GetCapturedStderr();
    InventoryItem* shown = area->FindItemControl(object);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetDesiredSize().width, 32.0f);
    EXPECT_EQ(shown->GetDesiredSize().height, 32.0f);
}

TEST_F(ItemQuickAccessItemDisplayTest, AnInvalidItemHasTheDefaultIconAWhiteTitleAndNoToolTip)
{
    auto* owner = GC::New<InventoryArea>(desktop);
    Model::ItemData* item = NewItem(102);
    item->GetStorageObject()->SetBoolean("Quest Item", true);
    auto* quest = GC::New<ItemQuickAccessItem>(manager, item);
    const std::array<float, 4> highlight = quest->GetTitleColor();
    EXPECT_FLOAT_EQ(highlight[0], 1.0f);
    EXPECT_NEAR(highlight[1], 0.85f, 0.005f);
    EXPECT_NEAR(highlight[2], 0.45f, 0.005f);
    EXPECT_FALSE(quest->GetDescription().empty());
    Element* toolTip = quest->CreateToolTip(owner);
    ASSERT_NE(toolTip, nullptr);
    EXPECT_EQ(ToolTip::GetActive(manager), toolTip);

    item->GetStorageObject()->SetBoolean("Invalid", true);
    EXPECT_FALSE(quest->HasValidItem());
    EXPECT_EQ(quest->GetImage(), nullptr);
    EXPECT_EQ(quest->GetTitleColor(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(quest->GetDescription().empty());
    EXPECT_EQ(quest->CreateToolTip(owner), nullptr);
    // The plain item's blitter, not the item's picture operation.
    EXPECT_EQ(quest->GetBlitter(1.0f), quest->QuickAccessItem::GetBlitter(1.0f));
    auto* none = GC::New<ItemQuickAccessItem>(manager, nullptr);
    EXPECT_EQ(none->GetImage(), nullptr);
    EXPECT_TRUE(none->GetDescription().empty());
}

TEST_F(ItemQuickAccessItemDisplayTest, ObjectItemsSoundByWhereTheyAreReleasedAndNameTheirSprite)
{
    Object* ring = NewObject(101);
    auto* item = GC::New<ObjectQuickAccessItem>(manager, ring);
    auto* slot = GC::New<EquipmentSlotArea>(desktop);
    auto* portrait = GC::New<EquipmentPortraitArea>(desktop, false);
    auto* bag = GC::New<InventoryArea>(desktop);
    EXPECT_EQ(item->GetGrabSound(), "grab-Ring");
    EXPECT_EQ(item->GetUseSound(), "use-Ring");
    EXPECT_EQ(item->GetDropSound(slot), "use-Ring");
    EXPECT_EQ(item->GetDropSound(portrait), "use-Ring");
    EXPECT_EQ(item->GetDropSound(desktop), "");
    EXPECT_EQ(item->GetDropSound(bag), "release-Ring");

    EXPECT_EQ(AsObject(item), ring);
    EXPECT_EQ(AsObjectConst(item), ring);
    EXPECT_EQ(AsObject(GC::New<ItemQuickAccessItem>(manager, NewItem(101))), nullptr);
    EXPECT_EQ(AsObject(nullptr), nullptr);
    ExpectThrowText<NullPointerException>([&] { GC::New<ObjectQuickAccessItem>(manager, nullptr); },
                                          "##object: Must not be null.");

    // Without item data the sounds are silent and use does nothing.
    ring->SetItemData(nullptr);
    EXPECT_EQ(item->GetItem(), nullptr);
    EXPECT_EQ(item->GetGrabSound(), "");
    EXPECT_EQ(item->GetDropSound(bag), "");
    item->Use();
}

TEST_F(ItemQuickAccessItemDisplayTest, AnIconFollowsItsObjectsItemData)
{
    auto* area = GC::New<InventoryArea>(desktop);
    area->SetContainer(inventory);
    Object* object = PutInInventory(101, 1, 1);
    manager->UpdateLayout();
    InventoryItem* icon = area->FindItemControl(object);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetDesiredSize().height, 32.0f);
    object->SetItemData(NewItem(103));
    manager->UpdateLayout();
    EXPECT_EQ(icon->GetDesiredSize().width, 32.0f);
    EXPECT_EQ(icon->GetDesiredSize().height, 67.0f);
    PaintFrame();
    SaveFrame("item-icon-changed");
    EXPECT_EQ(At(35 + 16, 35 + 60), Testing::Rgb(60, 60, 230));

    // A portrait area's icon shows the portrait picture at its own size.
    auto* slot = GC::New<Model::EquipmentSlotSpace>();
    slot->Initialize(sprites);
    Object* robe = NewObject(104);
    slot->SetSingleObject(robe);
    auto* portrait = GC::New<EquipmentPortraitArea>(desktop, false);
    portrait->SetPosition(PointF{50.0f, -100.0f});
    portrait->SetContainer(slot);
    manager->UpdateLayout();
    auto* robeIcon = dynamic_cast<InventoryItemPortrait*>(portrait->FindItemControl(robe));
    ASSERT_NE(robeIcon, nullptr);
    EXPECT_EQ(robeIcon->GetDesiredSize().width, 304.0f);
    EXPECT_EQ(robeIcon->GetDesiredSize().height, 348.0f);
    EXPECT_TRUE(robeIcon->HasFlag(Element::Unclipped | Element::PixelPerfect));
    PaintFrame();
    // Opaque only inside its box, and hit only there.
    EXPECT_EQ(At(50 + 200, -100 + 200), Testing::Rgb(230, 200, 40));
    EXPECT_EQ(At(50 + 150, -100 + 200), kClearColor);
    EXPECT_EQ(robeIcon->HitTest(PointI{200, 200}, 0, 0), robeIcon);
    EXPECT_EQ(robeIcon->HitTest(PointI{150, 200}, 0, 0), nullptr);
}

} // namespace
} // namespace Corvanth
