// The map editor inside the running client, outside the game: the window's controls and title,
// the drawing tools on the sample map driven by mouse events at tiles, the undo steps and sector
// stamps of the cell edits, and the view's scrolling, levels and coordinates.

#include "MapEditorDisplaySupport.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "support/TempDir.h"

#include <SDL.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Runs the editor inside the harness's client and checks it mostly through the controls a user
// would click. Each test first opens the editor with Open, on the blank map, or with OpenSample,
// on map 1. Clicks, keys and strokes go in through the harness, while state is read and editor
// methods are called inside m_harness.Call. ClickControl and ClickMenuItem run passes after the
// click, so the next read sees its result. Two tests also compare more than state: one compares
// saved frames pixel by pixel, the other builds the form from altered layouts.
TEST_F(MapEditorDisplayTest, OutsideTheGameABlankMapTitledMapEditorWithoutMessage)
{
    Open();
    m_harness.Call(
        [&](GuiManager* manager)
        {
            const MapGrid* grid = m_editor->GetGrid();
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetLeft(), 0);
            EXPECT_EQ(grid->GetTop(), 0);
            // The blank map covers tiles 0 to 511 in both directions, counted from its left and
            // top at 0.
            EXPECT_EQ(grid->GetWidth(), 512);
            EXPECT_EQ(grid->GetHeight(), 512);
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map Editor");
            EXPECT_TRUE(MessageBoxTexts(manager).empty());
            // The blank map the editor starts with is not an undo step, so there is nothing to go
            // back to.
            EXPECT_FALSE(m_editor->GetUndoHistory()->CanUndo());
        });
    m_harness.SaveFrame("gm-map-editor-blank");
}

TEST_F(MapEditorDisplayTest, TitleNamesTheMapAndMarksUnsavedEdits)
{
    Open();
    // The art is chosen before the map is opened and has to outlast it: the clicks further down
    // paint with it.
    SetGround(1005, 2);
    m_harness.Call(
        [&](GuiManager*)
        {
            ASSERT_TRUE(m_editor->OpenMapNumber(1));
            // Map 1 is loaded but described as "12", so the titles below show that the name comes
            // from the undo history's description and not from the number passed to OpenMapNumber.
            m_editor->GetUndoHistory()->SetDescription("12");
            m_editor->CentreOn(8, 8, 0);
        });
    // ClickTile finds its point from the overlay as last drawn, so the new centre has to be drawn
    // before the click.
    m_harness.RunPasses(2);
    EXPECT_EQ(Title(), u"Map 12 - Map Editor");
    ClickTile({8, 8, 0});
    EXPECT_EQ(Title(), u"*Map 12 - Map Editor");
    // Undoing the one edit takes the asterisk away again: the mark follows the position in the
    // history, not the fact that something was once painted.
    m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    EXPECT_EQ(Title(), u"Map 12 - Map Editor");

    // A map named by a path shows the path; the undo of the replacement goes back to the map
    // before it with its own name.
    m_harness.Call([&](GuiManager*) { ASSERT_TRUE(m_editor->OpenMapFile("Maps/nm3.map", -1)); });
    EXPECT_EQ(Title(), u"Maps/nm3.map - Map Editor");
    // Opening a file is itself an undo step, so one Undo brings back the earlier map with its
    // description. The view is centred again for the click at (8, 8) in viewer mode.
    m_harness.Call(
        [&](GuiManager*)
        {
            m_editor->GetUndoHistory()->Undo();
            m_editor->CentreOn(8, 8, 0);
        });
    EXPECT_EQ(Title(), u"Map 12 - Map Editor");

    // Viewer mode: its own title, the editing controls collapsed, no grid lines, painting works.
    ClickControl("Toolbar Viewer");
    m_harness.Call(
        [&](GuiManager*)
        {
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map 12 - Map Viewer");
            for (const char* name : {"Editing Mode", "Editing Pages", "Editing Pages 2", "Map MRU"})
                EXPECT_EQ(m_editor->FindControl(name)->GetVisibility(), Visibility::Collapsed) << name;
            // The grid line option stays on while the overlay stops drawing the outline. Viewer
            // mode leaves the option alone, which is how the lines can return when the mode ends.
            EXPECT_TRUE(m_editor->HasGridLines());
            EXPECT_FALSE(m_editor->GetOverlay()->GetShowLayerOutline());
            EXPECT_TRUE(dynamic_cast<SButton*>(m_editor->FindControl("Toolbar Viewer"))->IsSelected());
        });
    ClickTile({8, 8, 0});
    // The word that art 1005 with variant 2, chosen at the start of the test, leaves in the cell's
    // first ground layer.
    EXPECT_EQ(Cell({8, 8, 0}).ground[0], 0x4005);
    EXPECT_EQ(Title(), u"*Map 12 - Map Viewer");
    // The same button switches the mode off again.
    ClickControl("Toolbar Viewer");
    m_harness.Call(
        [&](GuiManager*)
        {
            EXPECT_EQ(m_editor->FindControl("Editing Pages")->GetVisibility(), Visibility::Visible);
            EXPECT_TRUE(m_editor->GetOverlay()->GetShowLayerOutline());
        });
    // The grid lines follow the option.
    ClickControl("Options Menu");
    // The item names what a click will do, so it reads Hide while the lines are shown and Show
    // once they are hidden.
    EXPECT_EQ(MenuTexts(), std::vector<std::u16string>{u"Hide Grid Lines"});
    ClickMenuItem(u"Hide Grid Lines");
    m_harness.Call([&](GuiManager*) { EXPECT_FALSE(m_editor->GetOverlay()->GetShowLayerOutline()); });
    ClickControl("Options Menu");
    EXPECT_EQ(MenuTexts(), std::vector<std::u16string>{u"Show Grid Lines"});
}

TEST_F(MapEditorDisplayTest, LevelButtonsStopAtTheTopAndBottomLevels)
{
    Open();
    // Reads the button inside Call, as the control belongs to the running client.
    auto dimmed = [&](const char* name)
    { return m_harness.Call([&](GuiManager*) { return dynamic_cast<SButton*>(m_editor->FindControl(name))->IsDimmed(); }); };
    EXPECT_TRUE(dimmed("Toolbar Z Down"));
    EXPECT_FALSE(dimmed("Toolbar Z Up"));
    // One click more than the levels need: from level 0 seven clicks reach level 7, and the eighth
    // must leave it there.
    for (int level = 1; level <= 8; ++level)
        ClickControl("Toolbar Z Up");
    EXPECT_EQ(m_harness.Call([&](GuiManager*) { return m_editor->GetLevel(); }), 7);
    EXPECT_TRUE(dimmed("Toolbar Z Up"));
    EXPECT_FALSE(dimmed("Toolbar Z Down"));
    ClickControl("Toolbar Z Down");
    // One step down from the top has to light the Up button again, so the dimming is worked out
    // anew at each change of level.
    EXPECT_EQ(m_harness.Call([&](GuiManager*) { return m_editor->GetLevel(); }), 6);
    EXPECT_FALSE(dimmed("Toolbar Z Up"));
}

TEST_F(MapEditorDisplayTest, ButtonAndBarMenusOfferTheirItems)
{
    struct Case
    {
        const char* control;
        std::vector<std::u16string> items;
    };
    // Whole lists are compared, so a missing, added or reordered item fails the row.
    const Case cases[] = {
        {"Editing Mode", {u"Ground 1", u"Ground 2", u"Ground 3", u"Wall 1", u"Wall 2", u"Properties"}},
        {"Tool Choice", {u"Pencil", u"Box \u25A1", u"Box \u25A0", u"Line", u"Fill"}},
        {"Tool: Pencil: Size", {u"1x1", u"3x3", u"5x5", u"7x7", u"9x9"}},
        {"File Menu", {u"New", u"Open...", u"Save As...", u"Exit"}},
        {"Map Menu", {u"Get Current", u"Upload..."}},
        {"Tools Menu", {u"No Tools"}},
        {"Help Menu", {u"About..."}},
    };
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.control);
        ClickControl(test.control);
        EXPECT_EQ(MenuTexts(), test.items);
        // MenuTexts reads the last Menu among the desktop's children, so each row closes its own
        // menu before the next one opens.
        m_harness.Press(SDLK_ESCAPE);
        m_harness.Call([&](GuiManager* manager) { Menu::CloseMenuOf(manager->GetDesktop()); });
    }
}

TEST_F(MapEditorDisplayTest, MenuChoicesSetTheLayerToolAndSize)
{
    // A row clicks the control, picks the item, then expects the text on the shown control and the
    // page in front of its siblings.
    struct Case
    {
        const char* control;
        std::u16string item;
        const char* shown;
        std::u16string text;
        const char* page;
    };
    // The rows build on each other. The pencil size comes first, while the pencil's page is still
    // the one shown, and the checks after the loop see what all five rows left behind.
    const Case cases[] = {
        {"Tool: Pencil: Size", u"5x5", "Tool: Pencil: Size", u"Size: 5x5", "Tool: Pencil"},
        {"Tool Choice", u"Box \u25A0", "Tool Choice", u"Box \u25A0", "Tool: Box"},
        {"Tool Choice", u"Line", "Tool Choice", u"Line", "Tool: Line"},
        {"Editing Mode", u"Wall 2", "Editing Mode", u"Wall 2", "Wall"},
        {"Editing Mode", u"Properties", "Editing Mode", u"Properties", "Properties"},
    };
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.shown);
        ClickControl(test.control);
        ClickMenuItem(test.item);
        m_harness.Call(
            [&](GuiManager*)
            {
                EXPECT_EQ(dynamic_cast<SButton*>(m_editor->FindControl(test.shown))->GetText(), test.text);
                Element* page = m_editor->FindControl(test.page);
                // The page's parent holds the alternatives, so being its active child means that
                // this page is the one on view.
                EXPECT_EQ(page->GetParent()->GetActiveChild(), page);
            });
    }
    m_harness.Call(
        [&](GuiManager*)
        {
            // A radius counts the tiles on each side of the middle one: 5x5 gives 2, as 2 + 1 + 2
            // = 5.
            EXPECT_EQ(m_editor->GetBrushRadius(), 2);
            // Line was the last tool chosen, and the two layer changes after it must not reset it.
            EXPECT_EQ(m_editor->GetTool(), MapEditorForm::kLine);
            EXPECT_EQ(m_editor->GetLayer(), MapEditorForm::kProperties);
            EXPECT_TRUE(m_editor->GetOverlay()->GetShowTileCodes());
            EXPECT_FALSE(m_editor->GetOverlay()->GetBoxMarkers());
            // Tile codes are shown on the Properties layer and box markers on a wall layer, so
            // this switch has to turn one off and the other on.
            m_editor->SetLayer(MapEditorForm::kWall1);
            EXPECT_TRUE(m_editor->GetOverlay()->GetBoxMarkers());
            EXPECT_FALSE(m_editor->GetOverlay()->GetShowTileCodes());
        });
}

TEST_F(MapEditorDisplayTest, SaveAsAndAboutOnlyShowAMessage)
{
    struct Case
    {
        const char* menu;
        std::u16string item;
        std::u16string message;
    };
    const Case cases[] = {
        {"File Menu", u"Save As...", u"not finished"},
        {"Help Menu", u"About...", u"Velmor map editor"},
    };
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.menu);
        // Taken before the menu opens and compared after the message shows, so choosing either
        // item may not add an undo step.
        const std::size_t position = UndoPosition();
        ClickControl(test.menu);
        ClickMenuItem(test.item);
        EXPECT_TRUE(m_harness.Call([&](GuiManager* manager) { return MessageBoxShows(manager, test.message); }));
        EXPECT_EQ(UndoPosition(), position);
    }
}

// New is an undo step like an edit. The cell at (8, 8) is checked along with the title, because
// its ground word is 0 on the blank map and not 0 on the sample, which proves that the tiles come
// back too.
TEST_F(MapEditorDisplayTest, NewReplacesTheMapUndoablyAndExitCloses)
{
    OpenSample();
    ClickControl("File Menu");
    ClickMenuItem(u"New");
    m_harness.Call(
        [&](GuiManager*)
        {
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map Editor");
            EXPECT_EQ(m_editor->ReadCell(8, 8, 0).ground[0], 0);
            m_editor->GetUndoHistory()->Undo();
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map 1 - Map Editor");
            EXPECT_NE(m_editor->ReadCell(8, 8, 0).ground[0], 0);
            // A file that can't be opened makes the call return false, shows the message and
            // leaves the current map and its title in place.
            EXPECT_FALSE(m_editor->OpenMapFile("Maps/nm404.map", -1));
        });
    EXPECT_TRUE(m_harness.Call([&](GuiManager* manager) { return MessageBoxShows(manager, u"Open failed!"); }));
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
    ClickControl("File Menu");
    ClickMenuItem(u"Exit");
    // The window's state is asked of its monitor, found by name, and not of the form that Exit has
    // just closed.
    EXPECT_FALSE(m_harness.Call(
        [&](GuiManager* manager) { return WindowMonitor::Find(manager, MapEditorMonitor::kWindowName)->IsOpen(); }));
}

TEST_F(MapEditorDisplayTest, OpenChoosesAMapFileInTheMapsFolder)
{
    Open();
    ClickControl("File Menu");
    ClickMenuItem(u"Open...");
    // Only the bare name is typed. The title expected below has the folder and the extension, so
    // the dialog supplies both.
    m_harness.Type("nm3");
    m_harness.Press(SDLK_RETURN);
    m_harness.RunPasses(2);
    EXPECT_EQ(Title(), u"Maps/nm3.map - Map Editor");
    m_harness.Call(
        [&](GuiManager*)
        {
            // A ground word other than 0 shows that the file's tiles were loaded and not just its
            // name.
            EXPECT_NE(m_editor->ReadCell(8, 8, 0).ground[0], 0);
            m_editor->GetUndoHistory()->Undo();
            EXPECT_EQ(m_editor->GetForm()->GetText(), u"Map Editor");
            EXPECT_EQ(m_editor->ReadCell(8, 8, 0).ground[0], 0);
        });
}

// The label showing the text under the element, depth first, or null.
Label* LabelWith(Element* element, const std::u16string& text)
{
    // A label with another text is not the end of the search: its children are still looked
    // through.
    if (auto* label = dynamic_cast<Label*>(element); label != nullptr && label->GetText() == text)
        return label;
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        if (Label* found = LabelWith(element->GetChild(i), text))
            return found;
    return nullptr;
}

// A rectangle in whole frame pixels. Right and bottom lie just outside it, as ChangedPixels stops
// before them, and the defaults make it empty.
struct FrameRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The element's client area in frame pixels.
FrameRect FrameRectOf(ClientHarness& harness, GuiManager* manager, const Element* element)
{
    // Frame pixels for one GUI unit, taken from the widths and used for heights too. A frame 1600
    // pixels wide over a screen of 800 units gives 2, so unit 10 falls on pixel 20.
    const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
    const PointF origin = element->ClientToScreen(PointF{0.0f, 0.0f});
    return FrameRect{static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
                     static_cast<int>((origin.x + element->GetClientWidth()) * scale),
                     static_cast<int>((origin.y + element->GetClientHeight()) * scale)};
}

// Counts the pixels in the rectangle that differ between two frames of the same width. The frames
// are stored row by row: with a width of 800, the pixel at x 5, y 2 has index 2 * 800 + 5 = 1605.
// The rectangle must lie inside both frames, since it is not clipped, and an empty one gives 0.
int ChangedPixels(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width,
                  const FrameRect& rect)
{
    int changed = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            changed += before[static_cast<std::size_t>(y * width + x)] != after[static_cast<std::size_t>(y * width + x)];
    return changed;
}

// An absolute path makes the file system refuse the file: the editor says so, the selector
// closes, and the map drawn before stays.
TEST_F(MapEditorDisplayTest, AMapOutsideTheDataFolderFailsToOpenAndTheSelectorCloses)
{
    // Lives until the test ends, so the file does exist while the editor tries it: the open fails
    // because of where the file is, not because it is missing.
    TempDir outside;
    outside.WriteFile("far.map", "not in the data folder");
    OpenSample();
    const std::vector<std::uint32_t> before = m_harness.SaveFrame("gm-map-editor-before-open");
    ClickControl("File Menu");
    ClickMenuItem(u"Open...");
    // Measured while the selector is open, because its list can't be found any more once it has
    // closed.
    const FrameRect files = m_harness.Call([&](GuiManager* manager)
                                           { return FrameRectOf(m_harness, manager, ClientHarness::FindControl(manager, "Files")); });
    m_harness.Type((outside.Path() / "far.map").string());
    m_harness.Press(SDLK_RETURN);
    m_harness.RunPasses(2);
    EXPECT_TRUE(m_harness.Call([&](GuiManager* manager) { return MessageBoxShows(manager, u"Open failed!"); }));
    EXPECT_EQ(m_harness.Call([](GuiManager* manager) { return ClientHarness::FindControl(manager, "Files"); }), nullptr);
    EXPECT_EQ(Title(), u"Map 1 - Map Editor");
    EXPECT_NE(Cell({8, 8, 0}).ground[0], 0);
    // The failed open has to be handled within the client and must not end it.
    EXPECT_EQ(m_harness.GetStandardError().find("The client stopped"), std::string::npos);

    FrameRect text;
    FrameRect box;
    // The rectangles are filled through references because ASSERT_NE needs a function that returns
    // nothing.
    m_harness.Call(
        [&](GuiManager* manager)
        {
            Element* label = LabelWith(manager->GetDesktop(), u"Open failed!");
            ASSERT_NE(label, nullptr);
            text = FrameRectOf(m_harness, manager, label);
            Element* form = label;
            // Climbs from the label to the nearest Form around it, which is the message box
            // itself.
            while (form != nullptr && dynamic_cast<Form*>(form) == nullptr)
                form = form->GetParent();
            ASSERT_NE(form, nullptr);
            box = FrameRectOf(m_harness, manager, form);
        });
    const std::vector<std::uint32_t> after = m_harness.SaveFrame("gm-map-editor-open-failed");
    const int width = m_harness.GetFrameWidth();
    EXPECT_GT(ChangedPixels(before, after, width, text), 20) << "the box's text is drawn";
    // Where the file list was, below the box, the map shows as before the dialog.
    const FrameRect below{files.left, box.bottom + 2, files.right, files.bottom};
    // An empty strip would count 0 changed pixels and pass without testing anything, so it must be
    // more than 10 rows high.
    ASSERT_GT(below.bottom - below.top, 10);
    EXPECT_EQ(ChangedPixels(before, after, width, below), 0);
}

TEST_F(MapEditorDisplayTest, ALayoutWithoutAControlOrWithAnotherTypeFailsAtConstruction)
{
    struct Case
    {
        const char* name;
        // Null: the control is left out.
        const char* standIn;
        std::string message;
    };
    const std::string layout = std::string("Layout '") + MapEditorForm::kLayoutPath + "' has no ";
    const Case cases[] = {
        {"Map Coords", nullptr, layout + "Label named 'Map Coords'."},
        {"Toolbar Undo", "Map Coords", layout + "SButton named 'Toolbar Undo'."},
        {"Editing Pages", "Ground", layout + "Switcher named 'Editing Pages'."},
        {"Properties: Warp: Z", nullptr, layout + "TextBox named 'Properties: Warp: Z'."},
        {"Ground MRU List", "Ground List", layout + "Grid named 'Ground MRU List'."},
    };
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string message = m_harness.Call(
            [&](GuiManager* manager)
            {
                Element* desktop = manager->GetDesktop();
                // Each row loads a layout of its own, so changing its key map touches neither the
                // open editor nor the next row.
                ElementKeyMap keys = Element::FromFile(MapEditorForm::kLayoutPath, desktop);
                // Kept before the keys are changed, as it is needed to take the loaded layout off
                // the desktop again.
                Element* loaded = keys.at("Form");
                if (test.standIn != nullptr)
                    keys[test.name] = keys.at(test.standIn);
                else
                    keys.erase(test.name);
                // Stays empty if the constructor does not throw, and the comparison with the row's
                // message then fails.
                std::string what;
                try
                {
                    Form* form = nullptr;
                    GC::New<MapEditorForm>(keys, form);
                }
                catch (const std::exception& error)
                {
                    what = error.what();
                }
                // Runs after a caught exception too, so the layouts of the rows don't pile up on
                // the desktop.
                Element::RemoveChild(desktop, loaded);
                return what;
            });
        EXPECT_EQ(message, test.message);
    }
}

} // namespace
} // namespace Corvanth
