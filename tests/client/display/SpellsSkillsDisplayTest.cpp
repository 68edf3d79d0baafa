// The spellbook and the skills window in the whole client, through the harness against the test
// game server's sample world, whose player knows eight spells and two skills: the toolbar's
// buttons open them, the spellbook's tabs filter by school and page sideways, the skills follow
// the character's list in name order, and a spell dragged onto a quick-access slot is stored.

#include "LoginTestSupport.h"
#include "client/WindowMonitor.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/SkillCollectionBinder.h"
#include "client/forms/character/SkillsForm.h"
#include "client/forms/character/SpellbookForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/character/MapGlassHolder.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/SelectedCreature.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "data/storage/KeyPath.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "game/view/controls/SpellListBinding.h"
#include "gameserver/SampleCharacterSheet.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SForm.h"
#include "net/session/GameSession.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Tab indices of the spellbook, used alike for GetGrid, GetBinder, GetGoBack, GetGoForward and
// TabFilter; their order has to match the form's own tabs, and loops over all tabs run up to
// SpellbookForm::kTabCount instead.
constexpr std::size_t kAll = 0;
constexpr std::size_t kTha = 1;
constexpr std::size_t kEle = 2;
constexpr std::size_t kNec = 3;
constexpr std::size_t kWiz = 4;
// Action names are data paths. The same strings serve as icon names, as the skill of a spell entry
// and as the text stored for a quick-access slot, so they are compared character by character.
constexpr const char* kFireball = "Data/Spells/2.xml";
constexpr const char* kThaumaturgy = "Data/Skills/11.xml";
constexpr const char* kNecromancy = "Data/Skills/13.xml";
constexpr const char* kElementalism = "Data/Skills/14.xml";
constexpr int kSkillChannel = kChannelSkill;

// Looks the creature up through the toolbar on each call. The toolbar is used without a null
// check, so the world must have been entered first.
Model::Creature* Player(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetPlayerCreature();
}

// Asks the monitor afresh each time, because closing and reopening gives another form. OpenWith
// checks the result for null while it waits; the other callers need the window to be open.
SpellbookForm* Spellbook(GuiManager* manager)
{
    return GetSpellbookMonitor(manager)->GetController();
}

SkillsForm* Skills(GuiManager* manager)
{
    return GetSkillsMonitor(manager)->GetController();
}

// The action names of a grid's icons, in order.
std::vector<std::string> Names(const QuickAccessCollection* grid)
{
    std::vector<std::string> names;
    // Icons whose item is not an ActionQuickAccessItem are skipped, so the result can be shorter
    // than GetIconCount; an exact match of names does not by itself rule out a foreign icon.
    for (std::size_t index = 0; index < grid->GetIconCount(); ++index)
        if (auto* action = dynamic_cast<ActionQuickAccessItem*>(grid->GetIconItem(index)))
            names.push_back(action->GetName());
    return names;
}

// The toolbar's button showing the text.
Element* ToolbarButton(Element* element, const std::u16string& text)
{
    // Tests the element itself first, then its children depth first, so the first match in tree
    // order wins. The text must match exactly, and null comes back when the whole subtree has no
    // such button.
    if (auto* button = dynamic_cast<SButton*>(element); button != nullptr && button->GetText() == text)
        return button;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (Element* found = ToolbarButton(element->GetChild(index), text))
            return found;
    return nullptr;
}

bool Hidden(const Button* button)
{
    // The form shows and hides the arrows to offer paging, so this flag is how the tests read
    // whether there is a page in that direction.
    return button->HasFlag(Element::Hidden);
}

// Replaces the creature's spells by the first count of the sample sheet.
void KeepSpells(Model::Creature* creature, std::size_t count)
{
    // The list is emptied and refilled between one lock and its unlock, so a count of 0 leaves the
    // creature without spells. The count must not exceed kSampleSpells.size(), as the index is not
    // checked. The name is built from the number: 2 gives "Data/Spells/2.xml", which is kFireball.
    creature->LockSpells();
    creature->ClearSpellList();
    for (std::size_t index = 0; index < count; ++index)
        creature->SetSpellEntry("Data/Spells/" + std::to_string(kSampleSpells[index].number) + ".xml", 1, 1);
    creature->UnlockSpells();
}

// Each test gets a client of its own that has entered the world with the full sample sheet. Test
// bodies reach the client's objects inside harness.Call and let frames run between the calls, so
// whatever a later frame would change has to be checked in the same call.
class SpellsSkillsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots are one object for the whole process, so they are first reset to drop what an
        // earlier test left. Filling has to follow the reset, or it would be wiped, and both come
        // before the world is entered.
        GameWindowSlots::Process() = GameWindowSlots();
        FillCharacterWindowSlots(GameWindowSlots::Process());
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // The sheet arrives with the world; the skills come before the view steers the player.
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return Player(manager)->GetSpellList().size() == kSampleSpells.size() &&
                                              Player(manager)->GetSkills().size() == kSampleSkills.size(); }))
            << harness.GetStandardError();
    }
    void TearDown() override
    {
        // Two tests register a second creature under this name. Erasing a name that was not added
        // changes nothing, so the other tests need no special case.
        harness.Call([](GuiManager* manager) { manager->GetNamedObjects().erase("Test Creature"); });
    }

    // "Spells Button" and "Skills Button" by the texts the toolbar's layout gives them.
    void ClickToolbar(const std::string& button)
    {
        // Every name other than "Spells Button" selects the skills.
        const std::u16string text = button == "Spells Button" ? u"Spells" : u"Skills";
        harness.ClickElement([text](GuiManager* manager)
                             { return ToolbarButton(LowerGameToolbar::Find(manager)->GetForm(), text); });
    }
    // Opens the window through its toolbar button and waits for its first refresh.
    void OpenWith(const std::string& button)
    {
        // The spellbook's button is a toggle: a click while the window is open closes it. Call
        // this only while the window is closed.
        ClickToolbar(button);
        const bool spells = button == "Spells Button";
        // The form may not exist yet, so it is tested for null before its binder is asked. A bound
        // creature is the sign of the first refresh; for the spellbook the binder of the first tab
        // stands for all of them.
        ASSERT_TRUE(harness.RunUntil(
            [spells](GuiManager* manager)
            {
                return spells ? Spellbook(manager) != nullptr && Spellbook(manager)->GetBinder(kAll)->GetCreature() != nullptr
                              : Skills(manager) != nullptr && Skills(manager)->GetBinder()->GetCreature() != nullptr;
            }))
            << harness.GetStandardError();
        harness.RunPasses(3);
    }

    // Declared before the harness, so it is constructed first and destroyed last and spans the
    // client's whole life. Swapping the two members would end that.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

TEST_F(SpellsSkillsDisplayTest, SpellbookTabsHoldTheirSchoolsAndPageByEight)
{
    // An ASSERT inside OpenWith leaves only OpenWith. This wrapper ends the test as well, so the
    // code below does not use a form that is null.
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            Model::Creature* player = Player(manager);
            // Nothing here has selected another creature, so the selection is the player itself
            // and the lists expected below are the player's.
            EXPECT_EQ(GetSelectedCreature(dynamic_cast<GameSession*>(LowerGameToolbar::Find(manager)->GetSession())),
                      player);
            EXPECT_EQ(WindowMonitor::Find(manager, "Spellbook"), GetSpellbookMonitor(manager));
            EXPECT_TRUE(dynamic_cast<Control*>(ClientHarness::FindControl(manager, "Spells - All"))->HasTag("S"));
            // In the order of the shown names; each school tab only its own.
            EXPECT_EQ(Names(book->GetGrid(kAll)),
                      (std::vector<std::string>{"Data/Spells/6.xml", "Data/Spells/5.xml", "Data/Spells/7.xml", kFireball,
                                                "Data/Spells/3.xml", "Data/Spells/4.xml", "Data/Spells/8.xml",
                                                "Data/Spells/9.xml"}));
            EXPECT_EQ(Names(book->GetGrid(kNec)),
                      (std::vector<std::string>{"Data/Spells/7.xml", "Data/Spells/8.xml", "Data/Spells/9.xml"}));
            // A school tab filters by the skill each spell entry belongs to, and TabFilter gives
            // that skill's path. Checking the entries proves that the names on this tab were
            // chosen by that rule.
            for (const std::string& spell : Names(book->GetGrid(kNec)))
                EXPECT_EQ(player->GetEntrySkill(spell), kNecromancy);
            // The counts add up to the whole book: 0 on kTha, 3 on kEle, 3 on kNec and 2 on kWiz
            // make the 8 icons of kAll.
            EXPECT_EQ(Names(book->GetGrid(kEle)).size(), 3u);
            EXPECT_EQ(Names(book->GetGrid(kWiz)).size(), 2u);
            EXPECT_EQ(SpellbookForm::TabFilter(kAll), "");
            EXPECT_EQ(SpellbookForm::TabFilter(kWiz), "Data/Skills/12.xml");

            // A school without spells: an empty grid and no way to page.
            EXPECT_EQ(book->GetGrid(kTha)->GetIconCount(), 0u);
            EXPECT_TRUE(Hidden(book->GetGoBack(kTha)));
            EXPECT_TRUE(Hidden(book->GetGoForward(kTha)));

            // Eight on a 4 x 2 grid take two pages.
            const QuickAccessCollection* all = book->GetGrid(kAll);
            // A page takes seven icons, not eight: the table at the end of this test gives one
            // page for 7 and two for 8, and the eighth icon, index 7, is the one the frame test
            // looks for on the second page.
            EXPECT_EQ(all->GetPageCount(), 2);
            EXPECT_EQ(SpellbookForm::CurrentPage(*all), 0);
            EXPECT_TRUE(Hidden(book->GetGoBack(kAll)));
            EXPECT_FALSE(Hidden(book->GetGoForward(kAll)));
        });

    harness.Click("Tabs - All - Go Forward");
    // The click and the scrolling it asks for are worked off by the frames that follow, so the
    // page and the arrows are read after these passes.
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            const QuickAccessCollection* all = book->GetGrid(kAll);
            EXPECT_EQ(SpellbookForm::CurrentPage(*all), 1);
            EXPECT_EQ(all->GetScrollX(), static_cast<float>(all->GetPageWidth()));
            EXPECT_FALSE(Hidden(book->GetGoBack(kAll)));
            EXPECT_TRUE(Hidden(book->GetGoForward(kAll)));
            // A second forward on the last page does nothing.
            book->OnGoForwardClick(book->GetGoForward(kAll));
            // The arrow is hidden on this page, so the handler is called directly. The requested
            // offset is the target of the scroll, so a wrong request of two page widths would show
            // here without running another frame.
            EXPECT_EQ(all->GetRequestedOffset().x, static_cast<float>(all->GetPageWidth()));
        });
    harness.RunPasses(2);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("spellbook-page-two");
    // Checks only that a picture was taken; the colours in it are tested in the frame test further
    // down.
    EXPECT_FALSE(frame.empty());

    harness.Click("Tabs - All - Go Back");
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            EXPECT_EQ(SpellbookForm::CurrentPage(*book->GetGrid(kAll)), 0);
            EXPECT_TRUE(Hidden(book->GetGoBack(kAll)));
            book->OnGoBackClick(book->GetGoBack(kAll));
            // Paging back from page 0 must stay at 0 and not ask for a negative page width.
            EXPECT_EQ(book->GetGrid(kAll)->GetRequestedOffset().x, 0.0f);
        });

    // Seven fit on one page; eight need two.
    struct Case
    {
        std::size_t spells;
        std::int32_t pages;
    };
    // KeepSpells replaces the whole list, so the cases do not build on one another. The book
    // stands on page 0 after the click above, which is why the back arrow is hidden in all four.
    // An empty grid still counts as one page, so "one page" and "no forward arrow" stay equivalent
    // down to 0 spells.
    for (const Case& entry : {Case{7, 1}, Case{8, 2}, Case{1, 1}, Case{0, 1}})
    {
        SCOPED_TRACE(entry.spells);
        // Capturing the entry by reference relies on Call having run the function by the time it
        // returns.
        harness.Call([&entry](GuiManager* manager) { KeepSpells(Player(manager), entry.spells); });
        harness.RunPasses(2);
        harness.Call(
            [&entry](GuiManager* manager)
            {
                SpellbookForm* book = Spellbook(manager);
                EXPECT_EQ(book->GetGrid(kAll)->GetIconCount(), entry.spells);
                EXPECT_EQ(book->GetGrid(kAll)->GetPageCount(), entry.pages);
                EXPECT_EQ(Hidden(book->GetGoForward(kAll)), entry.pages == 1);
                EXPECT_TRUE(Hidden(book->GetGoBack(kAll)));
            });
    }
}

TEST_F(SpellsSkillsDisplayTest, SpellbookRebindsAndStartsAgainWhenReopened)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    // Moves off the first page on purpose: page 0 after reopening then shows a fresh start, and
    // not merely a book that was never paged.
    harness.Click("Tabs - All - Go Forward");
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            ASSERT_EQ(SpellbookForm::CurrentPage(*book->GetGrid(kAll)), 1);
            // Another creature, with one spell of its own: every grid follows it at once.
            auto* other = Model::Creature::CreateCreature(GC::New<StorageObject>(manager->GetObjectStorage()));
            (*manager)["Test Creature"] = other;
            // The spell is set before RefreshFor, so the first fill already finds it. Spell 9
            // belongs to the necromancy school, so it must show on kAll and kNec and leave kEle
            // empty.
            other->LockSpells();
            other->SetSpellEntry("Data/Spells/9.xml", 1, 1);
            other->UnlockSpells();
            book->RefreshFor(other);
            // These checks must stay in the same call as RefreshFor, because the next frame binds
            // the viewed creature again.
            EXPECT_EQ(Names(book->GetGrid(kAll)), std::vector<std::string>{"Data/Spells/9.xml"});
            EXPECT_EQ(Names(book->GetGrid(kNec)), std::vector<std::string>{"Data/Spells/9.xml"});
            EXPECT_EQ(book->GetGrid(kEle)->GetIconCount(), 0u);
            // Tabs that show no icon must be bound to the new creature too, or they would miss its
            // later changes.
            for (std::size_t tab = 0; tab < SpellbookForm::kTabCount; ++tab)
                EXPECT_EQ(book->GetBinder(tab)->GetCreature(), other);
        });
    // The next frame binds the viewed creature again and refills every grid.
    harness.RunPasses(1);
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            for (std::size_t tab = 0; tab < SpellbookForm::kTabCount; ++tab)
            {
                EXPECT_EQ(book->GetBinder(tab)->GetCreature(), Player(manager));
                // An item holds a creature of its own, so binding the grid again is not enough.
                // Spell 9 is in both creatures' lists: an icon reused by name alone would still
                // point at the other creature.
                for (const QuickAccessCollection::Icon& icon : book->GetGrid(tab)->GetIcons())
                    EXPECT_EQ(dynamic_cast<ActionQuickAccessItem*>(icon.source->GetItem())->GetCreature(),
                              Player(manager));
            }
            EXPECT_EQ(book->GetGrid(kAll)->GetIconCount(), kSampleSpells.size());
        });

    // Closing unbinds and empties; the button opens a new window at page 0.
    ClickToolbar("Spells Button");
    harness.RunPasses(2);
    harness.Call([](GuiManager* manager) { EXPECT_FALSE(GetSpellbookMonitor(manager)->IsOpen()); });
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    harness.Call(
        [](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            EXPECT_EQ(SpellbookForm::CurrentPage(*book->GetGrid(kAll)), 0);
            EXPECT_EQ(book->GetGrid(kAll)->GetIconCount(), kSampleSpells.size());
            // Binder and grid are fetched before Close, so that the closed window's own objects
            // can be examined afterwards.
            SpellListBinding* binder = book->GetBinder(kNec);
            QuickAccessCollection* grid = book->GetGrid(kNec);
            GetSpellbookMonitor(manager)->Close();
            EXPECT_EQ(binder->GetCreature(), nullptr);
            EXPECT_EQ(grid->GetIconCount(), 0u);
            // No longer bound: a change of the spells leaves the closed grid alone.
            KeepSpells(Player(manager), 8);
            EXPECT_EQ(grid->GetIconCount(), 0u);
        });
}

TEST_F(SpellsSkillsDisplayTest, FireballDraggedFromTheSpellbookIsStoredInSlotThree)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    // Finds the icon by its action name, so the drag does not depend on where the sorting puts it.
    // Null means that the spell is not in the grid.
    const auto fireballIcon = [](GuiManager* manager) -> Element*
    {
        QuickAccessCollection* all = Spellbook(manager)->GetGrid(kAll);
        for (const QuickAccessCollection::Icon& icon : all->GetIcons())
            if (auto* action = dynamic_cast<ActionQuickAccessItem*>(icon.source->GetItem());
                action != nullptr && action->GetName() == kFireball)
                return icon.source;
        return nullptr;
    };
    // Slots are counted from 0, so index 2 is the third slot; the stored value is read back under
    // the same index.
    const auto slotThree = [](GuiManager* manager) -> Element*
    { return LowerGameToolbar::Find(manager)->GetQuickAccessSlot(2); };
    harness.DragElement(fireballIcon, slotThree);
    harness.Call(
        [](GuiManager* manager)
        {
            LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
            auto* item = dynamic_cast<SpellQuickAccessItem*>(toolbar->GetQuickAccessSlot(2)->GetItem());
            // The cast gives null both for an empty slot and for an item of another kind, so this
            // one check covers both. It is fatal because the lines below use the item.
            ASSERT_NE(item, nullptr) << "slot 3 holds no spell";
            EXPECT_EQ(item->GetName(), kFireball);
            EXPECT_EQ(ToUtf8(Player(manager)->GetSpellName(item->GetName())), "Fireball");
            // What is stored is the data path, not the shown name "Fireball".
            EXPECT_EQ(SettingsRegistryKey().ReadString(toolbar->QuickAccessValueName(2)), kFireball);
            // The spellbook keeps its own icon.
            EXPECT_EQ(Spellbook(manager)->GetGrid(kAll)->GetIconCount(), kSampleSpells.size());
        });
}

TEST_F(SpellsSkillsDisplayTest, SkillsFollowTheCharactersListInNameOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith("Skills Button"));
    // Builds the expected caption from the localised template, so the test does not depend on its
    // wording. The total is passed as text, which also pins the two decimals: "0.00", not "0".
    const auto caption = [](GuiManager* manager, const char* total)
    {
        std::u16string text = manager->Localize("@lang:Skills.WindowCaption");
        ReplacePlaceholder(text, u"Name", Player(manager)->GetDisplayName());
        ReplacePlaceholder(text, u"Total", FromUtf8(total));
        return text;
    };
    // Keeps the items' addresses across calls to tell later whether the icons are the same
    // objects; they are compared and not dereferenced.
    std::vector<QuickAccessItem*> before;
    harness.Call(
        [&](GuiManager* manager)
        {
            SkillsForm* skills = Skills(manager);
            // 3.25 Necromancy before 12.5 Thaumaturgy.
            EXPECT_EQ(Names(skills->GetGrid()), (std::vector<std::string>{kNecromancy, kThaumaturgy}));
            // The total is the sum of the values: 3.25 + 12.5 = 15.75.
            EXPECT_EQ(skills->GetForm()->GetText(), caption(manager, "15.75"));
            EXPECT_NE(ToUtf8(skills->GetForm()->GetText()).find("15.75"), std::string::npos) << ToUtf8(skills->GetForm()->GetText());
            for (std::size_t index = 0; index < skills->GetGrid()->GetIconCount(); ++index)
                before.push_back(skills->GetGrid()->GetIconItem(index));
        });

    // A skill gained from the server goes to its place by name; the others stay the same icons.
    harness.CallServer([](TestGameServer& server)
                       { server.SendToGame(kSkillChannel, Byte(14) + Byte(2) + Byte(0)); });
    // The message needs time to reach the client, so the test waits for the third icon instead of
    // checking at once.
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Skills(manager)->GetGrid()->GetIconCount() == 3; }));
    harness.Call(
        [&](GuiManager* manager)
        {
            SkillsForm* skills = Skills(manager);
            EXPECT_EQ(Names(skills->GetGrid()), (std::vector<std::string>{kElementalism, kNecromancy, kThaumaturgy}));
            // Elementalism sorts to index 0 and moves the old icons from 0 and 1 to 1 and 2. Equal
            // addresses show that they were moved and not made again.
            EXPECT_EQ(skills->GetGrid()->GetIconItem(1), before[0]);
            EXPECT_EQ(skills->GetGrid()->GetIconItem(2), before[1]);
            // The gained skill adds 2 to the total: 15.75 + 2 = 17.75.
            EXPECT_EQ(skills->GetForm()->GetText(), caption(manager, "17.75"));

            // No skills: an empty grid and a total of 0.00.
            Player(manager)->ClearSkills();
            // No frame runs between the change and this check: the grid has to follow the
            // creature's list at once.
            EXPECT_EQ(skills->GetGrid()->GetIconCount(), 0u);
            EXPECT_EQ(skills->GetForm()->GetText(), caption(manager, "0.00"));
        });

    // Another creature is shown at once and the viewed one again on the next frame; two skills
    // of one shown name keep an icon each.
    harness.Call(
        [](GuiManager* manager)
        {
            SkillsForm* skills = Skills(manager);
            // Two entries with different paths get the same shown name, so a grid that told its
            // icons apart by that name would lose one.
            ObjectStorage* storage = manager->GetObjectStorage();
            for (const char* twin : {"Test/Twins.xml#1", "Test/Twins.xml#2"})
                storage->GetWithFlags(twin, true)->SetText("Name", u"Twin");
            auto* other = Model::Creature::CreateCreature(GC::New<StorageObject>(storage));
            (*manager)["Test Creature"] = other;
            // Neither the order of these calls nor the values give the expected order. By name
            // "Thaumaturgy" comes before "Twin", and the two twins, equal by name, stand in the
            // order of their paths.
            other->SetSkill("Test/Twins.xml#2", 1.0f);
            other->SetSkill(kThaumaturgy, 2.0f);
            other->SetSkill("Test/Twins.xml#1", 3.0f);
            skills->RefreshFor(other);
            EXPECT_EQ(Names(skills->GetGrid()),
                      (std::vector<std::string>{kThaumaturgy, "Test/Twins.xml#1", "Test/Twins.xml#2"}));
            QuickAccessItem* second = skills->GetGrid()->GetIconItem(2);
            // Removes the entry in the storage itself. The grid is checked after the SetSkill
            // below, which changes a different skill: by then the first twin must be gone, while
            // the second moves from index 2 to 1 and keeps its item.
            KeyPath(other->GetStorageObject(), other->GetStorageObject(), {"Skill"}).RemoveFloat("Test/Twins.xml#1");
            other->SetSkill(kThaumaturgy, 2.5f);
            EXPECT_EQ(Names(skills->GetGrid()), (std::vector<std::string>{kThaumaturgy, "Test/Twins.xml#2"}));
            EXPECT_EQ(skills->GetGrid()->GetIconItem(1), second);
        });
    harness.RunPasses(1);
    harness.Call(
        [](GuiManager* manager)
        {
            SkillsForm* skills = Skills(manager);
            EXPECT_EQ(skills->GetBinder()->GetCreature(), Player(manager));
            // The player has no skills left at this point.
            EXPECT_EQ(skills->GetGrid()->GetIconCount(), 0u);
        });

    // Closing unbinds and empties the grid; later changes leave it alone.
    harness.Call(
        [](GuiManager* manager)
        {
            // The grid was empty up to here. Gaining one icon proves that it is still bound,
            // without which the zeros after Close would prove nothing.
            Player(manager)->SetSkill(kThaumaturgy, 12.5f);
            SkillsForm* skills = Skills(manager);
            SkillCollectionBinder* binder = skills->GetBinder();
            QuickAccessCollection* grid = skills->GetGrid();
            EXPECT_EQ(grid->GetIconCount(), 1u);
            GetSkillsMonitor(manager)->Close();
            EXPECT_EQ(binder->GetCreature(), nullptr);
            EXPECT_EQ(grid->GetIconCount(), 0u);
            // A binder still listening would add an icon for this skill.
            Player(manager)->SetSkill(kNecromancy, 3.25f);
            EXPECT_EQ(grid->GetIconCount(), 0u);
        });
}

TEST_F(SpellsSkillsDisplayTest, WindowsWithoutAViewedCreatureStayEmpty)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith("Skills Button"));
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_THROW(GetSelectedCreature(nullptr), NullPointerException);
            // The Find variant answers null where the Get variant throws; the cast gives the null
            // argument its type.
            EXPECT_EQ(FindSelectedCreature(static_cast<GuiManager*>(nullptr)), nullptr);
            SkillsForm* skills = Skills(manager);
            const std::u16string caption = skills->GetForm()->GetText();
            // Without a creature the grid is emptied but the caption keeps its last text, which is
            // why it is read beforehand.
            skills->RefreshFor(nullptr);
            EXPECT_EQ(skills->GetGrid()->GetIconCount(), 0u);
            EXPECT_EQ(skills->GetForm()->GetText(), caption);
            SpellbookForm* book = Spellbook(manager);
            // As the next frame may bind a creature again, the tabs are checked in this same call.
            book->RefreshFor(nullptr);
            for (std::size_t tab = 0; tab < SpellbookForm::kTabCount; ++tab)
            {
                EXPECT_EQ(book->GetGrid(tab)->GetIconCount(), 0u);
                EXPECT_TRUE(Hidden(book->GetGoBack(tab)));
                EXPECT_TRUE(Hidden(book->GetGoForward(tab)));
            }
            // The grid passed here is a valid one, so the exception can only come from the null
            // first argument.
            EXPECT_THROW(GC::New<SkillCollectionBinder>(nullptr, skills->GetGrid()), NullPointerException);
        });
}

TEST_F(SpellsSkillsDisplayTest, ALayoutWithoutAControlFailsToBuild)
{
    harness.Call(
        [](GuiManager* manager)
        {
            // One case for each control taken away: the layout to load, the name to remove and the
            // exact message expected. The message names the layout, the type the form looks for
            // and the control.
            struct Case
            {
                const char* layout;
                const char* missing;
                const char* failure;
            };
            const Case cases[] = {
                {SpellbookForm::kLayoutPath, "Tabs - Nec - Spells",
                 "Layout 'Gui/Forms/Spellbook/Layout.xml' has no QuickAccessCollection named 'Tabs - Nec - Spells'."},
                {SpellbookForm::kLayoutPath, "Tabs - Wiz - Go Forward",
                 "Layout 'Gui/Forms/Spellbook/Layout.xml' has no Button named 'Tabs - Wiz - Go Forward'."},
                {SpellbookForm::kLayoutPath, "Spells - All",
                 "Layout 'Gui/Forms/Spellbook/Layout.xml' has no Element named 'Spells - All'."},
                {SkillsForm::kLayoutPath, "Skills",
                 "Layout 'Gui/Forms/Skills/Layout.xml' has no QuickAccessCollection named 'Skills'."},
                {SkillsForm::kLayoutPath, "Form", "Layout 'Gui/Forms/Skills/Layout.xml' has no SForm named 'Form'."},
            };
            for (const Case& entry : cases)
            {
                SCOPED_TRACE(entry.missing);
                // Loaded anew for each case, so a name removed in one case is present again in the
                // next.
                ElementKeyMap keys = Element::FromFile(entry.layout, manager->GetDesktop());
                // Fetched before the erase, because the last case removes "Form" itself and the
                // loaded form must still be closed at the end.
                auto* loaded = dynamic_cast<Form*>(keys.at("Form"));
                // Takes the name out of the map only; the element stays in the loaded form. The
                // lookup by name is thus the step that fails.
                keys.erase(entry.missing);
                Form* form = nullptr;
                try
                {
                    // Comparing through std::string compares the characters; two plain character
                    // pointers would be compared by address.
                    if (std::string(entry.layout) == SpellbookForm::kLayoutPath)
                        GC::New<SpellbookForm>(keys, form);
                    else
                        GC::New<SkillsForm>(keys, form);
                    // Reached only when the constructor did not throw. The failure is not fatal,
                    // so the form is still closed and the remaining cases run.
                    ADD_FAILURE() << "built";
                }
                catch (const std::exception& error)
                {
                    EXPECT_STREQ(error.what(), entry.failure);
                }
                // Runs whether the build threw or not, so no loaded form stays on the desktop for
                // the next case.
                loaded->Close();
            }
        });
}

TEST_F(SpellsSkillsDisplayTest, FrameOfTheSpellbookOnItsSecondPageBesideTheSkills)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith("Spells Button"));
    ASSERT_NO_FATAL_FAILURE(OpenWith("Skills Button"));
    harness.Click("Tabs - All - Go Forward");
    // The picture is taken only after many frames, so that the paging has come to rest: the
    // positions worked out below must be the ones in the picture.
    harness.RunPasses(40);
    const std::vector<std::uint32_t> frame = harness.SaveFrame("spells-skills");
    harness.Call(
        [&frame, this](GuiManager* manager)
        {
            SpellbookForm* book = Spellbook(manager);
            ASSERT_EQ(SpellbookForm::CurrentPage(*book->GetGrid(kAll)), 1);
            EXPECT_NE(ToUtf8(Skills(manager)->GetForm()->GetText()).find("15.75"), std::string::npos);
            // Turns screen units into frame pixels. If the frame were 1600 wide and the screen
            // 800, the scale would be 2 and x = 100 would fall on column 200. The same factor is
            // used for y, so both must have the same proportions.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            auto centreOf = [&](const Element* element)
            {
                const RectF client = element->GetClientRectangle();
                // The centre is half the client size, measured from the client area's own corner,
                // and is then moved to screen coordinates.
                const PointF point = element->ClientToScreen(
                    PointF{(client.right - client.left) / 2.0f, (client.bottom - client.top) / 2.0f});
                // The frame is stored row by row, so the index is row times width plus column. The
                // row is cut to a whole number before multiplying: with a width of 100, row 10.5
                // would otherwise give 1050 and land half a row to the side. An index outside the
                // frame throws instead of reading past its end.
                return frame.at(static_cast<std::size_t>(point.y * scale) * static_cast<std::size_t>(harness.GetFrameWidth()) +
                                static_cast<std::size_t>(point.x * scale));
            };
            // The second page shows Wither, a green disc.
            const std::uint32_t wither = centreOf(book->GetGrid(kAll)->GetIcons().at(7).source);
            // The second lowest byte is green and must exceed the lowest by more than 40. The sum
            // is made in 32 bits, so a lowest byte of 255 gives 295 and does not wrap.
            EXPECT_GT((wither >> 8) & 0xFF, (wither & 0xFF) + 40) << std::hex << wither;
            // The skills window's first icon is Necromancy's pale grey disc on dark stone.
            const std::uint32_t necromancy = centreOf(Skills(manager)->GetGrid()->GetIcons().at(0).source);
            // One channel is enough to tell a pale grey from dark stone; 100 is the dividing line.
            EXPECT_GT(necromancy & 0xFF, 100u) << std::hex << necromancy;
        });

    // With the map glass, which the toolbar opened large, made small beside them.
    harness.Click("Resize");
    // Being small is not enough: a closed glass would leave nothing to show beside the windows, so
    // it must be open as well.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            MapGlassHolder* glass = LowerGameToolbar::Find(manager)->GetMapGlass();
            return glass->IsOpen() && !glass->IsLarge();
        }));
    harness.RunPasses(10);
    // This picture is saved for looking at; no check reads it.
    harness.SaveFrame("spells-skills-map");
}

} // namespace
} // namespace Corvanth
