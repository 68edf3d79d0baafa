/*
 * Checks how a grid divides its space into columns and rows and where it puts its children. Most
 * tests build a grid from definition texts, place leaves of known size in its cells and run a
 * layout pass. They then read the offsets and sizes that the pass left in the definitions, or the
 * boxes of the children. A child counts towards the layout only when its cell lies within the
 * definitions, so cells are assigned before the pass. Reading lengths from text, growing the
 * definitions and refusing bad arguments are tested without a pass.
 */
#include "gui/controls/Grid.h"

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class GridTest : public Testing::PanelTest
{
protected:
    // Sets the definitions one index at a time, and each new index makes its axis one entry
    // longer.
    Grid* MakeGrid(const std::vector<std::string>& columns, const std::vector<std::string>& rows)
    {
        auto* grid = GC::New<Grid>(desktop);
        for (std::size_t i = 0; i < columns.size(); ++i)
            grid->SetColumnDefinition(std::uint32_t(i), columns[i]);
        for (std::size_t i = 0; i < rows.size(); ++i)
            grid->SetRowDefinition(std::uint32_t(i), rows[i]);
        return grid;
    }
    static Control* Cell(Grid* grid, std::int32_t column, std::int32_t row, float width, float height)
    {
        // The leaf has to be a child of the grid before it gets a cell, since the grid refuses
        // cells for elements that are not its children.
        Control* child = Leaf(grid, width, height);
        grid->SetChildColumn(child, column);
        grid->SetChildRow(child, row);
        return child;
    }
    // Pairs of offset and size, as the last pass left them. They say nothing useful before a pass.
    static std::vector<std::pair<float, float>> Columns(const Grid* grid)
    {
        std::vector<std::pair<float, float>> result;
        for (std::size_t i = 0; i < grid->GetDefinitionCount(Grid::Columns); ++i)
        {
            const GridDefinition& definition = grid->GetDefinition(Grid::Columns, std::uint32_t(i));
            result.emplace_back(definition.offset, definition.size);
        }
        return result;
    }
};

using Spans = std::vector<std::pair<float, float>>;

TEST_F(GridTest, ColumnsShareTheFinalWidthByKind)
{
    // In the first row the automatic column takes its child's 60, and the other 240 are shared 1
    // to 2, giving 80 and 160. Fixed sizes come off before the stars as well: 200 - 60 - 50 = 90.
    // In the narrow row 60 + 250 already exceeds 300, so the fixed column keeps its size and the
    // star gets 0, not a negative width. Star weights that add up to 0 share nothing, which also
    // rules out a division by zero.
    const struct
    {
        const char* name;
        std::vector<std::string> columns;
        float width;
        // Offset and size of each column after the arrange.
        Spans spans;
    } cases[] = {
        {"auto and stars", {"Auto", "*", "2*"}, 300, {{0, 60}, {60, 80}, {140, 160}}},
        {"fixed", {"Auto", "50", "*"}, 200, {{0, 60}, {60, 50}, {110, 90}}},
        {"too narrow", {"Auto", "250", "*"}, 300, {{0, 60}, {60, 250}, {310, 0}}},
        {"weightless stars", {"Auto", "0*", "0*"}, 300, {{0, 60}, {60, 0}, {60, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grid* grid = MakeGrid(c.columns, {"*"});
        // The width of the grid itself limits the columns here, not the 800 offered in the pass.
        grid->SetWidth(c.width);
        grid->SetHeight(40);
        // The one child sits in the first column and is what makes it 60 wide. The other columns
        // have no content to ask for space.
        Cell(grid, 0, 0, 60, 20);
        Pass(grid, SizeF{800, 600});
        EXPECT_EQ(Columns(grid), c.spans);
        Element::RemoveChild(desktop, grid);
    }
}

TEST_F(GridTest, ChildrenTakeTheirCellsAndStretchInThem)
{
    Grid* grid = MakeGrid({"Auto", "*", "2*"}, {"Auto", "*"});
    grid->SetStretch(true);
    Cell(grid, 0, 0, 60, 20);
    Control* middle = Cell(grid, 1, 1, -1, -1);
    // The child has no size of its own, so stretching makes it fill its cell.
    middle->SetStretch(true);
    Control* right = Cell(grid, 2, 0, 10, 10);
    Pass(grid, SizeF{300, 100});
    // Across, 300 - 60 = 240 gives one star 80, so the cell runs from 60 to 140. Down, the
    // automatic row is 20 high from the first leaf, and the star row takes the other 80.
    EXPECT_EQ(Box(middle), (RectF{60, 140, 20, 100}));
    // Not stretched: its own size at the top left of the cell.
    EXPECT_EQ(Box(right), (RectF{140, 150, 0, 10}));
    EXPECT_EQ(Box(grid), (RectF{0, 300, 0, 100}));
}

TEST_F(GridTest, MeasureAsksStarCellsOnlyForWhatTheirChildrenWant)
{
    Grid* grid = MakeGrid({"Auto", "*"}, {"Auto"});
    Cell(grid, 0, 0, 60, 20);
    Control* star = Cell(grid, 1, 0, 40, 30);
    grid->Measure(SizeF{300, 200});
    // 60 + 40 across, and the higher of 20 and 30 down. The star column does not claim the whole
    // 300 while measuring.
    EXPECT_EQ(grid->GetDesiredSize(), (SizeF{100, 30}));
    // The star child was offered what the automatic column left.
    EXPECT_EQ(star->GetLastAvailableSize(), (SizeF{240, 200}));
}

TEST_F(GridTest, OnlyPositionedVisibleChildrenSizeTheirCells)
{
    Grid* grid = MakeGrid({"Auto", "Auto"}, {"Auto"});
    Cell(grid, 0, 0, 40, 10);
    // Were it counted, the first column would be 100 wide and not 40.
    Control* collapsed = Cell(grid, 0, 0, 100, 10);
    collapsed->SetVisibility(Visibility::Collapsed);
    // Added as a child but never given a column or row.
    Control* loose = Leaf(grid, 200, 200);
    Pass(grid, SizeF{300, 100});
    EXPECT_EQ(Columns(grid), (Spans{{0, 40}, {40, 0}}));
    // A child without a cell is neither measured nor arranged by the grid.
    EXPECT_FALSE(loose->IsMeasureValid());
    EXPECT_EQ(Box(loose), (RectF{0, 0, 0, 0}));
    // The collapsed child still gets its cell.
    EXPECT_TRUE(collapsed->IsArrangeValid());
}

TEST_F(GridTest, StarSharesNeverExceedTheLeftover)
{
    Grid* grid = MakeGrid({"*", "*", "*"}, {"*"});
    grid->SetWidth(100);
    grid->SetHeight(10);
    Pass(grid, SizeF{800, 600});
    float total = 0;
    for (const auto& [offset, size] : Columns(grid))
        total += size;
    // A third of 100 has no exact float, so three rounded shares could add up to slightly more
    // than 100. The upper limit is therefore checked exactly, and the tolerance applies only to
    // falling short.
    EXPECT_LE(total, 100.0f);
    EXPECT_NEAR(total, 100.0f, 0.001f);
}

TEST_F(GridTest, ADefinitionPastTheEndGrowsTheAxisWithAutoEntries)
{
    auto* grid = GC::New<Grid>(desktop);
    // On an empty axis this creates entries 0 and 1 as well, both automatic.
    grid->SetRowDefinition(2, "40");
    ASSERT_EQ(grid->GetDefinitionCount(Grid::Rows), 3u);
    EXPECT_EQ(grid->GetDefinition(Grid::Rows, 0).length.kind, GridLength::Auto);
    // An automatic length has no value and holds NaN. NaN is unequal even to itself, so an
    // ordinary comparison would fail.
    EXPECT_TRUE(std::isnan(grid->GetDefinition(Grid::Rows, 1).length.value));
    EXPECT_EQ(grid->GetDefinition(Grid::Rows, 2).length.kind, GridLength::Fixed);
    EXPECT_EQ(grid->GetDefinitionCount(Grid::Columns), 0u);
    ExpectThrowText<InvalidOperationException>([&] { grid->GetDefinition(Grid::Rows, 3); },
                                               "Grid position out of range.");
    // The limit itself is the first index refused. The count checked afterwards shows that the
    // axis did not grow before the throw.
    ExpectThrowText<ArgumentOutOfRangeException>(
        [&] { grid->SetColumnDefinition(Grid::kMaxDefinitions, GridLength{}); },
        "index: Value out of range.");
    EXPECT_EQ(grid->GetDefinitionCount(Grid::Columns), 0u);
}

TEST_F(GridTest, ParseLengthReadsAutoStarsAndFixedSizes)
{
    // An empty text means Auto, and a star without a number has the weight 1.
    const struct
    {
        const char* text;
        GridLength::Kind kind;
        float value;
    } cases[] = {
        {"", GridLength::Auto, NAN},       {"Auto", GridLength::Auto, NAN}, {"*", GridLength::Star, 1},
        {"2*", GridLength::Star, 2},       {"0.5*", GridLength::Star, 0.5}, {"40", GridLength::Fixed, 40},
        {"12.5", GridLength::Fixed, 12.5},
    };
    for (const auto& c : cases)
    {
        const GridLength length = Grid::ParseLength(c.text);
        EXPECT_EQ(length.kind, c.kind) << c.text;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(length.value)) << c.text;
        else
            EXPECT_EQ(length.value, c.value) << c.text;
    }
    // The whole text has to match: case counts, spaces are not skipped, and the last entry ends in
    // the letter O, not a zero.
    for (const char* text : {"auto", "x*", "2 *", "**", " 40", "4O"})
        ExpectThrowText<std::bad_cast>([&] { Grid::ParseLength(text); }, "bad cast");
}

TEST_F(GridTest, CellsBelongToChildrenOnly)
{
    auto* grid = GC::New<Grid>(desktop);
    // A child of the desktop and not of the grid.
    Control* stranger = Leaf(desktop, 10, 10);
    ExpectThrowText<std::invalid_argument>([&] { grid->SetChildColumn(stranger, 0); }, "item: Not a child.");
    ExpectThrowText<NullPointerException>([&] { grid->SetChildRow(nullptr, 0); },
                                          "##variable: Must not be null.");
}

// A grid built by code with a child outside its definitions used to throw from every layout pass.
TEST_F(GridTest, CodeBuiltChildOutsideTheDefinitionsIsLeftOutAndReportedOnce)
{
    Grid* grid = MakeGrid({"Auto"}, {"Auto"});
    grid->SetStretch(true);
    Control* inside = Cell(grid, 0, 0, 30, 10);
    Control* outside = Cell(grid, 1, 0, 50, 10);
    testing::internal::CaptureStderr();
    Pass(grid, SizeF{200, 100});
    // Forces both steps to run again. The outside child is met a second time, yet the captured
    // text holds a single report.
    grid->InvalidateMeasure();
    grid->InvalidateArrange();
    Pass(grid, SizeF{200, 90});
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "Grid position out of range. A child of a Grid at column 1, row 0 is left out of its "
                      "layout.\n");
    EXPECT_EQ(Box(inside), (RectF{0, 30, 0, 10}));
    EXPECT_FALSE(outside->IsMeasureValid());
    // The column follows the inside child's 30, and the 50 of the child left out does not widen
    // it.
    EXPECT_EQ(Columns(grid), (Spans{{0, 30}}));

    // Moved into a cell, it takes part again; moved out again, it is reported again.
    grid->SetChildColumn(outside, 0);
    // Capturing starts again for each pass, so every check sees the output of that pass alone.
    testing::internal::CaptureStderr();
    Pass(grid, SizeF{200, 100});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Columns(grid), (Spans{{0, 50}}));
    // The setter accepts a negative row without complaint, and the layout pass reports it. The
    // valid cell in between is what allows a second report.
    grid->SetChildRow(outside, -1);
    testing::internal::CaptureStderr();
    Pass(grid, SizeF{200, 100});
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Grid position out of range. A child of a Grid at column 0, row -1 is left out of its layout.\n");
}

TEST_F(GridTest, ARemovedChildLosesItsCell)
{
    Grid* grid = MakeGrid({"Auto"}, {"Auto"});
    Control* child = Cell(grid, 0, 0, 70, 10);
    // Removal drops the cell along with the child. Added again, the child has no column, so the
    // automatic column shrinks to 0 and not to its width of 70.
    Element::RemoveChild(grid, child);
    Element::AddChild(grid, child);
    Pass(grid, SizeF{200, 100});
    EXPECT_EQ(Columns(grid), (Spans{{0, 0}}));
}

} // namespace
} // namespace Corvanth
