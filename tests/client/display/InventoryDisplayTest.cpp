// The inventory window and the snooping window in the whole client, through the harness against
// the test game server's sample world with a character who carries a stack of 5 arrows, a sword
// and a shield: the toolbar's button and the two layouts, drags within the grid, onto the game
// area and onto the paperdoll's weapon slot, and the snooped item list.

#include "LoginTestSupport.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/DropQuantityForm.h"
#include "client/forms/character/InventoryForm.h"
#include "client/forms/character/InventoryWindow.h"
#include "client/forms/character/ReligionForm.h"
#include "client/forms/character/StatsForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/InventoryItem.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/frame/GameControlBase.h"
#include "gameserver/CharacterKitWorld.h"
#include "gameserver/GameScript.h"
#include "gui/controls/Form.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "map/SampleArt.h"
#include "map/SampleArtColors.h"
#include "net/session/GameSession.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"
#include "world/sprites/Object.h"

#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// The step from one grid cell to the next, both across and down, in the client coordinates of the
// window's contents. CellCentre multiplies it by the column and the row.
constexpr float kCell = 34.4f;

// Fetches what the server has received on the channel so far, the whole list and not just what is
// new, so tests can compare it with one exact list of packets. The copy is made inside CallServer,
// and the caller then works on its own vector.
std::vector<std::vector<std::uint8_t>> ReceivedOn(ClientHarness& harness, int channel)
{
    std::vector<std::vector<std::uint8_t>> packets;
    harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(channel); });
    return packets;
}

// The creature comes from the toolbar, which is dereferenced unchecked, so this works only once
// the client is in the world. SetUp sees to that.
Model::Creature* Player(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetPlayerCreature();
}

// Searches the inventory's model, not the window, so it works with the window closed. An empty
// cell gives null, which the tests use as the sign that an item has left or has not yet arrived.
// Sprites that are not an Object are passed over.
Object* InventoryObjectAt(GuiManager* manager, int x, int y)
{
    Model::InventorySpace* inventory = Player(manager)->GetInventory();
    for (Sprite* sprite : inventory->GetMapSprites()->GetAllSprites())
        if (auto* object = dynamic_cast<Object*>(sprite))
            if (object->GetTile().x == x && object->GetTile().y == y)
                return object;
    return nullptr;
}

// The toolbar's window button that shows the text.
Element* ToolbarButton(Element* element, const std::u16string& text)
{
    // A button ends the search on its branch: one with another text gives null, and its children
    // are not searched. Other elements are searched depth first, and the first match wins.
    if (auto* button = dynamic_cast<SButton*>(element))
        return button->GetText() == text ? element : nullptr;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (Element* found = ToolbarButton(element->GetChild(index), text))
            return found;
    return nullptr;
}

// Looks the button up anew at each call and throws if it is missing, so callers can use the result
// unchecked. Tests pass the function itself to ClickElement.
Element* InventoryButton(GuiManager* manager)
{
    Element* button = ToolbarButton(LowerGameToolbar::Find(manager)->GetForm(), u"Inventory");
    if (button == nullptr)
        throw std::runtime_error("The toolbar shows no inventory button.");
    return button;
}

// This object is there even while no inventory form is shown. It carries the open state and the
// expanded or compact mode, while the forms come and go beneath it.
InventoryWindow* Window(GuiManager* manager)
{
    return GetInventoryWindow(*LowerGameToolbar::Find(manager));
}

// Gives null while the window has no form. Ask for it again after each click on Resize or Close,
// since a switch of layout puts another form in place.
InventoryForm* Controller(GuiManager* manager)
{
    Form* form = Window(manager)->GetForm();
    return form != nullptr ? dynamic_cast<InventoryForm*>(GetFormController(form)) : nullptr;
}

// Counts on the desktop itself instead of asking the window object. An old form left behind by a
// switch of layout would show here as a count of 2, even if the window object knew only the new
// one.
std::size_t InventoryFormsShown(GuiManager* manager)
{
    std::size_t count = 0;
    Element* desktop = manager->GetDesktop();
    for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
        if (dynamic_cast<InventoryForm*>(GetFormController(desktop->GetChild(index))) != nullptr)
            ++count;
    return count;
}

// The middle of a grid cell of the open window.
PointF CellCentre(GuiManager* manager, int column, int row)
{
    // For column 3, row 2 the point is 3 * 34.4 + 16 = 119.2 across and 2 * 34.4 + 16 = 84.8 down
    // within the contents, then turned into screen coordinates for the pointer. The window must be
    // open, as the controller is not checked.
    Element* contents = Controller(manager)->GetContents();
    return contents->ClientToScreen(PointF{column * kCell + 16.0f, row * kCell + 16.0f});
}

// The icon of the item in a grid cell.
PointF IconCentre(GuiManager* manager, int column, int row)
{
    // Goes from the cell to the object in the model, then from the object to its control in the
    // grid. The window must be open and the icon already made, which OpenInventory waits for.
    InventoryItem* icon =
        Controller(manager)->GetContents()->FindItemControl(InventoryObjectAt(manager, column, row));
    if (icon == nullptr)
        throw std::runtime_error("No icon in that cell.");
    return ClientHarness::CentreOf(icon);
}

// A point of the game area left of the window and above the toolbar.
PointF GameArea(GuiManager* manager)
{
    // A fifth of the width and a quarter of the height, so the point follows the screen's size. A
    // screen of 1000 by 800 at the origin gives 200, 200.
    const RectF screen = manager->GetScreenRectangleF();
    return PointF{screen.left + screen.Width() * 0.2f, screen.top + screen.Height() * 0.25f};
}

// Finds the dialog through its quantity box, then climbs the parents until one has a
// DropQuantityForm as its controller. Null means that no dialog is open, and the tests use it to
// check for both cases.
DropQuantityForm* Dialog(GuiManager* manager)
{
    for (Element* form = ClientHarness::FindControl(manager, "Desired Quantity"); form != nullptr;
         form = form->GetParentElement())
        if (auto* controller = dynamic_cast<DropQuantityForm*>(GetFormController(form)))
            return controller;
    return nullptr;
}

// Only pixels of exactly this colour count; a blended shade does not. The tests therefore ask for
// a minimum number and not for an exact area.
std::size_t Count(const std::vector<std::uint32_t>& pixels, SampleArtColor color)
{
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), color.Rgba()));
}

// Starts each test with freshly filled window slots and a server whose character carries the kit:
// arrows in cell 0, 0, the sword in 1, 0 and a third item in 2, 0. The inventory window is still
// closed when SetUp ends.
class InventoryDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots belong to the process, so what an earlier test left in them would carry over.
        // They are emptied first, then filled with the character windows, and both happen before
        // the client enters the world.
        GameWindowSlots::Process() = GameWindowSlots();
        FillCharacterWindowSlots(GameWindowSlots::Process());
        // The world has to be in place before EnterWorld, as the client is to meet this character.
        // The server takes ownership of it.
        harness.CallServer(
            [](TestGameServer& server) {
                server.SetWorld(
                    std::make_unique<CharacterKitWorld>(server, std::string(VELMOR_SOURCE_DIR) + "/data"));
            });
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // Having entered the world does not yet mean that the items are there. The tests read and
        // drag them, so SetUp waits until cell 2, 0 is filled.
        ASSERT_TRUE(
            harness.RunUntil([](GuiManager* manager) { return InventoryObjectAt(manager, 2, 0) != nullptr; }))
            << "the kit did not arrive";
    }

    // Opens the window with the toolbar's button and waits until the grid shows the kit.
    // A control of the inventory window (the map glass has a "Resize" and a "Close" too).
    void ClickInInventory(const std::string& name)
    {
        // The search starts at the inventory's controller, so the window must be open. The lambda
        // holds its own copy of the name.
        harness.ClickElement([name](GuiManager* manager) { return Controller(manager)->FindControl(name); });
    }
    // Call it only while the window is closed: the button toggles, and a second click would close
    // the window again. It uses ASSERT, which leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void OpenInventory()
    {
        harness.ClickElement(&InventoryButton);
        ASSERT_TRUE(harness.RunUntil(
            [](GuiManager* manager)
            {
                // The controller can still be null in the first passes after the click. Both icons
                // are waited for because IconCentre throws when an icon is missing.
                InventoryForm* controller = Controller(manager);
                return controller != nullptr &&
                       controller->GetContents()->FindItemControl(InventoryObjectAt(manager, 0, 0)) !=
                           nullptr &&
                       controller->GetContents()->FindItemControl(InventoryObjectAt(manager, 2, 0)) !=
                           nullptr;
            }));
        harness.RunPasses(3);
    }

    // Declared before the harness, so it is constructed first and destroyed last. Its lifetime
    // encloses the whole client run and the changes SetUp makes to the slots.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

// Follows one window object through its states: closed, expanded, compact, closed, compact again,
// closed, and last a form closed behind its back. At each step the window's own answers are
// checked against what the desktop really shows.
TEST_F(InventoryDisplayTest, ButtonOpensTheExpandedLayoutAndResizeSwitchesAtOnce)
{
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Window(manager)->IsExpanded());
            EXPECT_FALSE(Window(manager)->IsOpen());
            EXPECT_EQ(GetSelectedCreature(LowerGameToolbar::Find(manager)->GetSession()), Player(manager));
        });
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    // The form is handed out so that the step after Resize can tell the new form from the old. A
    // lambda that returns a value can use EXPECT but not ASSERT, which needs a void function.
    Form* expanded = harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Window(manager)->IsOpen());
            EXPECT_NE(ClientHarness::FindControl(manager, "Equipment Slot: Ring 1"), nullptr);
            EXPECT_EQ(InventoryFormsShown(manager), 1u);
            // The open mode again leaves the window as it is.
            Form* form = Window(manager)->GetForm();
            // Opening again in the same mode must not build a second form: the pointer stays the
            // same and the count stays 1.
            Window(manager)->Open(true);
            EXPECT_EQ(Window(manager)->GetForm(), form);
            EXPECT_EQ(InventoryFormsShown(manager), 1u);
            return form;
        });

    ClickInInventory("Resize");
    Form* compact = harness.Call(
        [expanded](GuiManager* manager)
        {
            EXPECT_FALSE(Window(manager)->IsExpanded());
            EXPECT_TRUE(Window(manager)->IsOpen());
            EXPECT_NE(Window(manager)->GetForm(), expanded);
            // The old form must have left the desktop and not merely lie hidden under the new one,
            // hence the missing parent and the count of 1.
            EXPECT_EQ(expanded->GetParentElement(), nullptr);
            EXPECT_EQ(InventoryFormsShown(manager), 1u);
            // The ring slot tells the layouts apart, as only the expanded one has it. The weapon
            // slot is in both.
            EXPECT_EQ(ClientHarness::FindControl(manager, "Equipment Slot: Ring 1"), nullptr);
            EXPECT_NE(ClientHarness::FindControl(manager, "Equipment Slot: Weapon"), nullptr);
            return Window(manager)->GetForm();
        });
    harness.RunPasses(3);
    const std::vector<std::uint32_t> pixels = harness.SaveFrame("inventory-compact");
    EXPECT_GT(Count(pixels, SampleArtColors::kArrowsPicture), 200u);
    EXPECT_GT(Count(pixels, SampleArtColors::kBreastplatePortrait), 1000u) << "the paperdoll";
    harness.Call(
        [compact](GuiManager* manager)
        {
            // The compact grid follows the creature from its first frame.
            InventoryForm* controller = Controller(manager);
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->GetForm(), compact);
            EXPECT_EQ(controller->GetContents()->GetContainer(),
                      static_cast<SpriteSpace*>(Player(manager)->GetInventory()));
        });

    // Close returns to closed; the button then opens the last mode, and closes it again.
    ClickInInventory("Close");
    harness.Call(
        [compact](GuiManager* manager)
        {
            EXPECT_FALSE(Window(manager)->IsOpen());
            EXPECT_EQ(compact->GetParentElement(), nullptr);
            EXPECT_EQ(InventoryFormsShown(manager), 0u);
        });
    // The mode outlives the closing: the window was compact when closed, so the button brings back
    // the compact layout and not the expanded one it began with.
    harness.ClickElement(&InventoryButton);
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Window(manager)->IsOpen());
            EXPECT_FALSE(Window(manager)->IsExpanded());
            EXPECT_EQ(ClientHarness::FindControl(manager, "Equipment Slot: Ring 1"), nullptr);
        });
    harness.ClickElement(&InventoryButton);
    harness.Call([](GuiManager* manager) { EXPECT_EQ(InventoryFormsShown(manager), 0u); });

    // A form closed some other way counts as closed: the button opens a new window at once.
    harness.ClickElement(&InventoryButton);
    harness.Call(
        [](GuiManager* manager)
        {
            // Closes the form directly, without the window object or the button. If the window
            // still took itself for open, the next click would only close it, and the count below
            // would be 0 instead of 1.
            Window(manager)->GetForm()->Close();
            EXPECT_FALSE(Window(manager)->IsOpen());
        });
    harness.ClickElement(&InventoryButton);
    harness.Call([](GuiManager* manager) { EXPECT_EQ(InventoryFormsShown(manager), 1u); });
}

TEST_F(InventoryDisplayTest, StackDraggedToAnotherCellMovesWholeAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag([](GuiManager* manager) { return IconCentre(manager, 0, 0); },
                 [](GuiManager* manager) { return CellCentre(manager, 3, 2); });
    ASSERT_TRUE(
        harness.RunUntil([&](GuiManager*) { return !ReceivedOn(harness, kChannelItemCommand).empty(); }));
    // Checked only after the packet has arrived, so a dialog that opened with the drop would be
    // seen. A move within the grid takes the whole stack without asking.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Dialog(manager), nullptr); });
    const auto packets = ReceivedOn(harness, kChannelItemCommand);
    // Exactly one packet, so the drag must not send its command twice. The check also guards the
    // index on the next line.
    ASSERT_EQ(packets.size(), 1u);
    // Code 89, the cell the stack came from and the cell it goes to. Cells count from 1 along rows
    // of 5, so column 3 of row 2 is 2 * 5 + 3 + 1 = 14.
    EXPECT_EQ(packets[0], (std::vector<std::uint8_t>{89, CharacterKitWorld::kArrowsCell, 2 * 5 + 3 + 1}));
    // The server's answer moves the icon.
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            // The move is complete when the new cell holds the object, the old cell is empty and
            // the grid has an icon for it. Checking the model alone would miss an icon that did
            // not follow.
            Object* arrows = InventoryObjectAt(manager, 3, 2);
            return arrows != nullptr && InventoryObjectAt(manager, 0, 0) == nullptr &&
                   Controller(manager)->GetContents()->FindItemControl(arrows) != nullptr;
        }));
}

TEST_F(InventoryDisplayTest, StackDraggedOntoTheGameAreaAsksHowMany)
{
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag([](GuiManager* manager) { return IconCentre(manager, 0, 0); }, &GameArea);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Dialog(manager) != nullptr; }));
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            DropQuantityForm* dialog = Dialog(manager);
            // The dialog is titled with the item's name and offers the full stack of 5, selected
            // and focused, so that typing replaces the number at once.
            EXPECT_EQ(dialog->GetForm()->GetCaptionLabel()->GetText(), u"Arrows");
            EXPECT_EQ(dialog->GetQuantityBox()->GetText(), u"5");
            EXPECT_EQ(dialog->GetQuantityBox()->GetSelectedText(), u"5");
            EXPECT_TRUE(Focused(manager, dialog->GetQuantityBox()));
        });
    // Opening the dialog sends nothing; the command waits for the Drop button.
    EXPECT_TRUE(ReceivedOn(harness, kChannelItemCommand).empty());

    // What is typed into the box, and what the box must show after Drop has refused it.
    struct Case
    {
        const char* typed;
        const char16_t* shown;
    };
    // Not a positive number: the text stays, selected; more than the stack: the stack again.
    for (const Case& c : {Case{"0", u"0"}, Case{"-3", u"-3"}, Case{"abc", u"abc"}, Case{"9", u"5"}})
    {
        // Selects the leftover text so that the next input replaces it and is not added to it.
        harness.Call([](GuiManager* manager) { Dialog(manager)->GetQuantityBox()->SelectAll(); });
        harness.Type(c.typed);
        harness.Click("Drop");
        harness.Call(
            [&c](GuiManager* manager)
            {
                DropQuantityForm* dialog = Dialog(manager);
                // A refused number keeps the dialog open. With 9 typed and a stack of 5, the box
                // goes back to 5 and still nothing is sent: the player has to press Drop again.
                ASSERT_NE(dialog, nullptr) << c.typed;
                EXPECT_EQ(dialog->GetQuantityBox()->GetText(), c.shown) << c.typed;
                EXPECT_EQ(dialog->GetQuantityBox()->GetSelectedText(), c.shown) << c.typed;
            });
        EXPECT_TRUE(ReceivedOn(harness, kChannelItemCommand).empty()) << c.typed;
    }

    // No SelectAll is needed here, as the last case left its 5 selected. The 3 replaces it;
    // otherwise the box would hold two digits, more than the stack.
    harness.Type("3");
    harness.Click("Drop");
    ASSERT_TRUE(
        harness.RunUntil([&](GuiManager*) { return !ReceivedOn(harness, kChannelItemCommand).empty(); }));
    // Code 69, the stack's cell, and 3 as a medium (the 32768s, then the rest low byte first).
    EXPECT_EQ(ReceivedOn(harness, kChannelItemCommand),
              (std::vector<std::vector<std::uint8_t>>{{69, CharacterKitWorld::kArrowsCell, 0, 3, 0}}));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Dialog(manager), nullptr); });
}

TEST_F(InventoryDisplayTest, EscapeOnTheDialogMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag([](GuiManager* manager) { return IconCentre(manager, 0, 0); }, &GameArea);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Dialog(manager) != nullptr; }));
    harness.Press(SDLK_ESCAPE);
    // Gives a wrongly sent command some passes to go out before the check that nothing arrived.
    harness.RunPasses(5);
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Dialog(manager), nullptr); });
    EXPECT_TRUE(ReceivedOn(harness, kChannelItemCommand).empty());
}

TEST_F(InventoryDisplayTest, SwordOntoTheGameAreaDropsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag([](GuiManager* manager) { return IconCentre(manager, 1, 0); }, &GameArea);
    ASSERT_TRUE(
        harness.RunUntil([&](GuiManager*) { return !ReceivedOn(harness, kChannelItemCommand).empty(); }));
    // Code 66 and the sword's cell, with no quantity, since a single item has nothing to ask
    // about. A stack goes out with code 69 and its number instead.
    EXPECT_EQ(ReceivedOn(harness, kChannelItemCommand),
              (std::vector<std::vector<std::uint8_t>>{{66, CharacterKitWorld::kSwordCell}}));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Dialog(manager), nullptr); });
}

TEST_F(InventoryDisplayTest, SwordOntoTheWeaponSlotIsWornAndShownOnThePaperdoll)
{
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag(
        [](GuiManager* manager) { return IconCentre(manager, 1, 0); }, [](GuiManager* manager)
        { return ClientHarness::CentreOf(ClientHarness::FindControl(manager, "Equipment Slot: Weapon")); });
    ASSERT_TRUE(
        harness.RunUntil([&](GuiManager*) { return !ReceivedOn(harness, kChannelItemCommand).empty(); }));
    // Code 67 carries only the cell the sword came from. The slot it was dropped on is not part of
    // the packet.
    EXPECT_EQ(ReceivedOn(harness, kChannelItemCommand),
              (std::vector<std::vector<std::uint8_t>>{{67, CharacterKitWorld::kSwordCell}}));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Dialog(manager), nullptr); });

    // The server's answer: the sword in the weapon hand, the arrows and the shield in the grid.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            // Waits for both halves of the answer, the sword in the slot and its old cell empty,
            // so that the picture is not taken between them.
            Model::EquipmentSlotSpace* weapon = Player(manager)->FindEquipmentSlot("Weapon");
            return weapon != nullptr && weapon->GetSingleObject() != nullptr &&
                   InventoryObjectAt(manager, 1, 0) == nullptr;
        }));
    // The pointer leaves the slot, so that the frame shows no tool tip.
    harness.ClickElement([](GuiManager* manager)
                         { return ClientHarness::FindControl(manager, "Paperdoll"); });
    harness.RunPasses(5);
    const std::vector<std::uint32_t> pixels = harness.SaveFrame("inventory");
    EXPECT_GT(Count(pixels, SampleArtColors::kArrowsPicture), 200u);
    EXPECT_GT(Count(pixels, SampleArtColors::kShieldPicture), 1000u);
    // The icon in the slot and the sword in the figure's hand have colours of their own, so each
    // is proved separately. For the icon a single pixel is enough.
    EXPECT_EQ(Count(pixels, SampleArtColors::kSwordPicture) > 0, true) << "the sword's icon in its slot";
    EXPECT_GT(Count(pixels, SampleArtColors::kSwordPortrait), 500u) << "the sword in the paperdoll's hand";
    EXPECT_GT(Count(pixels, SampleArtColors::kBreastplatePortrait), 1000u);
}

// Brings the inventory, stats, religion and the quantity dialog onto one frame, and so shows that
// they can all be open together.
TEST_F(InventoryDisplayTest, FrameOfTheCharacterWindows)
{
    // The sword on the paperdoll, then stats and religion, and the dialog of the arrows.
    ASSERT_NO_FATAL_FAILURE(OpenInventory());
    harness.Drag(
        [](GuiManager* manager) { return IconCentre(manager, 1, 0); }, [](GuiManager* manager)
        { return ClientHarness::CentreOf(ClientHarness::FindControl(manager, "Equipment Slot: Weapon")); });
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            Model::EquipmentSlotSpace* weapon = Player(manager)->FindEquipmentSlot("Weapon");
            return weapon != nullptr && weapon->GetSingleObject() != nullptr;
        }));
    harness.Click("Stats Button");
    harness.Click("Quest Log Button");
    // The button named for the quest log is the one that opens the religion window, so both
    // monitors must report open before the windows are moved.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return GetStatsMonitor(manager)->IsOpen() && GetReligionMonitor(manager)->IsOpen(); }));
    harness.Drag([](GuiManager* manager) { return IconCentre(manager, 0, 0); }, &GameArea);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Dialog(manager) != nullptr; }));
    // Side by side for the picture: stats left, religion below the inventory.
    harness.Call(
        [](GuiManager* manager)
        {
            GetStatsMonitor(manager)->GetWindow()->SetLocation(PointF{10.0f, 10.0f});
            GetReligionMonitor(manager)->GetWindow()->SetLocation(PointF{850.0f, 380.0f});
        });
    harness.RunPasses(5);
    const std::vector<std::uint32_t> pixels = harness.SaveFrame("character-windows");
    EXPECT_GT(Count(pixels, SampleArtColors::kArrowsPicture), 200u);
    EXPECT_GT(Count(pixels, SampleArtColors::kSwordPortrait), 500u);
    harness.Call(
        [](GuiManager* manager)
        {
            // The dialog was opened before the other windows were moved; its number must still be
            // selected afterwards.
            EXPECT_EQ(Dialog(manager)->GetQuantityBox()->GetSelectedText(), u"5");
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"30%"));
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), u"40"));
        });
}

TEST_F(InventoryDisplayTest, SnoopListsTheItemsDescriptions)
{
    harness.CallServer(
        [](TestGameServer& server)
        {
            // One packet holds the three records back to back. The arrows number 12 here, while
            // the character carries 5, so the count in the list can only have come from this
            // packet.
            server.SendToGame(
                49, ItemRecordBytes({.objectNumber = SampleWorld::kSwordObject}) +
                        ItemRecordBytes({.objectNumber = CharacterKitWorld::kShieldObject}) +
                        ItemRecordBytes({.objectNumber = CharacterKitWorld::kArrowsObject, .quantity = 12}));
        });
    ASSERT_TRUE(
        harness.RunUntil([](GuiManager* manager) { return Find<ListBox>(manager, "Items") != nullptr; }));
    harness.RunPasses(3);
    harness.SaveFrame("snooping");
    harness.Call(
        [](GuiManager* manager)
        {
            auto* list = Find<ListBox>(manager, "Items");
            // Stops here on a wrong count, before the loop reads three rows by index.
            ASSERT_EQ(list->GetItemCount(), 3u);
            std::vector<std::u16string> lines;
            for (std::size_t index = 0; index < 3; ++index)
                lines.push_back(dynamic_cast<Label*>(list->GetItem(index))->GetText());
            // The rows keep the order of the records. Each check looks for a part of the line, so
            // the description may hold more text around it.
            EXPECT_NE(lines[0].find(u"Sword"), std::u16string::npos) << ToUtf8(lines[0]);
            EXPECT_NE(lines[0].find(u"Slashing damage: 4 to 9"), std::u16string::npos) << ToUtf8(lines[0]);
            EXPECT_NE(lines[1].find(u"Shield"), std::u16string::npos) << ToUtf8(lines[1]);
            EXPECT_NE(lines[2].find(u"12"), std::u16string::npos) << ToUtf8(lines[2]);
            EXPECT_NE(lines[2].find(u"Arrows"), std::u16string::npos) << ToUtf8(lines[2]);
        });
    // The snooping window's own "Close" (the map glass has one too).
    harness.ClickElement(
        [](GuiManager* manager)
        {
            // Starts from the list, which only this window has, and climbs to the first parent
            // with a controller. The search for "Close" then stays within that window.
            Element* items = ClientHarness::FindControl(manager, "Items");
            for (Element* form = items; form != nullptr; form = form->GetParentElement())
                if (const WindowController* controller = GetFormController(form))
                    return controller->FindControl("Close");
            // The cast gives both returns the same type, which the lambda needs to deduce its own;
            // a bare nullptr would not match the Element pointer above.
            return static_cast<Element*>(nullptr);
        });
    // The list is gone along with its window, which shows that the right "Close" was clicked.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Find<ListBox>(manager, "Items"), nullptr); });
}

} // namespace
} // namespace Corvanth
