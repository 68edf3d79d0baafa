/*
 * Lays out children in cells by running one routine for both measuring and arranging. Definitions
 * come from code or from XML attributes and live in one vector per axis, while a map records the
 * cell of each positioned child. A pass first collects the children whose cells exist, derives
 * column and row sizes from them and from the definitions, then turns the sizes into offsets.
 * Changes to cells or definitions go through InvalidateLayoutPass. When loading from XML, the
 * definitions must be in place before the children's attributes are read, since those are checked
 * against them.
 */
#include "gui/controls/Grid.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/LayoutNumbers.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

namespace Corvanth
{

namespace
{

// What a length or index that is not a number raises, with the text the callers quote.
class BadCast final : public std::bad_cast
{
public:
    const char* what() const noexcept override { return "bad cast"; }
};

const std::string kOutOfRange = "Grid position out of range.";

// Columns map to width and rows to height, which lets the layout code handle both axes in one
// loop.
float AxisOf(const SizeF& size, std::size_t axis)
{
    return axis == Grid::Columns ? size.width : size.height;
}

float& AxisOf(SizeF& size, std::size_t axis)
{
    return axis == Grid::Columns ? size.width : size.height;
}

} // namespace

Grid::Grid(Element* parent) : Layout(parent) {}

void Grid::SetDefinition(Axis axis, std::uint32_t index, const GridLength& length)
{
    // Tested before the resize, so a bad index neither allocates nor changes the axis.
    if (index >= kMaxDefinitions)
        ThrowArgumentOutOfRangeException("index");
    std::vector<GridDefinition>& definitions = m_definitions.at(axis);
    // Index 3 on an empty axis creates four definitions, the first three of them Auto. A lower
    // index never shrinks the axis.
    if (definitions.size() <= index)
        definitions.resize(std::size_t(index) + 1);
    definitions[index].length = length;
    InvalidateLayoutPass();
}

void Grid::SetColumnDefinition(std::uint32_t index, const GridLength& length)
{
    SetDefinition(Columns, index, length);
}

void Grid::SetRowDefinition(std::uint32_t index, const GridLength& length)
{
    SetDefinition(Rows, index, length);
}

void Grid::SetColumnDefinition(std::uint32_t index, std::string_view text)
{
    SetDefinition(Columns, index, ParseLength(text));
}

void Grid::SetRowDefinition(std::uint32_t index, std::string_view text)
{
    SetDefinition(Rows, index, ParseLength(text));
}

const GridDefinition& Grid::GetDefinition(Axis axis, std::uint32_t index) const
{
    const std::vector<GridDefinition>& definitions = m_definitions.at(axis);
    if (index >= definitions.size())
        throw InvalidOperationException(kOutOfRange);
    return definitions[index];
}

void Grid::SetChildPosition(Element* child, Axis axis, std::int32_t index)
{
    if (child == nullptr)
        ThrowNullPointerException("##variable");
    // Keeps foreign elements out of m_positions; together with the erase in OnChildRemoved, the
    // map then refers to this grid's own children.
    if (child->GetParentElement() != this)
        throw std::invalid_argument("item: Not a child.");
    // The index is not checked against the definitions, so code may place children first and
    // define columns and rows later. Until the cell exists, the layout pass skips the child.
    CellPosition& position = m_positions[child];
    (axis == Columns ? position.column : position.row) = index;
    InvalidateLayoutPass();
}

void Grid::SetChildColumn(Element* child, std::int32_t column)
{
    SetChildPosition(child, Columns, column);
}

void Grid::SetChildRow(Element* child, std::int32_t row)
{
    SetChildPosition(child, Rows, row);
}

// For example, "120" gives Fixed 120, "2*" gives Star with weight 2, "*" gives Star with weight 1,
// and an empty text gives the default Auto length.
GridLength Grid::ParseLength(std::string_view text)
{
    GridLength length;
    if (text.empty() || text == "Auto")
        return length;
    if (text.back() == '*')
    {
        length.kind = GridLength::Star;
        length.value = 1.0f;
        if (text.size() > 1 && !TryParseLayoutFloat(text.substr(0, text.size() - 1), length.value))
            throw BadCast();
        return length;
    }
    length.kind = GridLength::Fixed;
    if (!TryParseLayoutFloat(text, length.value))
        throw BadCast();
    return length;
}

std::string_view Grid::GetTypeName() const
{
    return "Grid";
}

// A child naming just "Column" gets row 0, so the grid must define at least one row as well as the
// column for the load to succeed. A child naming neither attribute gets no cell and takes no part
// in the layout.
void Grid::ReadChildAttributes(Element* child, ElementXmlContext& context)
{
    std::int32_t column = 0;
    std::int32_t row = 0;
    const bool hasColumn = context.ReadInt("Column", column);
    const bool hasRow = context.ReadInt("Row", row);
    if (hasColumn)
        SetChildPosition(child, Columns, column);
    if (hasRow)
        SetChildPosition(child, Rows, row);
    // Caught here, with the file, rather than by every layout pass after it.
    if ((hasColumn || hasRow) && !IsInside(m_positions[child]))
        ThrowCorruptXml(kOutOfRange);
}

// Both axes need a matching definition: a grid with columns but no rows has no valid cell at all.
bool Grid::IsInside(const CellPosition& position) const
{
    return position.column >= 0 && std::size_t(position.column) < m_definitions[Columns].size() &&
           position.row >= 0 && std::size_t(position.row) < m_definitions[Rows].size();
}

// Tells which children must wait for the leftover space before they can be measured. An axis with
// a single definition does not count, because CellConstraint offers the full space there. The
// position must have passed IsInside, as the indices are used unchecked.
bool Grid::IsInStarCell(const CellPosition& position) const
{
    const std::int32_t indices[2] = {position.column, position.row};
    for (std::size_t axis = 0; axis < 2; ++axis)
    {
        const std::vector<GridDefinition>& definitions = m_definitions[axis];
        if (definitions.size() >= 2 &&
            definitions[std::size_t(indices[axis])].length.kind == GridLength::Star)
            return true;
    }
    return false;
}

// With 300 x 200 available, columns Fixed 100 and Star, and one row, a child in the first column
// is offered 100 x 200. With a leftover of 200, a child in the second is offered 200 x 200. Auto
// cells keep the full available extent.
SizeF Grid::CellConstraint(const CellPosition& position, const SizeF& available, const float* leftover) const
{
    SizeF constraint = available;
    const std::int32_t indices[2] = {position.column, position.row};
    for (std::size_t axis = 0; axis < 2; ++axis)
    {
        const std::vector<GridDefinition>& definitions = m_definitions[axis];
        if (definitions.size() < 2)
            continue;
        const GridLength& length = definitions[std::size_t(indices[axis])].length;
        if (length.kind == GridLength::Fixed)
            AxisOf(constraint, axis) = length.value;
        else if (length.kind == GridLength::Star && leftover != nullptr)
            AxisOf(constraint, axis) = leftover[axis];
    }
    return constraint;
}

// Measuring takes two rounds, because the space for Star cells is known only after the Auto cells
// have been measured. The sizing loop after that is shared: when arranging, it works from the
// desired sizes the children already have, and the children are then placed.
SizeF Grid::RunLayoutPass(const SizeF& space, bool measuring)
{
    // Sizes only grow while children are gathered, so without this reset a column could not shrink
    // after its largest child did.
    for (std::vector<GridDefinition>& definitions : m_definitions)
        for (GridDefinition& definition : definitions)
            definition.offset = definition.size = 0.0f;

    // Only cells that passed IsInside get in, which is what lets the rest of the pass index the
    // definitions without further checks.
    std::vector<std::pair<Element*, CellPosition>> cells;
    cells.reserve(m_positions.size());
    for (const auto& [child, position] : m_positions)
    {
        if (IsInside(position))
            cells.emplace_back(const_cast<Element*>(child), position);
        else if (!m_reportedOutOfRange)
        {
            // Throwing would fail every frame from now on; the child is left where it was.
            m_reportedOutOfRange = true;
            Console::WriteLine((kOutOfRange + " A child of a Grid at column " +
                                std::to_string(position.column) + ", row " + std::to_string(position.row) +
                                " is left out of its layout.")
                                   .c_str());
        }
    }
    const auto raiseSizes = [this](const Element* child, const CellPosition& position, std::size_t axis)
    {
        const std::int32_t index = axis == Columns ? position.column : position.row;
        GridDefinition& definition = m_definitions[axis][std::size_t(index)];
        definition.size = std::max(definition.size, AxisOf(child->GetDesiredSize(), axis));
    };

    if (measuring)
    {
        // First round: children outside Star cells, whose desired sizes settle the Auto columns
        // and rows.
        for (const auto& [child, position] : cells)
            if (!IsInStarCell(position))
                child->Measure(CellConstraint(position, space, nullptr));
        for (const auto& [child, position] : cells)
            for (std::size_t axis = 0; axis < 2; ++axis)
                raiseSizes(child, position, axis);
        // What Fixed and Auto definitions leave on each axis: 300 wide with Fixed 100 and an Auto
        // column of 50 leaves 150. It stops at 0 when they need more than there is.
        float leftover[2] = {0.0f, 0.0f};
        for (std::size_t axis = 0; axis < 2; ++axis)
        {
            float left = AxisOf(space, axis);
            for (GridDefinition& definition : m_definitions[axis])
            {
                if (definition.length.kind == GridLength::Fixed)
                {
                    definition.size = definition.length.value;
                    left -= definition.length.value;
                }
                else if (definition.length.kind == GridLength::Auto)
                    left -= definition.size;
            }
            leftover[axis] = std::max(left, 0.0f);
        }
        // Second round: Star cells, now that the leftover is known.
        for (const auto& [child, position] : cells)
            if (IsInStarCell(position))
                child->Measure(CellConstraint(position, space, leftover));
    }

    SizeF result;
    for (std::size_t axis = 0; axis < 2; ++axis)
    {
        const float extent = AxisOf(space, axis);
        // Repeated after the second round so that the sizes include the Star children just
        // measured. When arranging, this is the step that fills the sizes after the reset.
        for (const auto& [child, position] : cells)
            raiseSizes(child, position, axis);
        std::vector<GridDefinition>& definitions = m_definitions[axis];
        float remaining = extent;
        float weights = 0.0f;
        for (GridDefinition& definition : definitions)
        {
            switch (definition.length.kind)
            {
            case GridLength::Fixed:
                // Replaces whatever the children asked for; a Fixed column neither grows nor
                // shrinks with its content.
                definition.size = definition.length.value;
                remaining -= definition.size;
                break;
            case GridLength::Auto:
                remaining -= definition.size;
                break;
            case GridLength::Star:
                weights += definition.length.value;
                break;
            }
        }
        // Definitions that overflow the space leave nothing for the Star ones rather than a
        // negative share.
        remaining = std::max(remaining, 0.0f);
        float left = remaining;
        for (GridDefinition& definition : definitions)
        {
            if (definition.length.kind != GridLength::Star)
                continue;
            // With 200 remaining, weights 1 and 3 receive 50 and 150. A weight sum of 0 gives 0
            // instead of dividing by it.
            float share = weights > 0.0f ? definition.length.value * remaining / weights : 0.0f;
            // Keeps rounding from handing out more than the remaining space in total.
            share = std::min(share, left);
            left -= share;
            // Measuring asks for no more than the content needs: a share of 150 whose largest
            // child wants 80 reports 80. Arranging takes the whole share, so Star cells fill the
            // grid.
            definition.size = measuring ? std::min(share, definition.size) : share;
        }
        float total = 0.0f;
        for (GridDefinition& definition : definitions)
        {
            // Running sum of the sizes before it: sizes 100, 50 and 150 start at 0, 100 and 150.
            definition.offset = total;
            total += definition.size;
        }
        // The reported size is capped at the space given, although the definitions themselves may
        // reach beyond it.
        AxisOf(result, axis) = std::min(total, extent);
    }

    if (!measuring)
        for (const auto& [child, position] : cells)
        {
            const GridDefinition& column = m_definitions[Columns][std::size_t(position.column)];
            const GridDefinition& row = m_definitions[Rows][std::size_t(position.row)];
            child->Arrange(
                RectF{column.offset, column.offset + column.size, row.offset, row.offset + row.size});
        }
    return result;
}

SizeF Grid::MeasureOverride(const SizeF& available)
{
    return RunLayoutPass(available, true);
}

SizeF Grid::ArrangeOverride(const SizeF& finalSize)
{
    return RunLayoutPass(finalSize, false);
}

void Grid::OnChildRemoved(Element* child)
{
    Layout::OnChildRemoved(child);
    // A leftover entry would keep the removed child in later passes and keep it alive through
    // Trace.
    m_positions.erase(child);
    m_reportedOutOfRange = false;
}

void Grid::InvalidateLayoutPass()
{
    m_reportedOutOfRange = false;
    InvalidateMeasure();
    InvalidateArrange();
}

// Vector capacity is counted rather than size, since unused slots occupy memory too. The map part
// is an estimate per entry.
std::size_t Grid::GetExternalSize() const
{
    return Layout::GetExternalSize() +
           (m_definitions[Columns].capacity() + m_definitions[Rows].capacity()) * sizeof(GridDefinition) +
           m_positions.size() * (sizeof(CellPosition) + 4 * sizeof(void*));
}

void Grid::Trace()
{
    Layout::Trace();
    for (const auto& [child, position] : m_positions)
        GC::AddRoot(const_cast<Element*>(child));
}

Element* Grid::Create(ElementXmlContext& context)
{
    return GC::New<Grid>(context.GetContainer());
}

// Takes names such as "Row0" and "Column1". A bare "Row" or "Column" fails the length tests and is
// skipped here, since it is this grid's own cell inside an outer Grid.
void Grid::ReadXml(ElementXmlContext& context)
{
    Grid* grid = context.Get<Grid>();
    // Sorted by name, so "Row10" comes before "Row2"; the order does not matter because
    // SetDefinition grows the axis as needed.
    std::map<std::string, std::string, std::less<>> attributes;
    context.ReadAllAttributes(attributes);
    for (const auto& [name, value] : attributes)
    {
        Axis axis = Rows;
        std::string_view indexText;
        if (name.size() > 3 && name.starts_with("Row"))
            indexText = std::string_view(name).substr(3);
        else if (name.size() > 6 && name.starts_with("Column"))
        {
            axis = Columns;
            indexText = std::string_view(name).substr(6);
        }
        else
            continue;
        std::uint32_t index = 0;
        if (!TryParseLayoutUnsigned(indexText, index))
            ThrowCorruptXml(name + ": '" + std::string(indexText) + "' is not valid.");
        // Repeats the limit of SetDefinition so that a bad file is reported as corrupt XML rather
        // than as a bad argument.
        if (index >= kMaxDefinitions)
            ThrowCorruptXml(kOutOfRange);
        GridLength length;
        try
        {
            length = ParseLength(value);
        }
        catch (const std::bad_cast&)
        {
            ThrowCorruptXml(name + ": '" + value + "' is not valid.");
        }
        grid->SetDefinition(axis, index, length);
    }
    context.SetChildContainer(grid);
}

} // namespace Corvanth
