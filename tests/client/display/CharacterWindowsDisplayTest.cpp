// The death screen and the drop-quantity dialog in the whole client, through the harness against
// the test game server's sample world: the death screen follows the toolbar's creature and asks
// for the respawn; the dialog asks how many pieces of a stack to move.

#include "LoginTestSupport.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/DeathScreen.h"
#include "client/forms/character/DropQuantityForm.h"
#include "client/forms/game/GameWindowEvents.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/models/ItemMover.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/controls/Label.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteListing.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Drives the real client through the harness and checks two windows from the outside: what the
// element tree shows, what a recording mover was asked, and which packets reached the test server.
// The fixture enters the world before the test body, so a toolbar, a session and a player creature
// are there to work with. Tests change client state inside harness.Call, let passes run between
// calls, and read the server side through CallServer. Objects a test makes are kept under "Test
// ..." names in the manager; these names also steer the lookup helpers and are erased in TearDown,
// while the harness still lives.
std::size_t ReceivedCount(ClientHarness& harness, int channel)
{
    std::size_t count = 0;
    // The count is copied out inside the server call, so no reference into the server's packet
    // list is used outside it.
    harness.CallServer([&](TestGameServer& server) { count = server.GetReceivedOn(channel).size(); });
    return count;
}

// An item mover that records what it is asked; it takes part moves when told to.
class RecordingMover final : public ItemMover
{
public:
    // One recorded request. A whole move leaves the quantity at 0 and a part move leaves the cell
    // at its default, so tests must look at the kind before reading either.
    struct Call
    {
        std::string kind;
        Object* object;
        std::int64_t quantity;
        SpriteLocation* target;
        TilePosition cell;
    };

    void Move(Object* object, SpriteLocation* targetSpace, const TilePosition& targetCell) override
    {
        calls.push_back({"move", object, 0, targetSpace, targetCell});
    }
    void MoveQuantity(Object* object, std::int64_t quantity, SpriteLocation* targetSpace) override
    {
        calls.push_back({"quantity", object, quantity, targetSpace, {}});
    }
    // This answer decides the dialog's path: with false, a stack of 5 is moved whole at once
    // instead of opening the quantity form.
    bool CanMoveQuantity(Object*, SpriteLocation*) const override { return acceptsQuantity; }
    void Use(Object*) override {}
    std::size_t GetSize() const override { return sizeof(RecordingMover); }

    bool acceptsQuantity = true;
    std::vector<Call> calls;

protected:
    // Protected, so a test can neither delete a mover nor place one on the stack; instances come
    // from GC::New.
    ~RecordingMover() override = default;
};

// The first button inside the element.
Element* FirstButton(Element* element)
{
    if (element == nullptr)
        return nullptr;
    if (dynamic_cast<Button*>(element) != nullptr)
        return element;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (Element* found = FirstButton(element->GetChild(index)))
            return found;
    return nullptr;
}

// The "Respawn" button of the toolbar's death screen, or of the test's own one.
Element* RespawnButton(GuiManager* manager)
{
    // The named screen takes precedence over the toolbar's, so a leftover "Test Death Screen"
    // entry would redirect this lookup. Without that entry the toolbar must exist, because its
    // pointer is dereferenced unchecked.
    auto found = manager->GetNamedObjects().find("Test Death Screen");
    DeathScreen* screen = found != manager->GetNamedObjects().end() ? dynamic_cast<DeathScreen*>(found->second)
                                                                    : GetDeathScreen(*LowerGameToolbar::Find(manager));
    // A closed screen has a null form, so the result is null and tests can use it to check that no
    // button is left.
    return FirstButton(screen->GetForm());
}

// Fixture that enters the world with a window slot table holding just what
// FillCharacterWindowSlots puts in, and offers helpers to build a test item and find the quantity
// dialog.
class CharacterWindowsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slot table is process-wide, so it is emptied first to drop entries from elsewhere,
        // then filled before EnterWorld so that the client starts with these slots.
        GameWindowSlots::Process() = GameWindowSlots();
        FillCharacterWindowSlots(GameWindowSlots::Process());
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }
    void TearDown() override
    {
        harness.Call(
            [](GuiManager* manager)
            {
                // Erasing a name that was not registered does nothing, so one list serves tests
                // that made only some of these objects.
                manager->GetNamedObjects().erase("Test Mover");
                manager->GetNamedObjects().erase("Test Item");
                manager->GetNamedObjects().erase("Test Creature");
                manager->GetNamedObjects().erase("Test Death Screen");
            });
    }

    // A stack item of the given quantity, and a fresh recording mover.
    void MakeItem(GuiManager* manager, bool stackable, std::int64_t quantity)
    {
        StorageObject* storage = GC::New<StorageObject>(manager->GetObjectStorage());
        storage->SetBoolean("Stackable", stackable);
        // The two names differ so that the caption check can tell which one the dialog took.
        storage->SetText("Name (plural)", u"Arrows");
        storage->SetText("Name (singular)", u"Arrow");
        auto* data = Model::ItemData::CreateItemDataInstance(storage);
        data->SetQuantity(quantity);
        item = GC::New<Object>();
        item->SetItemData(data);
        (*manager)["Test Item"] = item;
        mover = GC::New<RecordingMover>();
        (*manager)["Test Mover"] = mover;
    }

    // Finds the quantity box by name, then climbs through its parents until one has a
    // DropQuantityForm as its controller. Null means that no such dialog is open, which the tests
    // use as their check for a closed one.
    static DropQuantityForm* Dialog(GuiManager* manager)
    {
        Element* form = ClientHarness::FindControl(manager, "Desired Quantity");
        for (; form != nullptr; form = form->GetParentElement())
            if (auto* controller = dynamic_cast<DropQuantityForm*>(GetFormController(form)))
                return controller;
        return nullptr;
    }

    // Declared before the harness, so it is constructed first and destroyed last. It also exists
    // before SetUp overwrites the process-wide slots.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
    // Both pointers are null until MakeItem runs, so a test must call it before using them.
    RecordingMover* mover = nullptr;
    Object* item = nullptr;
};

TEST_F(CharacterWindowsDisplayTest, DeathScreenFollowsTheBoundCreature)
{
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            DeathScreen* screen = GetDeathScreen(*toolbar);
            // Asking twice must give the same screen, since later steps fetch it anew and compare
            // its form.
            EXPECT_EQ(screen, GetDeathScreen(*toolbar));
            EXPECT_EQ(screen->GetWatchedCreature(), toolbar->GetPlayerCreature());
            EXPECT_EQ(screen->GetForm(), nullptr);
            EXPECT_THROW(DeathScreen::Create(nullptr, manager->GetDesktop()), NullPointerException);
            EXPECT_THROW(DeathScreen::Create(toolbar->GetSession(), nullptr), NullPointerException);
        });

    // Two deaths without a revival show one screen.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            toolbar->GetPlayerCreature()->Die(true);
            Form* form = GetDeathScreen(*toolbar)->GetForm();
            ASSERT_NE(form, nullptr);
            // Counted after the first death, so a second window on the desktop would show up as a
            // higher number even if the screen still reported its first form.
            const std::size_t children = manager->GetDesktop()->GetChildCount();
            toolbar->GetPlayerCreature()->Die(true);
            EXPECT_EQ(GetDeathScreen(*toolbar)->GetForm(), form);
            EXPECT_EQ(manager->GetDesktop()->GetChildCount(), children);
            EXPECT_NE(RespawnButton(manager), nullptr);
        });
    harness.RunPasses(3);
    harness.SaveFrame("death-screen");

    // Rules out an earlier packet on this channel, so the one awaited below can only come from the
    // click.
    ASSERT_EQ(ReceivedCount(harness, 71), 0u);
    // The finder function is passed rather than an element, because the button belongs to a form
    // that exists only while the screen is open.
    harness.ClickElement(&RespawnButton);
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ReceivedCount(harness, 71) > 0; }));
    EXPECT_TRUE(ServerReceived(harness, 71, {0}));

    // The server's revival closes it; binding a dead creature opens it at once, a living one
    // closes it again.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* player = toolbar->GetPlayerCreature();
            DeathScreen* screen = GetDeathScreen(*toolbar);
            player->Revive(true);
            EXPECT_EQ(screen->GetForm(), nullptr);
            EXPECT_EQ(RespawnButton(manager), nullptr);
            // With nothing watched, the death on the next line must go unnoticed; it also leaves
            // the player dead for the binding that follows.
            screen->SetWatchedCreature(nullptr);
            player->Die(true);
            EXPECT_EQ(screen->GetForm(), nullptr);
            screen->SetWatchedCreature(player);
            EXPECT_NE(screen->GetForm(), nullptr);
            player->Revive(true);
            EXPECT_EQ(screen->GetForm(), nullptr);
        });
}

TEST_F(CharacterWindowsDisplayTest, RespawnOfAnotherCreatureSendsNothing)
{
    // A second screen watches a creature that is not the own player.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // Detaches the toolbar's screen from the player, leaving the second screen as the one
            // under test.
            GetDeathScreen(*toolbar)->SetWatchedCreature(nullptr);
            auto* other = Model::Creature::CreateCreature(GC::New<StorageObject>(manager->GetObjectStorage()));
            (*manager)["Test Creature"] = other;
            // The creature dies before it is bound, so the screen has to open from the state it
            // finds and not from a death event.
            other->Die(true);
            DeathScreen* screen = DeathScreen::Create(toolbar->GetSession(), toolbar->GetParent());
            (*manager)["Test Death Screen"] = screen;
            screen->SetWatchedCreature(other);
            EXPECT_NE(screen->GetForm(), nullptr);
        });
    harness.ClickElement(&RespawnButton);
    // There is no event to wait for when nothing should be sent, so a fixed number of passes gives
    // a wrong packet time to arrive before the count is read.
    harness.RunPasses(10);
    EXPECT_EQ(ReceivedCount(harness, 71), 0u);
}

TEST_F(CharacterWindowsDisplayTest, RemovedCreatureClosesTheScreenAndIsNoLongerWatched)
{
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* player = toolbar->GetPlayerCreature();
            DeathScreen* screen = GetDeathScreen(*toolbar);
            player->Die(true);
            ASSERT_NE(screen->GetForm(), nullptr);
            // What the sprite manager raises when the creature leaves the world.
            EventArgs removed;
            // Raised directly, so the player object stays usable and the steps below can make it
            // die again.
            player->Removed().Raise(player, removed);
            EXPECT_EQ(screen->GetWatchedCreature(), nullptr);
            EXPECT_EQ(screen->GetForm(), nullptr);
            EXPECT_EQ(RespawnButton(manager), nullptr);
            // The player is still dead here. Reviving first makes the next Die a new death, which
            // a screen still subscribed would answer by opening.
            player->Revive(true);
            player->Die(true);
            EXPECT_EQ(screen->GetForm(), nullptr);
            EXPECT_EQ(RespawnButton(manager), nullptr);
        });
}

TEST_F(CharacterWindowsDisplayTest, DropQuantityDialogAsksForPartOfAStack)
{
    harness.Call(
        [this](GuiManager* manager)
        {
            MakeItem(manager, true, 5);
            // The arguments give a null target space and the cell 4, 5, 0. The mover accepts part
            // moves and the stack holds 5, so a dialog opens and no move is recorded yet.
            DropQuantityForm::Open(nullptr, 4, 5, 0, manager->GetDesktop(), mover, item);
            DropQuantityForm* dialog = Dialog(manager);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(mover->calls.empty());
            EXPECT_EQ(dialog->GetForm()->GetCaptionLabel()->GetText(), u"Arrows");
            EXPECT_EQ(dialog->GetQuantityBox()->GetText(), u"5");
            // The whole text is selected at the start, so the first typed digit replaces the
            // suggested quantity instead of being added to it.
            EXPECT_EQ(dialog->GetQuantityBox()->GetSelectedText(), u"5");
        });
    harness.RunPasses(3);
    harness.Call([](GuiManager* manager) { EXPECT_TRUE(Focused(manager, Dialog(manager)->GetQuantityBox())); });
    harness.SaveFrame("drop-quantity");

    // Nothing that is not a positive number moves; the text is selected again for the next try.
    for (const char* text : {"0", "-3", "abc", ""})
    {
        harness.Call([](GuiManager* manager) { Dialog(manager)->GetQuantityBox()->SelectAll(); });
        // An empty text has no keys to type, so Delete removes the selected content instead.
        if (*text != '\0')
            harness.Type(text);
        else
            harness.Press(SDLK_DELETE);
        harness.Click("Drop");
        harness.Call(
            [this, text](GuiManager* manager)
            {
                DropQuantityForm* dialog = Dialog(manager);
                // A failed ASSERT inside the lambda leaves only the lambda, not the test; the
                // streamed text tells which round failed.
                ASSERT_NE(dialog, nullptr) << text;
                EXPECT_EQ(dialog->GetQuantityBox()->GetText(), FromUtf8(text)) << text;
                EXPECT_EQ(dialog->GetQuantityBox()->GetSelectedText(), FromUtf8(text)) << text;
                EXPECT_TRUE(mover->calls.empty()) << text;
            });
    }

    // More than the stack comes back as the stack.
    harness.Call([](GuiManager* manager) { Dialog(manager)->GetQuantityBox()->SelectAll(); });
    // 9 is above the stack of 5, so the first click only corrects the box to 5 and keeps the
    // dialog open; a second confirmation is needed before anything moves.
    harness.Type("9");
    harness.Click("Drop");
    harness.Call(
        [this](GuiManager* manager)
        {
            ASSERT_NE(Dialog(manager), nullptr);
            EXPECT_EQ(Dialog(manager)->GetQuantityBox()->GetText(), u"5");
            EXPECT_EQ(Dialog(manager)->GetQuantityBox()->GetSelectedText(), u"5");
            EXPECT_TRUE(mover->calls.empty());
        });

    // Typed over the selected 5, so the box reads 3. This relies on the correction above having
    // selected its text.
    harness.Type("3");
    harness.Click("Drop");
    harness.Call(
        [this](GuiManager* manager)
        {
            EXPECT_EQ(Dialog(manager), nullptr);
            // Exactly one call also proves that the earlier refused attempts left nothing queued
            // to move later.
            ASSERT_EQ(mover->calls.size(), 1u);
            EXPECT_EQ(mover->calls[0].kind, "quantity");
            EXPECT_EQ(mover->calls[0].object, item);
            EXPECT_EQ(mover->calls[0].quantity, 3);
        });
}

TEST_F(CharacterWindowsDisplayTest, EscapeCancelsTheDialogWithoutAMove)
{
    harness.Call(
        [this](GuiManager* manager)
        {
            MakeItem(manager, true, 5);
            DropQuantityForm::Open(nullptr, 4, 5, 0, manager->GetDesktop(), mover, item);
            ASSERT_NE(Dialog(manager), nullptr);
        });
    // The box still holds the valid suggestion 5, so a dialog that took Escape as a confirmation
    // would record a move.
    harness.Press(SDLK_ESCAPE);
    harness.Call(
        [this](GuiManager* manager)
        {
            EXPECT_EQ(Dialog(manager), nullptr);
            EXPECT_TRUE(mover->calls.empty());
        });
}

TEST_F(CharacterWindowsDisplayTest, SingleOrUnstackableOrRefusedItemsMoveAtOnce)
{
    // Each case breaks one of the conditions for asking and keeps the other two: more than one
    // piece, a stackable item, and a mover that takes part moves.
    struct Case
    {
        const char* name;
        bool stackable;
        std::int64_t quantity;
        bool accepts;
    };
    for (const Case& c : {Case{"stack of one", true, 1, true}, Case{"not stackable", false, 5, true},
                          Case{"refused part move", true, 5, false}})
        harness.Call(
            [this, c](GuiManager* manager)
            {
                MakeItem(manager, c.stackable, c.quantity);
                // Must follow MakeItem, whose new mover starts out accepting part moves.
                mover->acceptsQuantity = c.accepts;
                DropQuantityForm::Open(nullptr, 4, 5, 6, manager->GetDesktop(), mover, item);
                EXPECT_EQ(Dialog(manager), nullptr) << c.name;
                ASSERT_EQ(mover->calls.size(), 1u) << c.name;
                EXPECT_EQ(mover->calls[0].kind, "move") << c.name;
                // Three different coordinates, so a swapped or dropped one would fail the
                // comparison.
                EXPECT_EQ(mover->calls[0].cell, (TilePosition{4, 5, 6})) << c.name;
            });

    // A stack bigger than the move can send starts at what it can send.
    harness.Call(
        [this](GuiManager* manager)
        {
            // 5,000,000,000 does not fit in 32 bits, so this also checks that the quantity stays
            // 64 bits wide on its way to the dialog.
            MakeItem(manager, true, 5'000'000'000);
            DropQuantityForm::Open(nullptr, 0, 0, 0, manager->GetDesktop(), mover, item);
            ASSERT_NE(Dialog(manager), nullptr);
            EXPECT_EQ(Dialog(manager)->GetQuantityBox()->GetText(), u"8000000");
            // An item that lost its data by the confirmation is not moved; the dialog closes.
            item->SetItemData(nullptr);
            // 2 is within both the stack and the sending limit, so the missing item data is the
            // only thing that can stop the move.
            Dialog(manager)->Confirm(2);
            EXPECT_EQ(Dialog(manager), nullptr);
            EXPECT_TRUE(mover->calls.empty());
        });
}

TEST_F(CharacterWindowsDisplayTest, ToolbarDropsGoThroughTheSessionsMover)
{
    // A map object dropped onto the player's inventory is picked up at once (channel 11, 122 and
    // the object's id, low byte first) through the toolbar's drop slot.
    std::int32_t id = -1;
    harness.Call(
        [&id](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            GameSession* session = toolbar->GetSession();
            Object* found = nullptr;
            // Takes the first object with a usable id; the null check on found keeps later ones
            // from replacing it.
            for (Sprite* sprite : dynamic_cast<SpriteManager*>(session->GetSpriteManager())->GetSprites())
                if (auto* object = dynamic_cast<Object*>(sprite); object != nullptr && found == nullptr &&
                                                                  object->GetId() != -1)
                    found = object;
            ASSERT_NE(found, nullptr);
            id = found->GetId();
            ItemDropEventArgs drop(found, toolbar->GetPlayerCreature()->GetInventory(), ItemCell{});
            // Raised on the toolbar's own events, so the request takes the path of a player's
            // drop, without a recording mover in between.
            toolbar->GetEvents()->RaiseDropRequest(drop);
        });
    // The ASSERT inside the lambda ends only the lambda, so the id is checked again here to stop
    // the test before it waits for a packet.
    ASSERT_NE(id, -1);
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ReceivedCount(harness, 11) > 0; }));
    std::vector<std::vector<std::uint8_t>> packets;
    harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(kChannelItemCommand); });
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].size(), 3u);
    EXPECT_EQ(packets[0][0], 122);
    // The shift binds tighter than the or, so the second id byte is raised by 8 bits and then
    // joined with the first. An id of 300 arrives as 44 and 1, and 44 | 1 << 8 gives 300 again.
    // Two bytes can match ids from 0 to 65535 only.
    EXPECT_EQ(packets[0][1] | packets[0][2] << 8, id);
}

} // namespace
} // namespace Corvanth
