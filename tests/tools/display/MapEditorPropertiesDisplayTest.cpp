// The map editor's property editors on the Properties layer: the kind list, the page and boxes
// that follow the current code, the field rules, and what the code then paints.

#include "MapEditorDisplaySupport.h"
#include "core/Text.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TextBox.h"
#include "world/map/TileCodeList.h"

namespace Corvanth
{
namespace
{

using namespace Testing;

// Checks the editor's current property code against the list, page and boxes that show it. The
// fixture opens the sample map on the Properties layer. A test then puts a code in with SetCode or
// picks a kind from the list, edits boxes with Enter or TypeInto, and compares Code with a code
// built separately. The two directions differ: an accepted edit changes the code at once, while
// the box keeps the typed text until UpdatePropertyEditor shows the code again. Strokes show what
// the code paints or, in pick mode, what it takes from a tile.
TileCode Warp(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t z)
{
    return TileCode::FromWarp(TileWarp{map, x, y, z});
}

// Box and Kinds hand out controls of the running client, so they are used inside m_harness.Call.
// What Page returns is only compared by address with the page that Shown reports.
class MapEditorPropertiesDisplayTest : public MapEditorDisplayTest
{
protected:
    void SetUp() override
    {
        // Comes first because it sets m_editor, which the next call uses.
        OpenSample();
        m_harness.Call([&](GuiManager*) { m_editor->SetLayer(MapEditorForm::kProperties); });
        m_harness.RunPasses(2);
    }

    TextBox* Box(const std::string& name) const { return dynamic_cast<TextBox*>(m_editor->FindControl(name)); }
    ListBox* Kinds() const { return dynamic_cast<ListBox*>(m_editor->FindControl("Properties Types")); }
    void SetCode(const TileCode& code)
    {
        m_harness.Call(
            [&](GuiManager*)
            {
                m_editor->SetPropertyCode(code);
                // Brings the list, the page and the boxes in line with the code just set.
                m_editor->UpdatePropertyEditor();
            });
    }
    TileCode Code()
    {
        return m_harness.Call([&](GuiManager*) { return m_editor->GetPropertyCode(); });
    }
    // The box's whole text replaced in one edit, as a paste does.
    void Enter(const std::string& name, const std::u16string& text)
    {
        m_harness.Call(
            [&](GuiManager*)
            {
                TextBox* box = Box(name);
                // The field's rule sees the finished text once. Typed key by key, 600 would pass
                // through 6 and 60, which are valid and would change the code before 600 is
                // refused.
                box->SetText(text);
                EventArgs args;
                box->OnChanged(args);
            });
    }
    // The box focused, its text selected and replaced by keys.
    void TypeInto(const std::string& name, const std::string& text)
    {
        m_harness.ClickElement([&](GuiManager*) { return m_editor->FindControl(name); });
        // With everything selected, the first key replaces the old text instead of adding to it.
        m_harness.Call([&](GuiManager*) { Box(name)->SelectAll(); });
        if (text.empty())
            m_harness.Press(SDLK_DELETE);
        else
            m_harness.Type(text);
    }
    std::vector<std::u16string> Texts(const std::vector<std::string>& names)
    {
        return m_harness.Call(
            [&](GuiManager*)
            {
                std::vector<std::u16string> texts;
                for (const std::string& name : names)
                    texts.push_back(Box(name)->GetText());
                return texts;
            });
    }
    // The list's selection and the page shown.
    std::pair<std::int32_t, Element*> Shown()
    {
        // The index is -1 when the code belongs to no kind in the list.
        return m_harness.Call(
            [&](GuiManager*)
            {
                auto* pages = dynamic_cast<Switcher*>(m_editor->FindControl("Properties Options"));
                return std::pair<std::int32_t, Element*>(Kinds()->GetSelectedIndex(), pages->GetActiveChild());
            });
    }
    Element* Page(const std::string& name) const { return m_editor->FindControl(name); }

    // In the order of Warp's parameters, so a list of texts reads like the call: 3, 10, 20, 1.
    const std::vector<std::string> m_warpBoxes = {"Properties: Warp: Map", "Properties: Warp: X",
                                                  "Properties: Warp: Y", "Properties: Warp: Z"};
};

TEST_F(MapEditorPropertiesDisplayTest, WarpChosenOnAGuildHallIsAZeroWarpThatPaintsOnlyOnceAFieldIsSet)
{
    TileCode hall;
    hall.SetGuildHall(4);
    SetCode(hall);
    EXPECT_EQ(Shown(), std::make_pair(3, Page("Properties: Guild Hall")));
    EXPECT_EQ(Texts({"Properties: Guild Hall: ID"}), std::vector<std::u16string>{u"4"});

    m_harness.ClickListItem("Properties Types", 1);
    // A guild hall holds nothing of a warp, so the new code starts with zeros and the 4 is not
    // carried over.
    EXPECT_EQ(Code(), Warp(0, 0, 0, 0));
    EXPECT_EQ(Shown(), std::make_pair(1, Page("Properties: Warp")));
    // Four empty strings: a warp of zeros shows blank boxes.
    EXPECT_EQ(Texts(m_warpBoxes), std::vector<std::u16string>(4));

    const TilePosition tile{9, 9, 0};
    const std::size_t before = UndoPosition();
    Stroke({tile});
    EXPECT_EQ(UndoPosition(), before) << "a zero warp paints nothing";
    EXPECT_EQ(TileCodeList::GetCount(Cell(tile).codes), 0u);

    // One field other than 0 is enough to make the warp paint, even with map, x and y still 0.
    TypeInto("Properties: Warp: Z", "7");
    EXPECT_EQ(Code(), Warp(0, 0, 0, 7));
    m_harness.SaveFrame("gm-map-editor-warp");
    Stroke({tile});
    EXPECT_EQ(UndoPosition(), before + 1);
    // Stops the test before index 0 of an empty list would be read.
    ASSERT_EQ(TileCodeList::GetCount(Cell(tile).codes), 1u);
    EXPECT_EQ(TileCodeList::GetCode(Cell(tile).codes, 0), Warp(0, 0, 0, 7));
}

// Map takes up to 255, x and y up to 511, and z up to 7. Refused text leaves the code as it was:
// 600 in X keeps 10, and 4x keeps 45. Blanks around a number are ignored. An empty box means 0 for
// Z, but in X and Map it keeps the old number.
TEST_F(MapEditorPropertiesDisplayTest, WarpFieldsTakeOnlyNumbersInTheirRanges)
{
    SetCode(Warp(3, 10, 20, 1));
    EXPECT_EQ(Texts(m_warpBoxes), (std::vector<std::u16string>{u"3", u"10", u"20", u"1"}));
    struct Case
    {
        const char* box;
        const char16_t* text;
        TileCode code;
    };
    // Applied in order, each on the code the rows before left.
    const Case cases[] = {
        {"Properties: Warp: X", u"600", Warp(3, 10, 20, 1)},   {"Properties: Warp: X", u" 45 ", Warp(3, 45, 20, 1)},
        {"Properties: Warp: X", u"", Warp(3, 45, 20, 1)},      {"Properties: Warp: X", u"4x", Warp(3, 45, 20, 1)},
        {"Properties: Warp: Z", u"7", Warp(3, 45, 20, 7)},     {"Properties: Warp: Z", u"8", Warp(3, 45, 20, 7)},
        {"Properties: Warp: Z", u"", Warp(3, 45, 20, 0)},      {"Properties: Warp: Map", u"256", Warp(3, 45, 20, 0)},
        {"Properties: Warp: Map", u"", Warp(3, 45, 20, 0)},    {"Properties: Warp: Map", u"255", Warp(255, 45, 20, 0)},
        {"Properties: Warp: Y", u"-1", Warp(255, 45, 20, 0)},  {"Properties: Warp: Y", u"511", Warp(255, 45, 511, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.box) + " " + ToUtf8(c.text));
        Enter(c.box, c.text);
        EXPECT_EQ(Code(), c.code);
    }
    // The boxes keep what was typed until the editor shows the code again.
    EXPECT_EQ(Texts(m_warpBoxes), (std::vector<std::u16string>{u"255", u"4x", u"511", u""}));
    m_harness.Call([&](GuiManager*) { m_editor->UpdatePropertyEditor(); });
    // Z now shows 0 and not a blank, since the warp as a whole is no longer zero.
    EXPECT_EQ(Texts(m_warpBoxes), (std::vector<std::u16string>{u"255", u"45", u"511", u"0"}));
}

// Guild hall numbers end at 255 and particle numbers at 999. Text that is refused leaves the start
// code, so those rows expect it unchanged. An empty box is accepted and means 0 for a guild hall
// but -1 for particles.
TEST_F(MapEditorPropertiesDisplayTest, NumberFieldsOfTheOtherKinds)
{
    TileCode hall;
    hall.SetGuildHall(9);
    TileCode house;
    house.SetHouse(2);
    TileCode particles;
    particles.SetParticles(5);
    struct Case
    {
        TileCode start;
        const char* box;
        const char16_t* text;
        TileCode code;
    };
    auto guildHall = [](std::uint8_t n) { TileCode code; code.SetGuildHall(n); return code; };
    auto houseOf = [](std::uint8_t n) { TileCode code; code.SetHouse(n); return code; };
    auto particlesOf = [](std::int32_t n) { TileCode code; code.SetParticles(n); return code; };
    const Case cases[] = {
        {hall, "Properties: Guild Hall: ID", u"255", guildHall(255)},
        {hall, "Properties: Guild Hall: ID", u"256", hall},
        {hall, "Properties: Guild Hall: ID", u"", guildHall(0)},
        {house, "Properties: House: ID", u"17", houseOf(17)},
        {house, "Properties: House: ID", u"x", house},
        {particles, "Properties: Particles: ID", u"999", particlesOf(999)},
        {particles, "Properties: Particles: ID", u"1000", particles},
        {particles, "Properties: Particles: ID", u"", particlesOf(-1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.box) + " " + ToUtf8(c.text));
        // Every row starts from its own code, so here the order of the rows does not matter.
        SetCode(c.start);
        Enter(c.box, c.text);
        EXPECT_EQ(Code(), c.code);
    }
}

TEST_F(MapEditorPropertiesDisplayTest, LightFieldsKeepTheTypedTextUntilTheCodeIsShownAgain)
{
    m_harness.ClickListItem("Properties Types", 5);
    EXPECT_EQ(Shown(), std::make_pair(5, Page("Properties: Lighting")));
    const std::vector<std::string> boxes = {"Properties: Lighting: Color: R", "Properties: Lighting: Color: G",
                                            "Properties: Lighting: Color: B", "Properties: Lighting: Radius"};
    EXPECT_EQ(Texts(boxes), std::vector<std::u16string>(4)) << "no light yet";
    Enter(boxes[0], u"100");
    Enter(boxes[1], u"300");
    Enter(boxes[3], u"4");
    TileLight light = TileLight::FromCode(Code());
    // The code keeps colours more coarsely than they are typed: 100 comes back as 102.
    EXPECT_EQ(light.r, 102);
    // 300 is not taken, so green stays at 0 although its box still shows the text.
    EXPECT_EQ(light.g, 0);
    EXPECT_FLOAT_EQ(light.range, 4.0f);
    EXPECT_EQ(Texts(boxes), (std::vector<std::u16string>{u"100", u"300", u"", u"4"}));
    m_harness.Call([&](GuiManager*) { m_editor->UpdatePropertyEditor(); });
    // Blue was never typed, and its box changes from blank to 0 because there is now a light to
    // show.
    EXPECT_EQ(Texts(boxes), (std::vector<std::u16string>{u"102", u"0", u"0", u"4"}));

    // A range that is no number reads as 0, a negative one is refused.
    Enter(boxes[3], u"-2");
    // Still the 4 entered earlier. The refusal is tested before the text "far" sets the range to
    // 0, as only a range other than 0 can show that it was kept.
    EXPECT_FLOAT_EQ(TileLight::FromCode(Code()).range, 4.0f);
    Enter(boxes[3], u"far");
    EXPECT_FLOAT_EQ(TileLight::FromCode(Code()).range, 0.0f);
}

// Choosing the kind the code already has leaves it whole, so the script keeps "guard" and the hall
// its 4. Choosing another kind starts a fresh code: the hall turned into a script has no name.
TEST_F(MapEditorPropertiesDisplayTest, ChoosingAKindKeepsWhatTheCodeHoldsOfThatKind)
{
    TileCode named;
    named.SetScript(u"guard");
    TileCode hall;
    hall.SetGuildHall(4);
    TileCode emptyScript;
    emptyScript.SetScript(u"");
    struct Case
    {
        TileCode start;
        std::int32_t kind;
        TileCode code;
        // False for the script without a name, which is inert until a name is given.
        bool paints;
    };
    TileCode bank;
    bank.SetBank();
    TileCode wallPlus;
    // The list has the modifier 1 as kind 7 and the modifier 0 as kind 8, so the index does not
    // follow the value.
    wallPlus.SetWallModifier(1);
    TileCode wallMinus;
    wallMinus.SetWallModifier(0);
    const Case cases[] = {
        {named, 0, named, true},      {hall, 0, emptyScript, false}, {hall, 3, hall, true},
        {named, 2, bank, true},       {hall, 7, wallPlus, true},     {hall, 8, wallMinus, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.start.GetView()) + " as kind " + std::to_string(c.kind));
        // Sets the row's start code again, because the click in the row before has replaced it.
        SetCode(c.start);
        m_harness.ClickListItem("Properties Types", static_cast<std::size_t>(c.kind));
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Code().IsInert(), !c.paints);
        EXPECT_EQ(Shown().first, c.kind);
    }
}

TEST_F(MapEditorPropertiesDisplayTest, ShowingTheCodeNeverRewritesIt)
{
    // Codes that choosing their kind would change: particles beyond 999, a script with blanks
    // around its name, a light range with more digits than a new code keeps.
    struct Case
    {
        const char* code;
        std::int32_t kind;
        const char* page;
    };
    // The last row is a code that fits no kind: nothing is selected in the list, and the page
    // without options is shown.
    const Case cases[] = {
        {"sPS1500", 6, "Properties: Particles"},
        {"s guard ", 0, "Properties: Script"},
        {"sXPZZZAA3.14159", 5, "Properties: Lighting"},
        {"x\x05", -1, "Properties: No Options"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        SetCode(TileCode(c.code));
        // SetCode has already refreshed the editor here, so filling the boxes must not have set
        // off an edit that writes the code back in a changed form.
        EXPECT_EQ(Code(), TileCode(c.code));
        EXPECT_EQ(Shown(), std::make_pair(c.kind, Page(c.page)));
    }
}

TEST_F(MapEditorPropertiesDisplayTest, PickingAWallModifierSelectsItsKind)
{
    const TilePosition tile{12, 12, 0};
    m_harness.Call(
        [&](GuiManager*)
        {
            // The cell is a local value, so the new code reaches the map only through
            // SetCellUndoable below.
            MapCellLevel cell = m_editor->ReadCell(tile.x, tile.y, tile.z);
            TileCodeArray codes;
            // The code is two bytes long: the letter x and a byte of value 1.
            codes.Insert(TileCode(std::string_view("x\x01", 2)));
            TileCodeTable::Store(cell.codes, codes);
            m_editor->SetCellUndoable(cell, tile.x, tile.y, tile.z);
            // Makes the next stroke take the tile's code as the current one instead of painting.
            m_editor->SetPickMode(true);
        });
    Stroke({tile});
    TileCode wallPlus;
    wallPlus.SetWallModifier(1);
    // The bytes put in the cell equal the code that SetWallModifier(1) builds, so the pick has
    // carried them over unchanged.
    EXPECT_EQ(Code(), wallPlus);
    // A wall modifier has no fields to edit, so its page is the one without options although a
    // kind is selected.
    EXPECT_EQ(Shown(), std::make_pair(7, Page("Properties: No Options")));
    EXPECT_EQ(m_harness.Call([&](GuiManager*) { return Kinds()->GetSelectedText(); }), u"Wall +");
}

} // namespace
} // namespace Corvanth
