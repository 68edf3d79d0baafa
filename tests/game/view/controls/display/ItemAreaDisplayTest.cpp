// Item areas and their icons in a real window: the grid's measure, cells and drop highlight, the
// drops they report, the bank's single cells, the single slots, the icons' sizes, and what
// binding and dragging do to the icons.

#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/view/controls/InventoryItem.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/PingDragObject.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "gui/DragEventArgs.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/ToolTip.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Rgb;

// Puts item areas on the desktop of a test window, binds them to sprite spaces, and checks the
// cells, icons, events and pixels that result. Layout must run before sizes are read, and a frame
// must be painted before At returns current pixels. A drag is set on the manager first; mouse
// moves then choose the hovered area, and the highlight shows in the next frame. Drops go straight
// to an area, and the recorder, subscribed to its drop event, keeps sender, cell and item at the
// same index of three lists.
class DropRecorder final : public GCObject
{
public:
    void OnDropped(ItemAreaBase* sender, ItemDropEventArgs& args)
    {
        senders.push_back(sender);
        drops.push_back(args.GetCell());
        items.push_back(args.GetItem());
    }
    std::string_view GetTypeName() const override { return "drop recorder"; }
    std::size_t GetSize() const override { return sizeof(DropRecorder); }

    std::vector<ItemAreaBase*> senders;
    std::vector<ItemCell> drops;
    std::vector<Object*> items;
};

// A sprite that is not an item, lying in a container all the same.
class Marker final : public Sprite
{
public:
    std::string_view GetTypeName() const override { return "Marker"; }
    std::size_t GetSize() const override { return sizeof(Marker); }
};

// Adds drags, direct drops and drop recording to the shared window fixture.
class ItemAreaDisplayTest : public Testing::ItemControlsTest
{
protected:
    // A drag of the object's own quick-access item, as an icon starts it.
    ItemDragObject* Drag(Object* object)
    {
        auto* drag = GC::New<ItemDragObject>(GC::New<ObjectQuickAccessItem>(manager, object));
        manager->SetDragObject(drag, true);
        return drag;
    }
    // Releases the drag object over the area at the screen point.
    bool DropAt(ItemAreaBase* area, DragObject* drag, float x, float y)
    {
        // Calls the area directly, without the manager's hit test, so a point outside the grid
        // still reaches it. The result tells whether the area took the drop.
        DragEventArgs args(PointF{x, y}, drag);
        area->OnDragDrop(args);
        return args.IsHandled();
    }
    DropRecorder* Record(ItemAreaBase* area)
    {
        auto* recorder = GC::New<DropRecorder>();
        // The area raises the event synchronously, so the lists can be checked as soon as DropAt
        // returns.
        area->ItemDropped.Subscribe<&DropRecorder::OnDropped>(recorder);
        return recorder;
    }
};

TEST_F(ItemAreaDisplayTest, AnInventoryMeasuresItsGridAndFindsTheCellUnderThePointer)
{
    // The values fit one cell for every 35 pixels begun, and at least one: 35 is one cell, 36 is
    // two, 105 is three, and an empty picture still takes one.
    EXPECT_EQ(CellSpan(0, 0), std::make_pair(1, 1));
    EXPECT_EQ(CellSpan(35, 36), std::make_pair(1, 2));
    EXPECT_EQ(CellSpan(64, 105), std::make_pair(2, 3));

    auto* area = GC::New<InventoryArea>(desktop);
    EXPECT_EQ(area->GetTypeName(), "InventoryArea");
    manager->UpdateLayout();
    // Without a container there is no grid to measure, and the area asks for a single pixel.
    EXPECT_EQ(area->GetDesiredSize().width, 1.0f);
    EXPECT_EQ(area->GetDesiredSize().height, 1.0f);
    area->SetContainer(inventory);
    manager->UpdateLayout();
    // 169.6 x 135.2 up to whole pixels.
    EXPECT_EQ(area->GetDesiredSize().width, 170.0f);
    EXPECT_EQ(area->GetDesiredSize().height, 136.0f);

    SpriteSpace* space = nullptr;
    ItemCell cell;
    // The cell is the point divided by 34.4, rounded down: 34 is still column 0, while 35 is
    // column 1 and 69 is row 2.
    ASSERT_TRUE(area->HitTestCell(PointI{34, 0}, space, cell));
    EXPECT_EQ(space, inventory);
    EXPECT_EQ(cell, (ItemCell{0, 0, 0}));
    ASSERT_TRUE(area->HitTestCell(PointI{35, 69}, space, cell));
    EXPECT_EQ(cell, (ItemCell{1, 2, 0}));
    // 175 / 34.4 falls in column 5 and 140 / 34.4 in row 4, each one past the end of the 5 x 4
    // grid.
    EXPECT_FALSE(area->HitTestCell(PointI{175, 10}, space, cell));
    EXPECT_FALSE(area->HitTestCell(PointI{10, 140}, space, cell));

    // A drop beside the grid is taken but reports nothing; one on a cell reports it.
    DropRecorder* recorder = Record(area);
    Object* ring = NewObject(101);
    ItemDragObject* drag = Drag(ring);
    EXPECT_TRUE(DropAt(area, drag, 175.0f, 10.0f));
    EXPECT_TRUE(recorder->drops.empty());
    // 104.4 / 34.4 is 3.03 and 70 / 34.4 is 2.03, so the cell is (3, 2).
    EXPECT_TRUE(DropAt(area, drag, 104.4f, 70.0f));
    ASSERT_EQ(recorder->drops.size(), 1u);
    EXPECT_EQ(recorder->drops[0], (ItemCell{3, 2, 0}));
    EXPECT_EQ(recorder->senders[0], area);
    EXPECT_EQ(recorder->items[0], ring);
    // Something that is no item passes by unhandled.
    EXPECT_FALSE(DropAt(area, GC::New<PingDragObject>(), 10.0f, 10.0f));
    EXPECT_EQ(recorder->drops.size(), 1u);
    ExpectThrowText<NullPointerException>([&] { ItemDropEventArgs(nullptr, inventory, ItemCell{}); },
                                          "##item: Must not be null.");
}

TEST_F(ItemAreaDisplayTest, ADraggedPictureHighlightsTheCellsItWouldTakeOnlyWhereItFits)
{
    auto* area = GC::New<InventoryArea>(desktop);
    area->SetContainer(inventory);
    PutInInventory(101, 0, 0);
    PutInInventory(102, 1, 0);
    PaintFrame();
    SaveFrame("item-area-icons");
    // Taken before any drag, in the middle of cell (3, 2), as the background that later frames are
    // compared with.
    const std::uint32_t plain = At(120, 80);
    EXPECT_EQ(plain, kClearColor);
    EXPECT_EQ(At(16, 16), Rgb(240, 40, 40));
    EXPECT_EQ(At(40, 40), Rgb(40, 200, 60));
    // The 2 x 2 shield's icon covers 67 x 67 from (34.4, 0) snapped to (34, 0); its 64 x 64
    // picture is centred in it.
    EXPECT_EQ(At(98, 64), Rgb(40, 200, 60));
    EXPECT_EQ(At(100, 66), kClearColor);

    Drag(NewObject(102));
    MoveMouse(110.0f, 75.0f); // over cell (3, 2)
    PaintFrame();
    SaveFrame("item-area-highlight");
    // (103.2, 68.8) 67 x 67 at a fifth of the highlight colour.
    const std::uint32_t lit = At(136, 102);
    EXPECT_NE(lit, plain);
    // A fifth of 255 is 51, and the clear colour adds no red of its own.
    EXPECT_NEAR(static_cast<int>(lit & 0xFF), 51, 8);
    // The lit square runs from about (103, 69) to (170, 136). These two points lie just inside
    // opposite corners, and the next three just outside its left, top and right edges.
    EXPECT_NE(At(104, 69), plain);
    EXPECT_NE(At(169, 135), plain);
    EXPECT_EQ(At(102, 102), plain);
    EXPECT_EQ(At(136, 67), plain);
    EXPECT_EQ(At(171, 102), plain);

    // Over (4, 2) the shield would stick out: nothing is lit.
    MoveMouse(145.0f, 75.0f);
    PaintFrame();
    EXPECT_EQ(At(150, 80), plain);
    // The place lit before must be dark again, so the highlight follows the pointer instead of
    // staying behind.
    EXPECT_EQ(At(136, 102), plain);
    // Past the last column no cell is hit at all.
    MoveMouse(175.0f, 75.0f);
    PaintFrame();
    EXPECT_EQ(At(172, 80), plain);
}

TEST_F(ItemAreaDisplayTest, IconsMeasureTheirCellsAndABankShowsEveryItemInOneCell)
{
    auto* inventoryArea = GC::New<InventoryArea>(desktop);
    inventoryArea->SetContainer(inventory);
    Object* dagger = PutInInventory(103, 2, 1);
    manager->UpdateLayout();
    InventoryItem* icon = inventoryArea->FindItemControl(dagger);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetTypeName(), "InventoryItem");
    // The 33 x 70 picture spans one cell by two: 32 wide, and 34.4 + 32 = 66.4 high, which goes up
    // to 67.
    EXPECT_EQ(icon->GetDesiredSize().width, 32.0f);
    EXPECT_EQ(icon->GetDesiredSize().height, 67.0f);
    // (2 x 34.4, 34.4) snapped to whole pixels.
    EXPECT_EQ(icon->GetX(), 69.0f);
    EXPECT_EQ(icon->GetY(), 34.0f);
    EXPECT_EQ(icon->GetSprite(), dagger);

    auto* bankSpace = GC::New<Model::InventorySpace>(TileRectangle{0, 0, 10, 12});
    bankSpace->Initialize(sprites);
    auto* bank = GC::New<BankArea>(desktop);
    bank->SetPosition(PointF{0.0f, 150.0f});
    Object* bankDagger = NewObject(103);
    // Placed before the space is bound, so its icon has to come from the binding and not from a
    // later event.
    bankDagger->MoveTo(TilePosition{3, 1, 0}, bankSpace, MoveMode::Place, true);
    bank->SetContainer(bankSpace);
    manager->UpdateLayout();
    // Bank cells lie 38 apart: nine steps and a last cell of 32 make 374 for the ten columns.
    EXPECT_EQ(bank->GetDesiredSize().width, 9 * 38.0f + 32.0f);
    InventoryItem* bankIcon = bank->FindItemControl(bankDagger);
    ASSERT_NE(bankIcon, nullptr);
    // The dagger takes two cells in the inventory but is drawn in one here, which keeps each bank
    // item to a square of 32.
    EXPECT_TRUE(bankIcon->IsSingleCell());
    EXPECT_EQ(bankIcon->GetDesiredSize().width, 32.0f);
    EXPECT_EQ(bankIcon->GetDesiredSize().height, 32.0f);
    EXPECT_EQ(bankIcon->GetX(), 114.0f);
    EXPECT_EQ(bankIcon->GetY(), 38.0f);

    // A bank highlights one 38-pixel cell for the tall dagger.
    Drag(NewObject(103));
    // This comes to (195, 193), which is 43 below the bank's top, so the pointer is over column 5,
    // row 1.
    MoveMouse(5.0f * 38.0f + 5.0f, 150.0f + 11.0f * 38.0f + 5.0f - 380.0f);
    PaintFrame();
    SaveFrame("bank-area-highlight");
    EXPECT_NE(At(5 * 38 + 16, 150 + 38 + 16), kClearColor);
    // The cell below stays dark, although the dagger's picture is two cells tall.
    EXPECT_EQ(At(5 * 38 + 16, 150 + 2 * 38 + 16), kClearColor);

    // Moving the item moves its icon; a sprite that is no item gets none.
    dagger->MoveTo(TilePosition{0, 2, 0}, inventory, MoveMode::Place, true);
    // No layout runs after the move, so the icon has to be placed by the move itself. Row 2 starts
    // at 68.8, which snaps to 69.
    EXPECT_EQ(icon->GetX(), 0.0f);
    EXPECT_EQ(icon->GetY(), 69.0f);
}

TEST_F(ItemAreaDisplayTest, SingleSlotsTakeEveryDropAtTheirOneCellAndLightUpWhole)
{
    auto* slot = GC::New<Model::EquipmentSlotSpace>();
    slot->Initialize(sprites);
    auto* equipment = GC::New<EquipmentSlotArea>(desktop);
    equipment->SetPosition(PointF{200.0f, 20.0f});
    equipment->SetWidth(60.0f);
    equipment->SetHeight(70.0f);
    // Both areas show this same slot, so a difference between them below comes from the area and
    // not from its contents.
    equipment->SetContainer(slot);
    auto* mail = GC::New<MailSlotArea>(desktop);
    mail->SetPosition(PointF{300.0f, 20.0f});
    mail->SetWidth(40.0f);
    mail->SetHeight(40.0f);
    mail->SetContainer(slot);
    EXPECT_EQ(equipment->GetTypeName(), "EquipmentSlotArea");
    EXPECT_EQ(mail->GetTypeName(), "MailSlotArea");

    DropRecorder* recorder = Record(equipment);
    ItemDragObject* drag = Drag(NewObject(102));
    // The point is near the lower right corner of the 60 x 70 area, beyond the first 34.4 pixels,
    // yet the cell is still (0, 0).
    EXPECT_TRUE(DropAt(equipment, drag, 255.0f, 85.0f));
    ASSERT_EQ(recorder->drops.size(), 1u);
    EXPECT_EQ(recorder->drops[0], (ItemCell{0, 0, 0}));

    // The drag set above is still active, so moving over the mail slot is enough to light it.
    MoveMouse(330.0f, 50.0f);
    PaintFrame();
    SaveFrame("mail-slot-highlight");
    // Points just inside two opposite corners of the 40 x 40 slot: all of it lights up, not just
    // the size of the picture.
    EXPECT_NE(At(301, 21), kClearColor);
    EXPECT_NE(At(338, 58), kClearColor);
    EXPECT_EQ(At(341, 30), kClearColor);
    // Not hovered: dark.
    EXPECT_EQ(At(230, 50), kClearColor);
}

TEST_F(ItemAreaDisplayTest, IconsUnderADragAreNotHitAndADragClosesTheIconsToolTip)
{
    auto* area = GC::New<InventoryArea>(desktop);
    area->SetContainer(inventory);
    Object* ring = PutInInventory(101, 0, 0);
    manager->UpdateLayout();
    InventoryItem* icon = area->FindItemControl(ring);
    ASSERT_NE(icon, nullptr);
    // The hit test without a drag, to set against the same call during one below.
    EXPECT_EQ(icon->HitTest(PointI{10, 10}, 0, 0), icon);
    MoveMouse(10.0f, 10.0f);
    EXPECT_EQ(manager->GetHoveredElement(), icon);

    // A tool tip has to be open first, or its absence after the drag starts would prove nothing.
    ToolTip::ShowText(icon, u"Ring");
    ASSERT_NE(ToolTip::GetActive(manager), nullptr);
    icon->StartDrag(true);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);
    ASSERT_TRUE(manager->IsDragging());
    // While a drag runs the icon lets the pointer through, so the area below is hovered and can
    // find the cell for the drop.
    EXPECT_EQ(icon->HitTest(PointI{10, 10}, 0, 0), nullptr);
    MoveMouse(12.0f, 12.0f);
    EXPECT_EQ(manager->GetHoveredElement(), area);
    Sprite* dragged = nullptr;
    // The sprite comes back through the second argument; the result only tells whether the drag
    // carries an item.
    ASSERT_TRUE(ItemAreaBase::GetDraggedItem(manager->GetDragObject(), dragged));
    EXPECT_EQ(dragged, ring);
}

TEST_F(ItemAreaDisplayTest, BindingFollowsTheContainerAndNullDropsEveryIconAndSubscription)
{
    auto* area = GC::New<InventoryArea>(desktop);
    Object* ring = PutInInventory(101, 0, 0);
    area->SetContainer(inventory);
    // Binding the same container again must not add a second icon for the ring.
    area->SetContainer(inventory);
    EXPECT_EQ(area->GetChildCount(), 1u);
    Object* shield = PutInInventory(102, 2, 0);
    EXPECT_EQ(area->GetChildCount(), 2u);
    ASSERT_NE(area->FindItemControl(shield), nullptr);
    // A null space takes the ring out of the inventory, and its icon goes with it.
    ring->MoveTo(TilePosition{0, 0, 0}, nullptr, MoveMode::Place, true);
    EXPECT_EQ(area->GetChildCount(), 1u);
    EXPECT_EQ(area->FindItemControl(ring), nullptr);

    area->SetContainer(nullptr);
    EXPECT_EQ(area->GetChildCount(), 0u);
    EXPECT_EQ(area->GetContainer(), nullptr);
    // The inventory still changes after the unbinding, by one item added and one moved; an area
    // still listening would gain icons again.
    PutInInventory(101, 4, 3);
    shield->MoveTo(TilePosition{3, 2, 0}, inventory, MoveMode::Place, true);
    EXPECT_EQ(area->GetChildCount(), 0u);

    // An area that no manager can be reached from cannot be made.
    auto* loose = GC::New<ContainerControl>();
    // The constructor needs a manager, which it reaches through the parent. This parent has none
    // of its own, so the error comes from that lookup.
    ExpectThrowText<NotSupportedException>([&] { GC::New<InventoryArea>(loose); },
                                           "Can't call GetManager without a parent.");
    ExpectThrowText<NullPointerException>([] { GC::New<InventoryArea>(nullptr); }, "##variable: Must not be null.");
}

TEST_F(ItemAreaDisplayTest, ASpriteThatIsNoObjectGetsNoIconButItsMovesAreFollowed)
{
    auto* area = GC::New<InventoryArea>(desktop);
    Object* ring = PutInInventory(101, 0, 0);
    auto* marker = GC::New<Marker>();
    marker->Initialize(sprites);
    marker->MoveTo(TilePosition{2, 1, 0}, inventory, MoveMode::Place, true);
    // Nothing else may follow the marker at this point, or the later handler checks would not tell
    // what the area itself subscribes.
    ASSERT_FALSE(marker->Moved().HasHandlers());
    area->SetContainer(inventory);
    EXPECT_EQ(area->GetChildCount(), 1u);
    EXPECT_EQ(area->FindItemControl(marker), nullptr);
    // The area follows the marker's moves even though it shows nothing for it, so each later
    // release has to cover such sprites too.
    EXPECT_TRUE(marker->Moved().HasHandlers());
    // Moving it inside the container places nothing and leaves the ring's icon where it was.
    InventoryItem* ringIcon = area->FindItemControl(ring);
    const float ringX = ringIcon->GetX();
    const float ringY = ringIcon->GetY();
    marker->MoveTo(TilePosition{3, 2, 0}, inventory, MoveMode::Place, true);
    EXPECT_EQ(area->GetChildCount(), 1u);
    // The same icon object, not one made anew at the same place.
    EXPECT_EQ(area->FindItemControl(ring), ringIcon);
    EXPECT_EQ(ringIcon->GetX(), ringX);
    EXPECT_EQ(ringIcon->GetY(), ringY);
    // Unbinding stops following it, as a sprite that leaves the container is no longer followed.
    area->SetContainer(nullptr);
    EXPECT_FALSE(marker->Moved().HasHandlers());
    // Bound again so that the other way out, the sprite leaving the container, is tested with a
    // live subscription.
    area->SetContainer(inventory);
    EXPECT_TRUE(marker->Moved().HasHandlers());
    marker->MoveTo(TilePosition{0, 0, 0}, nullptr, MoveMode::Place, true);
    EXPECT_FALSE(marker->Moved().HasHandlers());
}

TEST_F(ItemAreaDisplayTest, APingDragShowsThePingCursorAndCarriesNothing)
{
    auto* ping = GC::New<PingDragObject>();
    EXPECT_EQ(ping->GetCursorName(), "Ping");
    EXPECT_EQ(ping->GetImage(), nullptr);
    EXPECT_EQ(ping->GetBlitter(), nullptr);
    EXPECT_EQ(ping->GetScale(), 1.0f);
    EXPECT_EQ(ping->GetSounds(), nullptr);
    manager->SetDragObject(ping, true);
    // With the ping drag set, the manager takes its cursor name from the drag object.
    EXPECT_EQ(manager->GetCursorName(true), "Ping");
    ASSERT_NE(manager->GetCursor(true), nullptr);
    Sprite* dragged = nullptr;
    // A ping is a drag object without an item, which is why an area leaves such a drop unhandled.
    EXPECT_FALSE(ItemAreaBase::GetDraggedItem(ping, dragged));
}

} // namespace
} // namespace Corvanth
