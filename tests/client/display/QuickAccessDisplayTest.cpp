// The lower toolbar's quick-access slots in the whole client, through the harness against the
// test game server's sample world: drops stored under the character's key, the number keys,
// the stored forms read back, and the selected-action picture.

#include "LoginTestSupport.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/CreateActionQuickAccessItem.h"
#include "client/forms/game/GameWindowEvents.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/frame/GameControlBase.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleWorld.h"
#include "gui/ParseIntPair.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/TextBox.h"
#include "net/stages/NetService.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"
#include "world/sprites/Object.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// The sample data's one spell and one skill.
constexpr const char* kHeal = "Data/Spells/1.xml";
// The paths double as the actions' names: the tests expect this same text from a slot's item, from
// the stored value and from the "Selected Action" property.
constexpr const char* kSkill = "Data/Skills/1.xml";

// Enters each spell with both numbers as 1. The entries go in between LockSpells and UnlockSpells,
// so nothing may return early between the two calls, or the lock would be left unmatched.
void LearnSpells(Model::Creature* creature, const std::vector<std::string>& spells)
{
    creature->LockSpells();
    for (const std::string& spell : spells)
        creature->SetSpellEntry(spell, 1, 1);
    creature->UnlockSpells();
}

// Scans the inventory's sprites and returns the first Object whose tile is (x, y). A null
// creature, a null inventory and an empty cell all give null, so a wait can poll this before the
// client has received anything.
Object* InventoryObjectAt(Model::Creature* creature, int x, int y)
{
    Model::InventorySpace* inventory = creature != nullptr ? creature->GetInventory() : nullptr;
    if (inventory == nullptr)
        return nullptr;
    for (Sprite* sprite : inventory->GetMapSprites()->GetAllSprites())
        if (auto* object = dynamic_cast<Object*>(sprite);
            object != nullptr && object->GetTile().x == x && object->GetTile().y == y)
            return object;
    return nullptr;
}

// What the slot shows: the action's name, "object" for an inventory item, or empty.
std::string Shown(QuickAccessZone* slot)
{
    // An empty slot has a null item. The cast of null gives null, so it falls through to the last
    // line, where the tests expect the empty text.
    QuickAccessItem* item = slot->GetItem();
    if (auto* action = dynamic_cast<ActionQuickAccessItem*>(item))
        return action->GetName();
    return AsObject(item) != nullptr ? "object" : "";
}

// Goes through the slot's own drop handler, not straight to its item, because the tests also check
// what the toolbar stores as a result of a drop.
void Drop(QuickAccessTarget* slot, QuickAccessItem* item)
{
    DragEventArgs drop(PointF{4.0f, 4.0f}, GC::New<ItemDragObject>(item));
    slot->OnDragDrop(drop);
}

// Reads the settings value, not the slot, so a test can tell a slot that shows nothing from one
// whose value was erased. The index counts from 0.
std::string Stored(LowerGameToolbar* toolbar, std::size_t index)
{
    return SettingsRegistryKey().ReadString(toolbar->QuickAccessValueName(index));
}

// Heal in the first slot (key 1) and the skill in the last (key 0), both known to the character.
void PutHealAndSkillOnKeysOneAndZero(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    Model::Creature* creature = toolbar->GetPlayerCreature();
    // The creature gets the spell and the skill before items are made for them; a stored action
    // the character does not know leaves its slot empty.
    LearnSpells(creature, {kHeal});
    creature->SetSkill(kSkill, 12.5f);
    Drop(toolbar->GetQuickAccessSlot(0), CreateActionQuickAccessItem(creature, kHeal, manager));
    // Index 9 is the tenth slot, which key 0 selects; keys 1 to 9 belong to indexes 0 to 8.
    Drop(toolbar->GetQuickAccessSlot(9), CreateActionQuickAccessItem(creature, kSkill, manager));
}

// Each test gets its own client, already in the world, and works on it through calls into the
// client and the server. The toolbar is looked up afresh in each call, which matters once a test
// leaves the world and enters again.
class QuickAccessDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots are reached through a static function and so outlast a single test. They are
        // set back to defaults before the client enters the world, so that an earlier test's state
        // does not carry over.
        GameWindowSlots::Process() = GameWindowSlots();
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }

    // The sword in inventory cell (x, y), once the client holds it.
    void GiveSwordAt(int x, int y)
    {
        // Cells are numbered from 1, row by row, five to a row: (0, 0) is 1 and (2, 1) is 2 + 5 +
        // 1 = 8. An x of 5 or more would run into the next row.
        const auto cell = static_cast<std::uint8_t>(x + 5 * y + 1);
        harness.CallServer(
            [cell](TestGameServer& server)
            {
                server.SendToGame(
                    kChannelInventory,
                    InventoryRecord(cell, ItemFields{.objectNumber = SampleWorld::kSwordObject}));
            });
        // Sending only puts the record on its way, so the helper waits until the client's own
        // inventory shows an object in the cell. A failed ASSERT leaves just this helper, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(harness.RunUntil([x, y](GuiManager* manager)
                                     { return InventoryObjectAt(LowerGameToolbar::Find(manager)->GetPlayerCreature(),
                                                                x, y) != nullptr; }))
            << harness.GetStandardError();
    }

    // Declared before the harness, so it is constructed first and destroyed last, and spans the
    // client's whole life.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

// Runs one round trip: drop a spell and an item, check the stored texts, leave to the login, enter
// again, and see the slots fill from those texts once the spell and the sword have arrived.
TEST_F(QuickAccessDisplayTest, DropsAreStoredUnderTheCharacterAndComeBackAfterRelog)
{
    ASSERT_NO_FATAL_FAILURE(GiveSwordAt(2, 1));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            LearnSpells(creature, {kHeal});
            // Slot indexes count from 0 but the stored names from 1, so index 2 is "Quick Access
            // 3".
            EXPECT_EQ(toolbar->QuickAccessValueName(2),
                      GetNetService(manager)->GetCharacterKeyPrefix() + "Quick Access 3.Action");
            // The last slot is stored under 10, although its key is 0.
            EXPECT_EQ(toolbar->QuickAccessValueName(9),
                      GetNetService(manager)->GetCharacterKeyPrefix() + "Quick Access 10.Action");
            Drop(toolbar->GetQuickAccessSlot(2), CreateActionQuickAccessItem(creature, kHeal, manager));
            Drop(toolbar->GetQuickAccessSlot(3),
                 GC::New<ObjectQuickAccessItem>(manager, InventoryObjectAt(creature, 2, 1)));
            EXPECT_EQ(Stored(toolbar, 2), kHeal);
            // An item is stored by its cell, not by its identity. That is what lets a new object
            // in the same cell fill the slot after the relog.
            EXPECT_EQ(Stored(toolbar, 3), "inventory:2, 1");
            EXPECT_EQ(Stored(toolbar, 0), "");
        });

    // The names are taken while the toolbar still exists, since they depend on the character and
    // the login screen has no toolbar to ask.
    const std::vector<std::string> names = harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            return std::vector<std::string>{toolbar->QuickAccessValueName(2), toolbar->QuickAccessValueName(3)};
        });
    harness.Press(SDLK_F9);
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    harness.Call(
        [&names](GuiManager* manager)
        {
            // The values outlive the toolbar's teardown.
            RegistryKey& settings = SettingsRegistryKey();
            EXPECT_EQ(settings.ReadString(names[0]), kHeal);
            EXPECT_EQ(settings.ReadString(names[1]), "inventory:2, 1");
            // The login screen remembers the account; the harness types it again.
            if (auto* name = Find<TextBox>(manager, "Name"))
                name->Clear();
        });
    ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();

    // The sample world's spells at entry hold no Heal and its inventory comes later: both come
    // after the creature was bound, and the slots fill as soon as they do.
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // A slot whose action is not known yet shows nothing but must leave its value alone.
            // If the empty slot were written back, there would be nothing left to fill it from
            // when the spell arrives.
            EXPECT_EQ(Shown(toolbar->GetQuickAccessSlot(2)), "");
            EXPECT_EQ(Stored(toolbar, 2), kHeal);
            EXPECT_EQ(Stored(toolbar, 3), "inventory:2, 1");
            LearnSpells(toolbar->GetPlayerCreature(), {kHeal});
        });
    ASSERT_NO_FATAL_FAILURE(GiveSwordAt(2, 1));
    // The second comparison is by pointer and would also hold for two nulls. GiveSwordAt has
    // already seen an object in the cell, so here it means that the slot holds that very object.
    EXPECT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            return Shown(toolbar->GetQuickAccessSlot(2)) == kHeal &&
                   AsObject(toolbar->GetQuickAccessSlot(3)->GetItem()) == InventoryObjectAt(creature, 2, 1);
        }));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // Filling the two slots must neither spill into another slot nor change the stored
            // texts.
            EXPECT_EQ(Shown(toolbar->GetQuickAccessSlot(0)), "");
            EXPECT_EQ(Stored(toolbar, 2), kHeal);
            EXPECT_EQ(Stored(toolbar, 3), "inventory:2, 1");
        });
}

// Writes stored texts by hand, loads them all at once and compares each slot and its value
// afterwards. Decoy values under two other prefixes show that only the character's own are read.
TEST_F(QuickAccessDisplayTest, StoredTextsReadBackAndOtherCharactersKeepTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(GiveSwordAt(2, 1));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            LearnSpells(creature, {kHeal});
            NetService* service = GetNetService(manager);
            const std::string account = service->GetAccountKeyPrefix();
            // The character prefix begins with the account prefix; cutting that off leaves the
            // part starting with "C-", which can then be joined to another server's prefix.
            const std::string character = service->GetCharacterKeyPrefix().substr(account.size());
            ASSERT_TRUE(character.starts_with("C-"));
            // The same character on another server, and another character on this one.
            const std::string otherServer = "A-" + account.substr(2, account.find(".S-") - 2) + ".S-" +
                                            "6f74686572" + "." + character;
            // Only the character part differs here, while account and server stay the same.
            const std::string otherCharacter = account + "C-6f74686572.";
            RegistryKey& settings = SettingsRegistryKey();
            // The decoys are numbered 1 and 2, which are indexes 0 and 1. The cases below store
            // empty texts in just those slots, so a load under a wrong prefix would show Heal
            // where nothing is expected.
            for (const std::string& prefix : {otherServer, otherCharacter})
                for (int number : {1, 2})
                    settings.WriteString(kHeal, prefix + "Quick Access " + std::to_string(number) + ".Action");

            // One slot's index from 0, the text put in its value, and what Shown must return after
            // the load.
            struct Case
            {
                std::size_t index;
                std::string stored;
                std::string shown;
            };
            const Case cases[] = {
                {0, "", ""},
                {1, "", ""},
                {2, kHeal, kHeal},
                {3, "Frostbite", ""},             // not known: left empty, value kept
                {4, "inventory:2, 1", "object"},
                {5, "inventory:", ""},            // cell (0, 0), which holds nothing
                {7, "inventory:9, 9", ""},        // an empty cell
                {8, "Inventory:2, 1", ""},        // the prefix is case-sensitive
            };
            // Every value is in place before the single load, so the cases are read together, as
            // they would be for a real character.
            for (const Case& entry : cases)
                settings.WriteString(entry.stored, toolbar->QuickAccessValueName(entry.index));
            toolbar->LoadQuickAccess(creature);
            for (const Case& entry : cases)
            {
                SCOPED_TRACE(entry.stored);
                EXPECT_EQ(Shown(toolbar->GetQuickAccessSlot(entry.index)), entry.shown);
                // The load must not rewrite what it could not use: texts such as "Frostbite" or
                // "inventory:9, 9" remain although their slots are empty.
                EXPECT_EQ(Stored(toolbar, entry.index), entry.stored);
            }
            // The other characters' values stayed theirs.
            for (const std::string& prefix : {otherServer, otherCharacter})
                EXPECT_EQ(settings.ReadString(prefix + "Quick Access 1.Action"), kHeal);
        });

    // "inventory:" without numbers is cell (0, 0): a sword there is found.
    ASSERT_NO_FATAL_FAILURE(GiveSwordAt(0, 0));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // Slot 5 still has "inventory:" stored from the cases above. Loading again resolves it
            // to the sword that now lies in cell (0, 0).
            toolbar->LoadQuickAccess(toolbar->GetPlayerCreature());
            EXPECT_EQ(Shown(toolbar->GetQuickAccessSlot(5)), "object");
            // Formatting and parsing undo each other, for a negative number too. The parentheses
            // around the expected point keep the macro from splitting it at its comma.
            EXPECT_EQ(ParseIntPair(FormatIntPair(PointI{-3, 12})), (PointI{-3, 12}));
        });
}

TEST_F(QuickAccessDisplayTest, NumberKeysSelectTheSlotsActions)
{
    harness.Call(
        [](GuiManager* manager)
        {
            PutHealAndSkillOnKeysOneAndZero(manager);
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // Text in the chat line would keep the number keys from selecting anything.
            toolbar->GetChatLine()->Clear();
            EXPECT_EQ(toolbar->GetSelectedActionPicture()->GetItem(), nullptr);
        });
    const auto selected = [this]
    {
        return harness.Call(
            [](GuiManager* manager)
            { return ToUtf8(LowerGameToolbar::Find(manager)->GetPlayerCreature()->GetStringProperty("Selected Action")); });
    };

    // The game window hands the digit keys to its hub; the toolbar takes them from there.
    const auto press = [this](std::int32_t key)
    {
        // Raises the event on the hub directly and returns whether a listener claimed it, without
        // depending on focus or on the window's key handling.
        return harness.Call(
            [key](GuiManager* manager)
            {
                KeyEventArgs down(key, 0, 0);
                LowerGameToolbar::Find(manager)->GetEvents()->RaiseNumberKeyDown(down);
                return down.IsHandled();
            });
    };
    // Key 0 is the last slot's, key 1 the first's.
    const std::pair<std::int32_t, const char*> keys[] = {{SDLK_0, kSkill}, {SDLK_1, kHeal}};
    // Key 0 comes first and key 1 last, so each press has to change the selection, and both this
    // loop and the next end on Heal, which the checks further down rely on.
    for (const auto& [key, action] : keys)
    {
        EXPECT_TRUE(press(key));
        EXPECT_EQ(selected(), action);
    }
    // Typed while the game view has the focus, the keys reach the hub through the game window.
    harness.Call(
        [](GuiManager* manager)
        {
            // The chat line normally holds the focus, so it is moved to the view by hand to send
            // the keys down the other route.
            GameControlBase* view = LowerGameToolbar::Find(manager)->GetGameControl();
            Element::FocusChild(view->GetParentElement(), view);
        });
    for (const auto& [key, action] : keys)
    {
        harness.Press(key);
        EXPECT_EQ(selected(), action);
    }
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // The picture follows the property.
            EXPECT_EQ(Shown(toolbar->GetSelectedActionPicture()), kHeal);
            EXPECT_NE(dynamic_cast<SpellQuickAccessItem*>(toolbar->GetSelectedActionPicture()->GetItem()), nullptr);
            // A path that gives no known spell must empty the picture, not leave the old one. The
            // next assignment restores Heal for the checks that follow.
            toolbar->GetPlayerCreature()->SetStringProperty("Selected Action", u"Data/Spells/99.xml");
            EXPECT_EQ(toolbar->GetSelectedActionPicture()->GetItem(), nullptr);
            toolbar->GetPlayerCreature()->SetStringProperty("Selected Action", u"Data/Spells/1.xml");

            // While the chat line holds text the keys are taken but select nothing.
            toolbar->SetChatLine(u"hello");
            // Key 0 holds the skill while Heal is selected, so a selection made by mistake on
            // either the press or the release would show.
            for (const bool down : {true, false})
            {
                KeyEventArgs key(SDLK_0, 0, 0);
                down ? toolbar->OnNumberKeyDown(key) : toolbar->OnNumberKeyUp(key);
                EXPECT_TRUE(key.IsHandled());
            }
            EXPECT_EQ(ToUtf8(toolbar->GetPlayerCreature()->GetStringProperty("Selected Action")), kHeal);
            toolbar->GetChatLine()->Clear();

            // Key up only claims the key; other keys are left alone.
            KeyEventArgs up(SDLK_0, 0, 0);
            toolbar->OnNumberKeyUp(up);
            EXPECT_TRUE(up.IsHandled());
            EXPECT_EQ(ToUtf8(toolbar->GetPlayerCreature()->GetStringProperty("Selected Action")), kHeal);
            KeyEventArgs letter(SDLK_a, 0, 0);
            // A letter finds no slot and stays unhandled, so it can still go elsewhere.
            EXPECT_EQ(toolbar->FindQuickAccessForKey(letter), nullptr);
            EXPECT_FALSE(letter.IsHandled());
            KeyEventArgs empty(SDLK_5, 0, 0);
            // The lookup goes by key alone: 5 gives index 4 although that slot is empty, and the
            // lookup itself marks the key as handled.
            EXPECT_EQ(toolbar->FindQuickAccessForKey(empty), toolbar->GetQuickAccessSlot(4));
            EXPECT_TRUE(empty.IsHandled());
        });
}

TEST_F(QuickAccessDisplayTest, NumberKeysTypedIntoTheFocusedChatLineReachTheSlotsOnlyWhileItIsEmpty)
{
    harness.Call(
        [](GuiManager* manager)
        {
            PutHealAndSkillOnKeysOneAndZero(manager);
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            // The chat line has the focus, as after entering the world.
            toolbar->SetChatLine(u"");
            EXPECT_TRUE(Focused(manager, toolbar->GetChatLine()));
        });
    // Reads the selection and the chat text in one call, so that both belong to the same moment.
    const auto state = [this]
    {
        return harness.Call(
            [](GuiManager* manager)
            {
                LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
                return std::pair(ToUtf8(toolbar->GetPlayerCreature()->GetStringProperty("Selected Action")),
                                 ToUtf8(toolbar->GetChatLine()->GetText()));
            });
    };

    // Key down, the digit as text, key up: the slot's action is selected and the line stays empty.
    harness.PressPrintable('0');
    // The empty text matters as much as the selection: the digit also arrives as typed text, and
    // must not land in the line once the key has been used for a slot.
    EXPECT_EQ(state(), std::pair(std::string(kSkill), std::string()));
    harness.PressPrintable('1');
    EXPECT_EQ(state(), std::pair(std::string(kHeal), std::string()));

    // A line holding text takes the digits as text and selects nothing.
    harness.Type("hi");
    harness.PressPrintable('0');
    harness.PressPrintable('5');
    // Key 0 holds the skill, yet Heal stays selected and both digits are appended, giving "hi05".
    EXPECT_EQ(state(), std::pair(std::string(kHeal), std::string("hi05")));
    // Letters still start a line.
    harness.Call([](GuiManager* manager) { LowerGameToolbar::Find(manager)->GetChatLine()->Clear(); });
    harness.PressPrintable('a');
    EXPECT_EQ(state(), std::pair(std::string(kHeal), std::string("a")));
}

// Builds a second toolbar from the same layout with one slot taken out of its map, next to the
// client's own, and checks that the gap is tolerated and the neighbouring slots keep their places.
TEST_F(QuickAccessDisplayTest, ASlotMissingFromTheLayoutIsNeitherReadNorWrittenNorKeyed)
{
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* original = LowerGameToolbar::Find(manager);
            Model::Creature* creature = original->GetPlayerCreature();
            LearnSpells(creature, {kHeal});
            RegistryKey& settings = SettingsRegistryKey();
            const std::string seventh = original->QuickAccessValueName(6);
            // Both values must be written before the new toolbar is made, because it fills its
            // slots while being constructed; no load is called afterwards.
            settings.WriteString(kSkill, seventh);
            settings.WriteString(kHeal, original->QuickAccessValueName(7));

            ElementKeyMap keys = Element::FromFile(LowerGameToolbar::kLayoutPath, original->GetParent());
            // The pointer is taken before the name is erased. Erasing removes only the map's
            // entry, so the element can still take a drop later on.
            auto* slotSeven = dynamic_cast<QuickAccessTarget*>(keys.at("Quick Access 7"));
            keys.erase("Quick Access 7");
            auto* toolbar = GC::New<LowerGameToolbar>(keys, original->GetSession(), original->GetGameControl(),
                                                      original->GetEvents());
            EXPECT_EQ(toolbar->GetQuickAccessSlot(6), nullptr);
            // The slots after the gap do not move up: index 7 still reads the value of "Quick
            // Access 8".
            EXPECT_EQ(Shown(toolbar->GetQuickAccessSlot(7)), kHeal);
            EXPECT_EQ(slotSeven->GetItem(), nullptr);

            KeyEventArgs key(SDLK_7, 0, 0);
            EXPECT_EQ(toolbar->FindQuickAccessForKey(key), nullptr);
            // The digit is claimed even though no slot answers to it.
            EXPECT_TRUE(key.IsHandled());
            // A change of the element the toolbar does not know is not stored.
            Drop(slotSeven, CreateActionQuickAccessItem(creature, kHeal, manager));
            EXPECT_EQ(settings.ReadString(seventh), kSkill);
            // Clearing a slot writes the empty text, unlike a load that finds nothing usable,
            // which keeps the value.
            toolbar->GetQuickAccessSlot(7)->ClearItem();
            EXPECT_EQ(settings.ReadString(toolbar->QuickAccessValueName(7)), "");
        });
}

TEST_F(QuickAccessDisplayTest, FrameOfASlotHoldingTheSword)
{
    ASSERT_NO_FATAL_FAILURE(GiveSwordAt(2, 1));
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            Model::Creature* creature = toolbar->GetPlayerCreature();
            LearnSpells(creature, {kHeal});
            // Slot 3 gets the sword and slot 4 stays empty, to serve as the comparison in the
            // picture.
            Drop(toolbar->GetQuickAccessSlot(3), GC::New<ObjectQuickAccessItem>(manager, InventoryObjectAt(creature, 2, 1)));
            creature->SetStringProperty("Selected Action", u"Data/Spells/1.xml");
        });
    // Lets the client go on running so that the drop and the selection are drawn before the frame
    // is taken.
    harness.RunPasses(40);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("quick-access");
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            EXPECT_NE(dynamic_cast<SpellQuickAccessItem*>(toolbar->GetSelectedActionPicture()->GetItem()), nullptr);
            // Frame pixels per screen unit, taken from the widths and used for both axes: a frame
            // 1600 wide over a screen 800 wide gives 2.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            auto centreOf = [&](Element* element)
            {
                const RectF client = element->GetClientRectangle();
                const PointF point =
                    element->ClientToScreen(PointF{(client.left + client.right) / 2.0f, (client.top + client.bottom) / 2.0f});
                // The frame is stored row by row. The row is cut to a whole number before it is
                // multiplied by the width: with a width of 800, row 10.5 must count as 10, or the
                // half row would shift the column by 400.
                return frame.at(static_cast<std::size_t>(point.y * scale) * static_cast<std::size_t>(harness.GetFrameWidth()) +
                                static_cast<std::size_t>(point.x * scale));
            };
            // The sword's picture is a pale grey; the empty slot beside it shows the ground's green
            // or brown through.
            auto isPaleGrey = [](std::uint32_t pixel)
            {
                // Red is the lowest byte, then green, then blue. They become signed ints because
                // the differences below can be negative.
                const int red = static_cast<int>(pixel & 0xFF);
                const int green = static_cast<int>((pixel >> 8) & 0xFF);
                const int blue = static_cast<int>((pixel >> 16) & 0xFF);
                // Bright, with neighbouring channels close together: 200, 192, 190 passes, while
                // 90, 140, 60 fails on its red alone.
                return red > 150 && std::abs(red - green) < 30 && std::abs(green - blue) < 30;
            };
            EXPECT_TRUE(isPaleGrey(centreOf(toolbar->GetQuickAccessSlot(3)))) << std::hex << centreOf(toolbar->GetQuickAccessSlot(3));
            EXPECT_FALSE(isPaleGrey(centreOf(toolbar->GetQuickAccessSlot(4)))) << std::hex << centreOf(toolbar->GetQuickAccessSlot(4));
        });
}

} // namespace
} // namespace Corvanth
