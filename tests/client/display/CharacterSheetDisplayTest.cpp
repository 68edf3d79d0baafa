// The stats and religion windows in the whole client, through the harness against the test game
// server's sample world: the toolbar's "Stats" and "Religion" buttons toggle them, the sheet
// follows the player's character, and the add-stat, bless, smite and donate clicks reach the
// server.

#include "LoginTestSupport.h"
#include "client/forms/SelectedCreature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "client/forms/character/CharacterWindowSlots.h"
#include "client/forms/character/ReligionForm.h"
#include "client/forms/character/StatsForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "gameserver/CharacterSheet.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SExpBar.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "gui/controls/ToolTip.h"
#include "net/session/GameSession.h"
#include "net/wire/GameChannels.h"
#include "support/client/KeptWindowSlots.h"
#include "world/sprites/ObservableList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

using Bytes = std::vector<std::uint8_t>;

// Digit grouping as in en_US, whatever locales the machine has.
struct UsGrouping final : std::numpunct<wchar_t>
{
    // A comma between digit groups, so 12345 is written as 12,345 once this facet is in the user
    // locale.
    wchar_t do_thousands_sep() const override { return L','; }
    // The string holds one char of value 3, not the digit '3'. The last size given repeats, so
    // groups of three run on to the left for numbers of any length.
    std::string do_grouping() const override { return "\3"; }
};

// The callback fills a local by reference, so CallServer has to have finished the callback by the
// time it returns. The caller gets a copy of its own and can compare it without going back to the
// server.
std::vector<Bytes> ReceivedOn(ClientHarness& harness, int channel)
{
    std::vector<Bytes> packets;
    harness.CallServer([&](TestGameServer& server) { packets = server.GetReceivedOn(channel); });
    return packets;
}

// Polls the server's list on the channel until one packet equals the payload byte for byte.
// Position does not matter, and a matching packet that came before the call satisfies it at once,
// so tests that care about extra packets also check the count. False means the harness stopped
// waiting.
bool WaitForPacket(ClientHarness& harness, int channel, const Bytes& payload)
{
    return harness.RunUntil(
        [&](GuiManager*)
        {
            const std::vector<Bytes> packets = ReceivedOn(harness, channel);
            return std::find(packets.begin(), packets.end(), payload) != packets.end();
        });
}

// What the label's tool tip says; empty without one.
std::u16string ToolTipText(Label* label)
{
    // A label without a tool tip and a tool tip without text both give an empty string, which lets
    // the case table below use an empty text for "no tool tip".
    ToolTipPopup* toolTip = label->GetToolTip();
    if (toolTip == nullptr)
        return {};
    std::vector<std::u16string> texts;
    CollectTexts(toolTip->GetPopupElement(), texts);
    // The texts are already copied, so the popup can be closed here. Left open, it could lie over
    // the window or be found by a later text search.
    toolTip->Close();
    std::u16string text;
    for (const std::u16string& part : texts)
        text += part;
    return text;
}

// The toolbar's button with the caption (its layout names are not kept by the toolbar).
Element* ToolbarButton(Element* element, const std::u16string& caption)
{
    // Depth first: the element itself is tried before its children, and the first match in child
    // order wins. The element must not be null, since its children are counted when the cast
    // fails.
    if (auto* button = dynamic_cast<SButton*>(element); button != nullptr && button->GetText() == caption)
        return button;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (Element* found = ToolbarButton(element->GetChild(index), caption))
            return found;
    // Null tells the caller one level up to go on with the next sibling; at the top it means that
    // no button has the caption.
    return nullptr;
}

// The search runs inside the callback, against the toolbar as it is when the harness asks for the
// element. Only the pointer to the caption is captured, so the text must outlive the click, as
// string literals do.
void ClickToolbar(ClientHarness& harness, const char16_t* caption)
{
    harness.ClickElement([caption](GuiManager* manager)
                         { return ToolbarButton(LowerGameToolbar::Find(manager)->GetForm(), caption); });
}

// Null while the window is closed. OpenBoth waits for this and Religion to become non-null, and
// the tests dereference both without a check after that.
StatsForm* Stats(GuiManager* manager)
{
    return GetStatsMonitor(manager)->GetController();
}

ReligionForm* Religion(GuiManager* manager)
{
    return GetReligionMonitor(manager)->GetController();
}

// Needs the toolbar to exist, so it is of use only once the world is entered. The result can still
// be null then, which is why SetUp tests it before reading properties.
Model::Creature* Player(GuiManager* manager)
{
    return LowerGameToolbar::Find(manager)->GetPlayerCreature();
}

Label* LabelOf(GuiManager* manager, const std::string& name)
{
    return Find<Label>(manager, name);
}

// A game view that steers nothing: while it is the current one, no creature is followed.
class EmptyView final : public GameViewController
{
public:
    // This null is what leaves the game session without a selected creature while the view is the
    // active controller.
    GCObject* GetControlled() override { return nullptr; }
    std::vector<Sprite*> GetControlledSprites() override { return {}; }
    GCObject* Query() override { return nullptr; }
    std::size_t GetSize() const override { return sizeof(EmptyView); }

protected:
    // Not public, so test code can neither put a view on the stack nor delete one; the tests
    // create it with GC::New and drop it by erasing its name.
    ~EmptyView() override = default;
};

// Every test gets a fresh client in the sample world with both windows closed. The tests then
// either open the windows through OpenBoth or click the toolbar themselves, and feed the sheet
// from the player's creature, from one made by MakeCreature, or from none by activating an
// EmptyView.
class CharacterSheetDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots are shared by the whole process, so whatever an earlier test put there is
        // replaced by an empty set before the character windows are filled in. This comes before
        // EnterWorld, so the client starts with these slots.
        GameWindowSlots::Process() = GameWindowSlots();
        FillCharacterWindowSlots(GameWindowSlots::Process());
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // The sheet the sample world sends comes with the world.
        ASSERT_TRUE(harness.RunUntil(
            [](GuiManager* manager)
            {
                // The player can be missing in the first passes. Waiting for a religion value as
                // well as a stat value keeps a test from starting on a sheet of which just one
                // half has arrived.
                Model::Creature* player = Player(manager);
                return player != nullptr && player->GetIntProperty("Religious Points") != 0 &&
                       player->GetIntProperty("Stat Points Left") == CharacterSheet::kStatPoints;
            }));
    }
    // Runs after a failed assertion too, so the names do not outlast the test that set them.
    // Erasing a name that a test never set does nothing.
    void TearDown() override
    {
        harness.Call(
            [](GuiManager* manager)
            {
                manager->GetNamedObjects().erase("Test View");
                manager->GetNamedObjects().erase("Test Creature");
            });
    }

    // A creature of its own for the sheet, outside the world.
    static Model::Creature* MakeCreature(GuiManager* manager)
    {
        // The creature gets a new storage object, so it starts without the properties of any
        // creature made before. It is stored under one fixed name: a test that makes several
        // replaces the entry each time and leaves a single one for TearDown.
        auto* creature = Model::Creature::CreateCreature(GC::New<StorageObject>(manager->GetObjectStorage()));
        (*manager)["Test Creature"] = creature;
        return creature;
    }

    // The buttons toggle, so both windows must be closed when this is called. A fatal assertion
    // leaves only this method, not the test, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. The wait must come before the placing, which dereferences both
    // windows.
    void OpenBoth()
    {
        ClickToolbar(harness, u"Stats");
        ClickToolbar(harness, u"Religion");
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                     { return Stats(manager) != nullptr && Religion(manager) != nullptr; }));
        PlaceSideBySide();
    }

    // Both open at the centre; the player moves them apart.
    void PlaceSideBySide()
    {
        harness.Call(
            [](GuiManager* manager)
            {
                Stats(manager)->GetForm()->SetLocation(PointI{60, 40});
                Religion(manager)->GetForm()->SetLocation(PointI{720, 60});
            });
        // The new positions have to go through layout and drawing before a test clicks a control
        // or saves a frame.
        harness.RunPasses(2);
    }

    // Declared before the harness on purpose: members are built in this order and destroyed in
    // reverse, so the slots are kept before SetUp overwrites them and the client is gone before
    // this object is destroyed.
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

// Opens the windows one after the other to show that each button acts on its own window, compares
// the texts with the sample world's values, then checks in a saved frame that the tints really
// reach the pixels, and closes both again.
TEST_F(CharacterSheetDisplayTest, ToolbarButtonsToggleTheSheetOfTheFollowedCharacter)
{
    ClickToolbar(harness, u"Stats");
    harness.Call(
        [](GuiManager* manager)
        {
            StatsMonitor* monitor = GetStatsMonitor(manager);
            ASSERT_TRUE(monitor->IsOpen());
            EXPECT_EQ(WindowMonitor::Find(manager, "Stats"), monitor);
            EXPECT_EQ(GetSelectedCreature(GetCurrentGameSession(manager)), Player(manager));
            EXPECT_FALSE(GetReligionMonitor(manager)->IsOpen());
        });
    ClickToolbar(harness, u"Religion");
    harness.RunPasses(2);
    harness.Call(
        [](GuiManager* manager)
        {
            ASSERT_TRUE(GetReligionMonitor(manager)->IsOpen());
            // The expected caption is built from the same localized template the window uses, so
            // the check follows the wording and pins down only the name and the level put into it.
            std::u16string caption = manager->Localize("@lang:Stat.WindowCaption");
            ReplacePlaceholder(caption, u"Name", Player(manager)->GetDisplayName());
            ReplacePlaceholder(caption, u"Level", u"1");
            EXPECT_EQ(Stats(manager)->GetForm()->GetCaptionLabel()->GetText(), caption);
            Label* fire = LabelOf(manager, "Property: Resist Fire");
            EXPECT_EQ(fire->GetText(), u"30%");
            // Compares pointers, so it relies on GetTintBlitter handing out the same object each
            // time it is asked for the same colour.
            EXPECT_EQ(fire->GetBlitter(), manager->GetTintBlitter(manager->GetColor("PaleBlue")));
            EXPECT_EQ(LabelOf(manager, "Property: Strength")->GetText(), u"12");
            EXPECT_EQ(LabelOf(manager, "Property: Stat Points Left")->GetText(), u"2");
            EXPECT_TRUE(Find<Button>(manager, "Add Stat: Strength")->IsShown());
            EXPECT_EQ(LabelOf(manager, "Attack Damage")->GetText(), u"3-7");
            EXPECT_EQ(LabelOf(manager, "Health Points")->GetText(), u"100 / 100");

            EXPECT_EQ(LabelOf(manager, "Points")->GetText(), u"40");
            EXPECT_EQ(LabelOf(manager, "Rank")->GetText(),
                      manager->Localize("@lang:Titles/Alignment/Religion/Believer"));
            // The literal backs up the lookup above: if the key were missing from the language
            // data, both sides there could agree on the same wrong text.
            EXPECT_EQ(LabelOf(manager, "Rank")->GetText(), u"Believer");
            EXPECT_EQ(LabelOf(manager, "Next Rank")->GetText(), u"Priest");
            EXPECT_EQ(LabelOf(manager, "Faith Left")->GetText(), u"15");
        });
    // Must come before the frame is saved. With one window over the other, the pixel counts below
    // would read the wrong window.
    PlaceSideBySide();
    const std::vector<std::uint32_t> frame = harness.SaveFrame("stats-religion");
    harness.Call(
        [&](GuiManager* manager)
        {
            // Frame pixels per screen unit, taken from the width and used for the height as well.
            // With a frame of 2560 pixels over a screen 1280 units wide it is 2, and a label at x
            // = 100 starts at pixel 200.
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            // The pixels of the element's client area that pass the test.
            auto count = [&](Element* element, auto&& test)
            {
                // Lambda to follow: the client rectangle is turned into screen units and then,
                // through the scale, into pixels, with the right and bottom edges left out.
                const RectF screen = element->ClientRectToScreen(element->GetClientRectangle());
                int found = 0;
                // Pixels outside the frame are skipped before the access, because at() would throw
                // for an index past the end, and an x past the right edge would land in the next
                // row.
                for (int y = static_cast<int>(screen.top * scale); y < static_cast<int>(screen.bottom * scale); ++y)
                    for (int x = static_cast<int>(screen.left * scale); x < static_cast<int>(screen.right * scale); ++x)
                        if (x >= 0 && y >= 0 && x < harness.GetFrameWidth() && y < harness.GetFrameHeight())
                            found += test(frame.at(static_cast<std::size_t>(y) * harness.GetFrameWidth() + x)) ? 1 : 0;
                return found;
            };
            auto paleBlue = [](std::uint32_t pixel)
            {
                // Red is the lowest byte and blue the third. The difference matters as much as the
                // brightness: red 150 with blue 255 passes, 255 - 150 being 105, while white has a
                // difference of 0 and fails.
                const int red = static_cast<int>(pixel & 0xFF);
                const int blue = static_cast<int>((pixel >> 16) & 0xFF);
                return blue > 180 && blue - red > 40;
            };
            // Looks at red and green only, so white text counts whatever its blue is, and a strong
            // blue with little red does not.
            auto bright = [](std::uint32_t pixel) { return (pixel & 0xFF) > 180 && ((pixel >> 8) & 0xFF) > 180; };
            EXPECT_GT(count(LabelOf(manager, "Property: Resist Fire"), paleBlue), 5);
            // The line for comparison: no pale blue at all here, yet bright pixels in the next
            // check, so the label is drawn and merely not tinted.
            EXPECT_EQ(count(LabelOf(manager, "Property: Resist Lightning"), paleBlue), 0);
            EXPECT_GT(count(LabelOf(manager, "Property: Resist Lightning"), bright), 5);
            EXPECT_GT(count(LabelOf(manager, "Points"), bright), 5);
            EXPECT_GT(count(LabelOf(manager, "Rank"), bright), 5);
        });

    // The same buttons now close the windows. The controls go with them, so looking one up by name
    // finds nothing.
    ClickToolbar(harness, u"Stats");
    ClickToolbar(harness, u"Religion");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(GetStatsMonitor(manager)->IsOpen());
            EXPECT_FALSE(GetReligionMonitor(manager)->IsOpen());
            EXPECT_EQ(ClientHarness::FindControl(manager, "Property: Resist Fire"), nullptr);
        });
}

TEST_F(CharacterSheetDisplayTest, PropertyLinesShowValueTintAndToolTip)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    // One property line: what the creature holds and what the line should show for it. hasBase
    // keeps a base of 0 apart from no base property at all, and base is ignored when it is false.
    struct Case
    {
        const char* property;
        std::int32_t value;
        bool hasBase;
        std::int32_t base;
        const char16_t* text;
        const char* tint; // null: the default tint
        const char16_t* toolTip;
    };
    // The tint follows the value against the base and the tool tip gives base and difference: 30
    // over 25 is pale blue with +5%, 30 under 35 is red with -5%, and equal values give neither. A
    // base of 0 still tints the line but gives no tool tip; without a base there is no tint
    // either.
    const Case cases[] = {
        {"Resist Fire", 30, true, 25, u"30%", "PaleBlue", u"25% +5%"},
        {"Resist Fire", 30, true, 35, u"30%", "Red", u"35% -5%"},
        {"Resist Fire", 30, true, 30, u"30%", nullptr, u""},
        {"Strength", 12, true, 0, u"12", "PaleBlue", u""},
        {"Strength", 12, false, 0, u"12", nullptr, u""},
        {"Strength", 37, true, 40, u"37", "Red", u"40 -3"},
    };
    for (const Case& c : cases)
        harness.Call(
            [&c](GuiManager* manager)
            {
                // A new creature for each case. With a shared one, the base of 0 set by the fourth
                // case would still be there in the fifth, which is about having none.
                Model::Creature* creature = MakeCreature(manager);
                creature->SetIntProperty(c.property, c.value);
                if (c.hasBase)
                    creature->SetIntProperty(std::string(c.property) + " (Base)", c.base);
                // Shows the creature directly instead of the followed one. The second argument is
                // the current day, which only the age in the biography needs, so 0 will do here.
                Stats(manager)->Show(creature, 0);
                Label* line = Stats(manager)->GetPropertyLine(c.property);
                ASSERT_NE(line, nullptr) << c.property;
                EXPECT_EQ(line->GetText(), c.text) << c.property << " " << c.base;
                RenderOperation* tint = c.tint != nullptr ? manager->GetTintBlitter(manager->GetColor(c.tint))
                                                          : manager->GetStandardOperation();
                EXPECT_EQ(line->GetBlitter(), tint) << c.property << " " << c.base;
                EXPECT_EQ(ToolTipText(line), c.toolTip) << c.property << " " << c.base;
            });
}

TEST_F(CharacterSheetDisplayTest, ExperienceAgeAttackRateAndDamageLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    // The user locale outlives the test, so the old one is kept to be put back at the end.
    const std::locale previous = GetUserLocale();
    // The locale takes over the facet and deletes it with its last copy, so the bare new needs no
    // delete. It must be set before Show, which formats the numbers.
    SetUserLocale(std::locale(std::locale::classic(), new UsGrouping));
    harness.Call(
        [](GuiManager* manager)
        {
            Model::Creature* creature = MakeCreature(manager);
            creature->GetStorageObject()->SetString("Sex", "Female");
            creature->SetIntProperty("Experience", 12345);
            // Nothing needed for the next level is the edge case: the text shows 1 instead of 0,
            // and the bar stops at 1.0 although 12345 is far more than 1.
            creature->SetIntProperty("Experience to Next Level", 0);
            creature->SetIntProperty("Minimum Damage", 3);
            creature->SetIntProperty("Maximum Damage", 7);
            StatsForm* stats = Stats(manager);
            stats->Show(creature, 0);
            std::u16string experience = manager->Localize("@lang:Stat.ExpBar");
            ReplacePlaceholder(experience, u"Current", u"12,345");
            ReplacePlaceholder(experience, u"Needed", u"1");
            EXPECT_EQ(LabelOf(manager, "ExpBar Text")->GetText(), experience);
            EXPECT_FLOAT_EQ(Find<SExpBar>(manager, "ExpBar")->GetProgress(), 1.0f);
            EXPECT_EQ(LabelOf(manager, "Attack Damage")->GetText(), u"3-7");

            // Day numbers in, whole years out.
            struct Age
            {
                std::int32_t birth;
                std::int32_t today;
                const char16_t* years;
            };
            // Not simply days divided by 365: from day 0, 364 days give 0 and 365 give 1, but 1860
            // - 400 = 1460 days, four times 365, give 3. A change to the age calculation has to
            // keep all three.
            for (const Age& age : {Age{400, 1860, u"3"}, Age{0, 364, u"0"}, Age{0, 365, u"1"}})
            {
                creature->SetIntProperty("Birth Day", age.birth);
                stats->Show(creature, age.today);
                std::u16string sentence = manager->Localize("@lang:Bio.Age.Female");
                ReplacePlaceholder(sentence, u"Name", creature->GetDisplayName());
                ReplacePlaceholder(sentence, u"Age", age.years);
                const std::u16string bio = LabelOf(manager, "Bio")->GetText();
                // Only the end is compared, since the age sentence comes last in the biography,
                // after other text and a space.
                EXPECT_TRUE(bio.ends_with(u" " + sentence)) << ToUtf8(bio);
            }

            // Attacks per second on the creature, per minute on the sheet, rounded to the nearest
            // whole number: 0.0083 * 60 = 0.498 shows 0, 0.0084 * 60 = 0.504 shows 1.
            struct Rate
            {
                float perSecond;
                const char16_t* perMinute;
            };
            for (const Rate& rate : {Rate{0.0083f, u"0"}, Rate{0.0084f, u"1"}, Rate{0.5f, u"30"}})
            {
                creature->SetAttackRate(rate.perSecond);
                stats->Show(creature, 0);
                EXPECT_EQ(LabelOf(manager, "Attack Speed")->GetText(), rate.perMinute) << rate.perSecond;
            }
        });
    // The checks above are all EXPECTs, which do not leave the function, so the locale is restored
    // after a failed check too.
    SetUserLocale(previous);
}

TEST_F(CharacterSheetDisplayTest, WithoutACreatureTheSheetIsEmpty)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    harness.Call(
        [](GuiManager* manager)
        {
            // The rows the sample world filled, then nobody followed.
            auto* view = GC::New<EmptyView>();
            (*manager)["Test View"] = view;
            // Putting the empty view on top takes the player out of control without removing the
            // creature from the world.
            auto* game = LowerGameToolbar::Find(manager)->GetGameControl();
            game->GetList()->ActivateController(view);
            EXPECT_EQ(FindSelectedCreature(GetCurrentGameSession(manager)), nullptr);
            Stats(manager)->Refresh();
            Religion(manager)->Refresh();
            // Taken off again before the checks, which read what the two Refresh calls left in the
            // controls. It also leaves no active view behind when TearDown erases the name.
            game->GetList()->DeactivateController(view);

            std::u16string caption = manager->Localize("@lang:Stat.WindowCaption");
            ReplacePlaceholder(caption, u"Name", u"(nobody)");
            ReplacePlaceholder(caption, u"Level", u"1");
            EXPECT_EQ(Stats(manager)->GetForm()->GetCaptionLabel()->GetText(), caption);
            for (const char* name : {"Property: Resist Fire", "Property: Strength", "Health Points", "Attack Damage",
                                     "Attack Speed", "Armor Rating", "Points", "Rank", "Next Rank", "Faith Left"})
                EXPECT_EQ(LabelOf(manager, name)->GetText(), u"") << name;
            EXPECT_FALSE(Find<Button>(manager, "Add Stat: Strength")->IsShown());
            EXPECT_FALSE(LabelOf(manager, "Points Left Label")->IsShown());
            EXPECT_FLOAT_EQ(Find<SExpBar>(manager, "ExpBar")->GetProgress(), 0.0f);
            // The biography keeps its last text.
            EXPECT_NE(LabelOf(manager, "Bio")->GetText(), u"");
        });
}

// First the click and its packet, then the layout: the points are set by hand on the player's
// creature, so the rows can be checked at one point and at none without depending on the server.
TEST_F(CharacterSheetDisplayTest, AddStatRaisesTheStatAndTheButtonsGoWithTheLastPoint)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    harness.Click("Add Stat: Strength");
    ASSERT_TRUE(WaitForPacket(harness, kChannelRaiseStat, {65, 65}));

    struct Row
    {
        const char* stat;
        const char* button;
    };
    const Row rows[] = {{"Property: Strength", "Add Stat: Strength"}, {"Property: Stamina", "Add Stat: Stamina"}};
    harness.Call(
        [&rows](GuiManager* manager)
        {
            Player(manager)->SetIntProperty("Stat Points Left", 1);
            Stats(manager)->Refresh();
            for (const Row& row : rows)
            {
                Label* label = LabelOf(manager, row.stat);
                auto* button = Find<Button>(manager, row.button);
                EXPECT_TRUE(button->IsShown());
                // While the button shows, the label ends 3 units before it: with the label at 100
                // and the button at 200 it is 97 wide. Positions are cut to whole numbers before
                // subtracting, as the expected value must match exactly.
                EXPECT_EQ(static_cast<std::int32_t>(label->GetClientWidth()),
                          static_cast<std::int32_t>(button->GetX()) - static_cast<std::int32_t>(label->GetX()) - 3);
            }
            Player(manager)->SetIntProperty("Stat Points Left", 0);
            Stats(manager)->Refresh();
            EXPECT_FALSE(LabelOf(manager, "Points Left Label")->IsShown());
            EXPECT_FALSE(LabelOf(manager, "Property: Stat Points Left")->IsShown());
            for (const Row& row : rows)
            {
                Label* label = LabelOf(manager, row.stat);
                auto* button = Find<Button>(manager, row.button);
                EXPECT_FALSE(button->IsShown());
                // With the button hidden the label takes over its room, up to 3 units before the
                // button's right edge: a button at 200 that is 20 wide gives 200 + 20 - 3 - 100 =
                // 117.
                EXPECT_EQ(static_cast<std::int32_t>(label->GetClientWidth()),
                          static_cast<std::int32_t>(button->GetX() + button->GetClientWidth()) - 3 -
                              static_cast<std::int32_t>(label->GetX()));
            }
        });
    // The widths hold through the frames that follow.
    harness.RunPasses(3);
    harness.Call(
        [](GuiManager* manager)
        {
            Label* label = LabelOf(manager, "Property: Strength");
            auto* button = Find<Button>(manager, "Add Stat: Strength");
            EXPECT_EQ(static_cast<std::int32_t>(label->GetClientWidth()),
                      static_cast<std::int32_t>(button->GetX() + button->GetClientWidth()) - 3 -
                          static_cast<std::int32_t>(label->GetX()));
        });
}

// The first payload byte tells the requests apart: 0 for bless, 1 for smite, 2 for a donation.
TEST_F(CharacterSheetDisplayTest, BlessSmiteAndDonateReachTheServer)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    harness.Click("Bless Me");
    ASSERT_TRUE(WaitForPacket(harness, kChannelReligionRequest, {0}));

    // The spaces and odd capitals are deliberate: the name is still matched to the other player,
    // whose id is the second byte of the packet.
    Fill(harness, "Smite Target", " bOb ");
    harness.Click("Smite");
    ASSERT_TRUE(WaitForPacket(harness, kChannelReligionRequest, {1, CharacterSheet::kOtherPlayerId}));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Religion(manager)->GetSmiteTarget()->GetText(), u"");
            EXPECT_TRUE(Focused(manager, Religion(manager)->GetSmiteTarget()));
        });

    Fill(harness, "Monies for thy Treasury Value", "8000000");
    harness.Click("Monies for thy Treasury");
    // 8,000,000 is 0x7A1200. The last two bytes are its lower 16 bits, low byte first, and 244 is
    // the upper part, 0x7A or 122, doubled.
    ASSERT_TRUE(WaitForPacket(harness, kChannelReligionRequest, {2, 244, 0x00, 0x12}));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Religion(manager)->GetDonation()->GetText(), u"");
            EXPECT_TRUE(Focused(manager, Religion(manager)->GetDonation()));
        });
    // The waits above only prove that each packet came; the count shows that no click sent a
    // second one.
    EXPECT_EQ(ReceivedOn(harness, kChannelReligionRequest).size(), 3u);
}

TEST_F(CharacterSheetDisplayTest, RefusedDonationsAndAbsentTargetsSendNothingAndSaySo)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    // Too much, a digit separator, a sign, letters and zero: each is refused as a whole, and no
    // leading number is taken from "12,000".
    for (const char* amount : {"12000000", "12,000", "-5", "abc", "0"})
    {
        Fill(harness, "Monies for thy Treasury Value", amount);
        harness.Click("Monies for thy Treasury");
        harness.Call(
            [amount](GuiManager* manager)
            {
                EXPECT_TRUE(ShowsText(manager->GetDesktop(), manager->Localize("@lang:Religion.InvalidAmount")))
                    << amount;
                // Unlike after an accepted donation, the text stays so that the player can correct
                // it.
                EXPECT_EQ(Religion(manager)->GetDonation()->GetText(), FromUtf8(amount));
                // Closed in every round: a message left open would satisfy the next amount's check
                // even if that amount showed none.
                CloseMessageBoxes(manager);
            });
    }
    Fill(harness, "Smite Target", "Zed");
    harness.Click("Smite");
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(ShowsText(manager->GetDesktop(), manager->Localize("@lang:Religion.NotOnline")));
            EXPECT_EQ(Religion(manager)->GetSmiteTarget()->GetText(), u"Zed");
            CloseMessageBoxes(manager);
        });
    // Gives a packet sent by mistake time to arrive before the list is checked to be empty.
    harness.RunPasses(5);
    EXPECT_TRUE(ReceivedOn(harness, kChannelReligionRequest).empty());
    // The accepted side of the loop above: 1 and 8,000,000 pass, with spaces around the number
    // ignored, while 0 and 12,000,000 do not. Empty text yields no value rather than 0.
    EXPECT_EQ(ReligionForm::ParseDonation(u" 8000000 "), 8'000'000);
    EXPECT_EQ(ReligionForm::ParseDonation(u"1"), 1);
    EXPECT_EQ(ReligionForm::ParseDonation(u""), std::nullopt);
}

TEST_F(CharacterSheetDisplayTest, ReligionClicksWithoutACreatureOnlyFocus)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    harness.Call(
        [](GuiManager* manager)
        {
            // Stays active over several harness calls, because the clicks need client passes in
            // between. That is why it is stored by name and fetched again at the end.
            auto* view = GC::New<EmptyView>();
            (*manager)["Test View"] = view;
            LowerGameToolbar::Find(manager)->GetGameControl()->GetList()->ActivateController(view);
        });
    harness.RunPasses(2);
    // Makes sure the window has noticed that nobody is followed before anything is clicked. No
    // Refresh is called here; the passes alone have to bring it about.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(LabelOf(manager, "Points")->GetText(), u""); });
    harness.Click("Bless Me");
    Fill(harness, "Smite Target", "Bob");
    harness.Click("Smite");
    harness.Call(
        [](GuiManager* manager)
        {
            // Smite does not get as far as clearing the box: the name stays and the box only takes
            // the focus.
            EXPECT_EQ(Religion(manager)->GetSmiteTarget()->GetText(), u"Bob");
            EXPECT_TRUE(Focused(manager, Religion(manager)->GetSmiteTarget()));
            // The table holds a more general type, hence the cast. The view has to be deactivated
            // before TearDown erases its name.
            auto* view = dynamic_cast<GameViewController*>(manager->GetNamedObjects().at("Test View"));
            LowerGameToolbar::Find(manager)->GetGameControl()->GetList()->DeactivateController(view);
        });
    harness.RunPasses(5);
    EXPECT_TRUE(ReceivedOn(harness, kChannelReligionRequest).empty());
}

} // namespace
} // namespace Corvanth
