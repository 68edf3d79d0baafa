// The map editor's drawing tools on the sample map, driven by mouse events at tiles: the cells of
// each tool, what each layer writes, the flood fill, the picker, and the undo steps and sector
// stamps of the cell edits.

#include "MapEditorDisplaySupport.h"
#include "support/map/SampleArt.h"
#include "tools/art/ArtFilter.h"

#include <chrono>
#include <set>

namespace Corvanth
{
namespace
{

using namespace Testing;
using Cells = std::vector<TilePosition>;

// Side of the square of tiles that the snapshots cover, from (0, 0) to (15, 15). Changed cannot
// see a write outside it, so the cases compared through it keep to these tiles; the widest, the
// Pencil of radius 2 at (10, 10), reaches 12.
constexpr std::int32_t kSide = 16;

// The tiles of the square whose word differs between two snapshots, column by column.
std::set<TilePosition> Changed(const std::vector<std::uint16_t>& before, const std::vector<std::uint16_t>& after)
{
    // The index runs down each column in turn, so x is i / 16 and y is i % 16: word 85 is tile (5,
    // 5). Both snapshots must have the same length, because the loop is bounded by the first
    // alone.
    std::set<TilePosition> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.insert(TilePosition{static_cast<std::int32_t>(i) / kSide, static_cast<std::int32_t>(i) % kSide, 0});
    return changed;
}

// Both corners are inclusive and must be given in ascending order; a reversed pair yields an empty
// list. The order, column by column, matters because the result is compared with the editor's own
// list as a vector. With border set, Square(5, 5, 7, 8, true) keeps 10 of the 12 cells and leaves
// out (6, 6) and (6, 7).
Cells Square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool border)
{
    Cells cells;
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t y = y0; y <= y1; ++y)
            if (!border || x == x0 || x == x1 || y == y0 || y == y1)
                cells.push_back(TilePosition{x, y, 0});
    return cells;
}

// Whole seconds, rounded down, in the 32-bit form of the sector stamps, so that the two compare
// directly.
std::int32_t Now()
{
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST_F(MapEditorDisplayTest, EachToolPaintsItsCellsInOrderAsOneUndoStep)
{
    // The path holds the tiles the mouse visits with the button down; cells holds the expected
    // list in the editor's order, not just as a set.
    struct Case
    {
        const char* name;
        std::int32_t tool;
        std::int32_t radius;
        Cells path;
        Cells cells;
    };
    // A box lists its cells in ascending order whichever corner the drag began at, but a line
    // starts at its first tile. The lines step along the longer axis and drop the fraction of the
    // other offset: towards (4, 3), y is 0, 0.75, 1.5, 2.25, 3, cut to 0, 0, 1, 2, 3. Backwards,
    // the cut offset is taken from the start, y = 3 - 0, 3 - 1, 3 - 2, so the line passes through
    // (3, 3) and not (3, 2).
    const Case cases[] = {
        {"Pencil r=2", MapEditorForm::kPencil, 2, {{10, 10, 0}}, Square(8, 8, 12, 12, false)},
        {"outline box", MapEditorForm::kBoxOutline, 0, {{5, 5, 0}, {7, 8, 0}}, Square(5, 5, 7, 8, true)},
        {"outline box backwards", MapEditorForm::kBoxOutline, 0, {{7, 8, 0}, {5, 5, 0}}, Square(5, 5, 7, 8, true)},
        {"filled box", MapEditorForm::kBoxFilled, 0, {{5, 5, 0}, {7, 8, 0}}, Square(5, 5, 7, 8, false)},
        {"filled box backwards", MapEditorForm::kBoxFilled, 0, {{7, 8, 0}, {5, 5, 0}}, Square(5, 5, 7, 8, false)},
        {"filled box on one cell", MapEditorForm::kBoxFilled, 0, {{6, 6, 0}}, {{6, 6, 0}}},
        {"shallow line", MapEditorForm::kLine, 0, {{0, 0, 0}, {4, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}}},
        {"steeper line", MapEditorForm::kLine, 0, {{0, 0, 0}, {4, 3, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}}},
        {"mainly vertical line", MapEditorForm::kLine, 0, {{0, 0, 0}, {1, 4, 0}},
         {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 4, 0}}},
        {"line backwards", MapEditorForm::kLine, 0, {{4, 3, 0}, {0, 0, 0}},
         {{4, 3, 0}, {3, 3, 0}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}}},
        {"line on one cell", MapEditorForm::kLine, 0, {{6, 6, 0}}, {{6, 6, 0}}},
    };
    OpenSample();
    // The word for this brush is the variant in the top three bits and the art's offset from 1000
    // below them: 7 << 13 is 0xE000, 999 is 0x3E7, together 0xE3E7. Changed counts a cell only if
    // its old word was a different one.
    SetGround(1999, 7);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_harness.Call(
            [&](GuiManager*)
            {
                m_editor->SetTool(test.tool);
                m_editor->SetBrushRadius(test.radius);
            });
        const std::vector<std::uint16_t> before = GroundWords(kSide);
        const std::size_t position = UndoPosition();
        Cells listed;
        // The list comes from the editor while the stroke runs, and the comparison below checks
        // its order. The snapshots then check separately that the same cells, and no others in the
        // square, were written.
        Stroke(test.path, SDL_BUTTON_LEFT, [&] { listed = m_editor->CollectToolCells(); });
        EXPECT_EQ(listed, test.cells);
        const std::set<TilePosition> changed = Changed(before, GroundWords(kSide));
        EXPECT_EQ(changed, std::set<TilePosition>(test.cells.begin(), test.cells.end()));
        for (const TilePosition& tile : changed)
            EXPECT_EQ(Cell(tile).ground[0], 0xE3E7);
        // A stroke is one step however many cells it covers, so the single undo below has to bring
        // back all 25 cells of the Pencil case.
        EXPECT_EQ(UndoPosition(), position + 1);
        // Undone, the cells are as before for the next case.
        m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
        EXPECT_EQ(GroundWords(kSide), before);
    }
}

// A box or line waits for the release and writes nothing when the mouse leaves first, while the
// pencil writes during the drag. What it has painted by then stays, as a finished undo step.
TEST_F(MapEditorDisplayTest, LeavingTheMapDropsAPendingShapeButKeepsAPencilStroke)
{
    struct Case
    {
        const char* name;
        std::int32_t tool;
        // Two for the pencil: the tiles the mouse events hit, (5, 5) and (7, 8). The cells between
        // them are not filled in.
        std::size_t painted;
        std::size_t undoSteps;
    };
    const Case cases[] = {
        {"outline box", MapEditorForm::kBoxOutline, 0, 0},
        {"filled box", MapEditorForm::kBoxFilled, 0, 0},
        {"line", MapEditorForm::kLine, 0, 0},
        {"pencil", MapEditorForm::kPencil, 2, 1},
    };
    OpenSample();
    SetGround(1999, 7);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_harness.Call([&](GuiManager*) { m_editor->SetTool(test.tool); });
        const std::vector<std::uint16_t> before = GroundWords(kSide);
        const std::size_t position = UndoPosition();
        MoveTo({5, 5, 0});
        const PointF start = TilePoint({5, 5, 0});
        m_harness.PushMouseButton(start.x, start.y, SDL_BUTTON_LEFT, true);
        MoveTo({7, 8, 0});
        LeaveMap();
        // The button goes up outside the map, over the toolbar's Undo. The position check below
        // therefore also shows that the release did not count as a click there, which would have
        // taken the pencil's step back.
        const PointF away = m_harness.Call([&](GuiManager*) { return ClientHarness::CentreOf(m_editor->FindControl("Toolbar Undo")); });
        m_harness.PushMouseButton(away.x, away.y, SDL_BUTTON_LEFT, false);
        EXPECT_EQ(Changed(before, GroundWords(kSide)).size(), test.painted);
        EXPECT_EQ(UndoPosition(), position + test.undoSteps);
        EXPECT_EQ(m_harness.Call([&](GuiManager*) { return m_editor->GetStroke(); }), MapEditorForm::kNoStroke);
        // The shapes left no step, so an undo after them would take back something older than this
        // case.
        if (test.undoSteps > 0)
            m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    }
}

// A layer's word is the variant shifted left by 13 bits plus the art's offset from the start of
// its range, 1000 for ground and 3000 for walls. Art 1500 with variant 1 gives 0x2000 + 0x1F4 =
// 0x21F4. Offsets 1 to 999 paint; 1000 and 3000 are refused because offset 0 with variant 0 would
// be the word of an empty cell.
TEST_F(MapEditorDisplayTest, EachLayerWritesItsWordOnlyForArtOfItsRange)
{
    struct Case
    {
        std::int32_t layer;
        std::int32_t artId;
        std::int32_t variant;
        bool paints;
        std::uint16_t word;
    };
    const Case cases[] = {
        {MapEditorForm::kGround1, 1005, 2, true, 0x4005},
        {MapEditorForm::kGround1, 1000, 0, false, 0},
        {MapEditorForm::kGround1, 2000, 0, false, 0},
        {MapEditorForm::kGround1, 1999, 7, true, 0xE3E7},
        {1, 1001, 0, true, 0x0001},
        {MapEditorForm::kGround3, 1500, 1, true, 0x21F4},
        {MapEditorForm::kWall1, 3001, 0, true, 0x0001},
        {MapEditorForm::kWall2, 3999, 1, true, 0x23E7},
        {MapEditorForm::kWall1, 3000, 0, false, 0},
        {MapEditorForm::kWall1, 4000, 0, false, 0},
        {MapEditorForm::kWall1, 1005, 0, false, 0},
    };
    OpenSample();
    std::int32_t y = 2;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer " << test.layer << " art " << test.artId);
        // Each case gets a fresh cell, from (6, 2) down to (6, 12), so none of them meets a word
        // that an earlier one wrote.
        const TilePosition tile{6, y++, 0};
        m_harness.Call([&](GuiManager*) { m_editor->SetLayer(test.layer); });
        if (test.layer >= MapEditorForm::kWall1)
            SetWall(test.artId, test.variant);
        else
            SetGround(test.artId, test.variant);
        const MapCellLevel before = Cell(tile);
        const std::size_t position = UndoPosition();
        ClickTile(tile);
        const MapCellLevel after = Cell(tile);
        // Layers are numbered through, the three ground words first and then the walls, hence the
        // 3 taken off for the wall index.
        const std::uint16_t word =
            test.layer >= MapEditorForm::kWall1 ? after.wall[test.layer - 3] : after.ground[test.layer];
        if (test.paints)
        {
            EXPECT_EQ(word, test.word);
            EXPECT_EQ(UndoPosition(), position + 1);
            ArtPalette* palette = m_harness.Call(
                [&](GuiManager*)
                { return test.layer >= MapEditorForm::kWall1 ? m_editor->GetWallPalette() : m_editor->GetGroundPalette(); });
            // Painting also moves the art to the front of its palette's recent list, so the first
            // entry of the recency order must be the brush just used.
            const auto newest = m_harness.Call(
                [&](GuiManager*) { return palette->GetRecentArt(palette->GetRecencyOrder()[0])->GetArt(); });
            EXPECT_EQ(newest, std::make_pair(test.artId, test.variant));
        }
        else
        {
            // The whole cell is compared, not just the chosen layer's word, so that refused art
            // landing in another layer would show too.
            EXPECT_TRUE(MapCellLevel::Equals(before, after));
            EXPECT_EQ(UndoPosition(), position);
        }
    }
}

TEST_F(MapEditorDisplayTest, FillSpreadsOverTheSameWordFourWaysAsOneStep)
{
    OpenSample();
    m_harness.Call([&](GuiManager*) { m_editor->SetTool(MapEditorForm::kBoxFilled); });
    SetGround(1010, 0);
    Stroke({{2, 2, 0}, {7, 7, 0}});
    // The same art with another variant gives a different word, 0x400A instead of 0x000A. That
    // makes a patch of nine cells inside the box which the fill has to tell apart by the full
    // word.
    SetGround(1010, 2);
    Stroke({{3, 3, 0}, {5, 5, 0}});
    // Only diagonally next to the patch.
    Stroke({{6, 6, 0}});
    // Taken after the three set-up strokes, so that the difference later shows the fill alone.
    const std::vector<std::uint16_t> before = GroundWords(kSide);

    m_harness.Call([&](GuiManager*) { m_editor->SetTool(MapEditorForm::kFill); });
    SetGround(1020, 0);
    const std::size_t position = UndoPosition();
    ClickTile({4, 4, 0});
    const std::set<TilePosition> changed = Changed(before, GroundWords(kSide));
    const Cells patch = Square(3, 3, 5, 5, false);
    EXPECT_EQ(changed, std::set<TilePosition>(patch.begin(), patch.end()));
    for (const TilePosition& tile : patch)
        EXPECT_EQ(Cell(tile).ground[0], 0x0014);
    // Cell (6, 6) holds the patch's word but touches it only at the corner of (5, 5), so a fill
    // that also spread diagonally would reach it. Cell (2, 2) has the same art in the other
    // variant and must stay as well.
    EXPECT_EQ(Cell({6, 6, 0}).ground[0], 0x400A);
    EXPECT_EQ(Cell({2, 2, 0}).ground[0], 0x000A);
    EXPECT_EQ(UndoPosition(), position + 1);

    // Fills that change nothing leave no step: the same value again, an erase of empty wall
    // words, and a brush without art.
    ClickTile({4, 4, 0});
    // The fill tool stays active across the change of layer. No wall art has been chosen in this
    // test, so the left click below fills with an empty brush.
    m_harness.Call([&](GuiManager*) { m_editor->SetLayer(MapEditorForm::kWall2); });
    ClickTile({4, 4, 0}, SDL_BUTTON_RIGHT);
    ClickTile({4, 4, 0});
    EXPECT_EQ(UndoPosition(), position + 1);
    EXPECT_EQ(Cell({4, 4, 0}).wall[1], 0);
}

// Refused art leaves an empty cell at 0, which is still the word the fill is looking for. A fill
// that knew its finished cells only by their changed word would find the same ones again and
// again, so returning at all is half of what is tested.
TEST_F(MapEditorDisplayTest, AFillWithArtItsLayerCannotHoldOnEmptyCellsEndsAndChangesNothing)
{
    struct Case
    {
        std::int32_t layer;
        std::int32_t artId;
    };
    // Each id lies just outside its layer's range: 1000 and 3000 are offset 0, 2000 and 4000 are
    // one past the last offset, 999.
    const Case cases[] = {
        {MapEditorForm::kGround3, 1000},
        {MapEditorForm::kGround3, 2000},
        {MapEditorForm::kWall1, 3000},
        {MapEditorForm::kWall2, 4000},
    };
    OpenSample();
    m_harness.Call([&](GuiManager*) { m_editor->SetTool(MapEditorForm::kFill); });
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer " << test.layer << " art " << test.artId);
        m_harness.Call([&](GuiManager*) { m_editor->SetLayer(test.layer); });
        if (test.layer >= MapEditorForm::kWall1)
            SetWall(test.artId, 0);
        else
            SetGround(test.artId, 0);
        const std::vector<std::uint16_t> before = GroundWords(kSide, test.layer);
        // Index 68 is tile (4, 4), where the fill starts. With another word there, the case would
        // pass without touching the situation it is for.
        ASSERT_EQ(before[4 * kSide + 4], 0) << "the start cell must be empty on this layer";
        const std::size_t position = UndoPosition();
        ClickTile({4, 4, 0});
        EXPECT_EQ(GroundWords(kSide, test.layer), before);
        EXPECT_EQ(UndoPosition(), position);
    }
}

TEST_F(MapEditorDisplayTest, EditsKeepTheSectorStampsAndUndoBringsThemBack)
{
    OpenSample();
    SetGround(1005, 2);
    // Reads both stamps of the sector that holds the tile. The first moves with an edit and the
    // second does not; the tile must lie in a sector that has a record.
    auto stamps = [&](const TilePosition& tile)
    {
        return m_harness.Call(
            [&](GuiManager*)
            {
                const MapSectorRecord* record = m_editor->FindSectorRecord(tile.x, tile.y);
                return std::make_pair(record->first, record->second);
            });
    };
    const std::pair<std::int32_t, std::int32_t> fresh = stamps({3, 3, 0});

    // A Pencil stroke over three cells of two sectors: one step, both sectors stamped now.
    const std::int32_t start = Now();
    const std::size_t position = UndoPosition();
    // Sectors are 16 tiles wide, so x = 16 is the first column of the next one, while (3, 3) and
    // (4, 3) share a sector.
    Stroke({{3, 3, 0}, {4, 3, 0}, {16, 8, 0}});
    EXPECT_EQ(UndoPosition(), position + 1);
    for (const TilePosition tile : {TilePosition{3, 3, 0}, TilePosition{16, 8, 0}})
    {
        EXPECT_EQ(Cell(tile).ground[0], 0x4005);
        // The start was read before the stroke and rounded down, so a stamp set by the stroke
        // cannot be below it. The upper bound leaves a second of room.
        EXPECT_GE(stamps(tile).first, start);
        EXPECT_LE(stamps(tile).first, Now() + 1);
    }

    // The same value again changes nothing, not even the stamp.
    const std::pair<std::int32_t, std::int32_t> painted = stamps({3, 3, 0});
    ClickTile({3, 3, 0});
    EXPECT_EQ(UndoPosition(), position + 1);
    EXPECT_EQ(stamps({3, 3, 0}), painted);

    // Undo restores the stamps together with the words; otherwise a sector back in its old state
    // would still count as changed.
    m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    EXPECT_EQ(stamps({3, 3, 0}), fresh);
    EXPECT_EQ(stamps({16, 8, 0}), fresh);

    // A sector saved with a stamp of this very second still counts as changed after an edit.
    const std::int32_t saved = Now() + 5;
    m_harness.Call(
        [&](GuiManager*)
        {
            MapSectorRecord* record = m_editor->FindSectorRecord(3, 3);
            record->first = saved;
            record->second = saved;
        });
    // The undo above took the art off this cell again, so the click is a real change and not a
    // repeat of the same word.
    ClickTile({3, 3, 0});
    EXPECT_EQ(stamps({3, 3, 0}), std::make_pair(saved + 1, saved));
    m_harness.Call([&](GuiManager*) { m_editor->GetUndoHistory()->Undo(); });
    EXPECT_EQ(stamps({3, 3, 0}), std::make_pair(saved, saved));
}

TEST_F(MapEditorDisplayTest, PickShowsTheCellsArtAndEndsOnRelease)
{
    OpenSample();
    // The brush is switched to other art after painting, so the palette can show (1005, 2) again
    // only through the pick.
    SetGround(1005, 2);
    ClickTile({9, 9, 0});
    SetGround(1010, 0);
    const std::size_t position = UndoPosition();
    ClickControl("Tool Picker");
    m_harness.Call(
        [&](GuiManager*)
        {
            EXPECT_TRUE(m_editor->IsPickMode());
            EXPECT_TRUE(dynamic_cast<SButton*>(m_editor->FindControl("Tool Picker"))->IsSelected());
        });
    ClickTile({9, 9, 0});
    m_harness.Call(
        [&](GuiManager*)
        {
            EXPECT_EQ(m_editor->GetGroundPalette()->GetSelection(), std::make_pair(1005, 2));
            EXPECT_FALSE(m_editor->IsPickMode());
            EXPECT_FALSE(dynamic_cast<SButton*>(m_editor->FindControl("Tool Picker"))->IsSelected());
        });
    // Picking is not an edit: it adds no step, and the cell keeps 0x4005 where a stroke with the
    // current brush would have left 0x000A.
    EXPECT_EQ(UndoPosition(), position);
    EXPECT_EQ(Cell({9, 9, 0}).ground[0], 0x4005);
}

// The frame: the sample map at level 0 with its grid lines, the ground palette filtered by a tag,
// an edit made, and a filled box dragged from (3, 4) to (6, 8) with both corners shown.
TEST_F(MapEditorDisplayTest, FrameOfABoxDragOnTheSampleMap)
{
    OpenSample({6, 7, 0});
    m_harness.Call([&](GuiManager*) { m_editor->GetGroundPalette()->GetFilter()->AddTag(SampleArtTagIds::kGrass); });
    SetGround(1002, 1);
    // This edit is what puts the asterisk in the title checked below; the pending box has written
    // nothing yet.
    ClickTile({9, 5, 0});
    m_harness.Call([&](GuiManager*) { m_editor->SetTool(MapEditorForm::kBoxFilled); });
    MoveTo({3, 4, 0});
    const PointF start = TilePoint({3, 4, 0});
    // The button stays down until after the frame is saved, so that the picture shows the box
    // while it is being dragged.
    m_harness.PushMouseButton(start.x, start.y, SDL_BUTTON_LEFT, true);
    MoveTo({6, 8, 0});
    EXPECT_EQ(Title(), u"*Map 1 - Map Editor");
    EXPECT_EQ(Coordinates(), u"X=3 Y=4 Z=0\nX=6 Y=8 Z=0");
    m_harness.Call(
        [&](GuiManager*)
        {
            // Both corners count: 4 columns, 3 to 6, by 5 rows, 4 to 8.
            EXPECT_EQ(m_editor->CollectToolCells().size(), 20u);
            EXPECT_TRUE(m_editor->GetOverlay()->GetShowLayerOutline());
        });
    m_harness.SaveFrame("gm-map-editor");
    const PointF end = TilePoint({6, 8, 0});
    m_harness.PushMouseButton(end.x, end.y, SDL_BUTTON_LEFT, false);
    // The release writes the box, up to its far corner: variant 1 and offset 2 give 0x2002.
    EXPECT_EQ(Cell({6, 8, 0}).ground[0], 0x2002);
}

} // namespace
} // namespace Corvanth
