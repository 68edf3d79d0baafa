/*
 * Lays out quick-access icons in pages of rows x columns cells that stand side by side in a
 * scrolled area. The collection holds the grid, the gaps and the icon pairs; its setters and icon
 * edits end in InvalidateIcons, which asks the area for a new measure and arrange. In those passes
 * the area reads everything back from its host: PlaceIcons turns the icon count into cells, and
 * the slot and page functions turn cells into coordinates. Gap sums run in 64 bits and are clamped
 * only when a getter returns them.
 */
#include "gui/controls/QuickAccessCollection.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "data/stream/XmlElement.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/ExtendedClickArea.h"
#include "gui/controls/QuickAccessSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr const char* kStyleFile = "Gui/Controls/QuickAccessCollection.xml";

using GapMap = std::map<std::size_t, std::int32_t>;

// Clamps instead of wrapping, so an oversized grid gives the largest coordinate and not a negative
// one: 3000000000 becomes 2147483647.
std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Index 0 is the edge before the first column or row and has no gap unless one is set for it. With
// 3 columns and spacing 4 the default gaps 0 to 3 are 0, 4, 4, 4.
std::int32_t DefaultGap(std::size_t index, std::int32_t spacing)
{
    return index == 0 ? 0 : spacing;
}

// A negative stored gap counts as no gap of its own, so setting one at an index hands that index
// back to the default.
std::int32_t GapAt(const GapMap& gaps, std::size_t index, std::int32_t spacing)
{
    const auto found = gaps.find(index);
    if (found != gaps.end() && found->second >= 0)
        return found->second;
    return DefaultGap(index, spacing);
}

// The sum of the gaps 0..index: the default spacing for every index after the first, corrected
// where a gap of its own applies, so a huge grid costs no more than its few given gaps.
std::int64_t OffsetAt(const GapMap& gaps, std::size_t index, std::int32_t spacing)
{
    // With spacing 4 and a gap of 10 at index 2, the offset at index 3 starts as 4 * 3 = 12 and
    // gains 10 - 4, giving 18, the sum of 0, 4, 10 and 4. The map is ordered by index, so the loop
    // can stop at the first key past the one asked for.
    std::int64_t offset = static_cast<std::int64_t>(spacing) * static_cast<std::int64_t>(index);
    for (auto gap = gaps.begin(); gap != gaps.end() && gap->first <= index; ++gap)
        if (gap->second >= 0)
            offset += gap->second - DefaultGap(gap->first, spacing);
    return offset;
}

// The indexes 0..last that have a "<prefix><index>Spacing" attribute, in ascending order. Found
// among the element's attributes rather than asked for one by one, which a huge Rows would make
// take minutes.
std::vector<std::size_t> SpacingIndexes(const ElementXmlContext& context, std::string_view prefix,
                                        std::int32_t last)
{
    constexpr std::string_view kSuffix = "Spacing";
    std::vector<std::size_t> indexes;
    const XmlElement* xml = context.GetXmlElement();
    if (!xml)
        return indexes;
    for (const auto& attribute : xml->GetAttributes())
    {
        const std::string_view name = attribute.first;
        // The size test demands at least one character between prefix and suffix, which keeps the
        // plain "RowSpacing" and "ColumnSpacing" attributes out of the list.
        if (name.size() <= prefix.size() + kSuffix.size() || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - kSuffix.size()) != kSuffix)
            continue;
        const std::string_view digits =
            name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
        // Only the names the index itself would print: no sign, no leading zero.
        if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // At most ten digits get this far, so the number always fits 64 bits and the conversion
        // cannot throw; an index too large for the grid is dropped by the comparison with last.
        const std::int64_t index = std::stoll(std::string(digits));
        if (index <= last)
            indexes.push_back(static_cast<std::size_t>(index));
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// The cells the icons are placed in, in icon order: the bottom-right cell of every page and the
// bottom-left cell of every page after the first stay empty.
struct Cell
{
    std::int32_t page;
    std::int32_t row;
    std::int32_t column;
};

std::vector<Cell> PlaceIcons(std::size_t count, std::int32_t rows, std::int32_t columns)
{
    std::vector<Cell> cells;
    // Without a cell there is nowhere to place anything.
    if (rows <= 0 || columns <= 0)
        return cells;
    // In 64 bits: 65536 x 65536 cells would wrap a 32-bit count to no cells a page.
    const std::uint64_t perPage = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    // Slots number the cells page by page and row by row within a page. On a 2 x 3 grid slot 10 is
    // page 1 with rest 4, which is row 1, column 1.
    const auto cellOf = [&](std::uint64_t slot)
    {
        const std::uint64_t rest = slot % perPage;
        return Cell{static_cast<std::int32_t>(slot / perPage), static_cast<std::int32_t>(rest / columns),
                    static_cast<std::int32_t>(rest % columns)};
    };
    std::uint64_t slot = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // On a 2 x 3 grid icons 0 to 4 take slots 0 to 4. Icon 5 meets slot 5, the bottom-right
        // cell, and moves on to slot 6; icon 8 meets slot 9, the bottom-left cell of page 1, and
        // moves on to slot 10. Page 0 thus shows five icons and page 1 four.
        const Cell first = cellOf(slot);
        if (first.column == 0 && first.row == rows - 1 && first.page != 0)
            ++slot;
        if (first.column == columns - 1 && first.row == rows - 1)
            ++slot;
        cells.push_back(cellOf(slot));
        ++slot;
    }
    return cells;
}

} // namespace

QuickAccessCollection::QuickAccessCollection(ContainerControl* parent)
    : ScrollableControl(parent, false, false)
{
    StorageObject* style = GetManager()->GetStorage(kStyleFile);
    // The style's sizes stay in force until SetIconSize replaces them, which ReadXml does when a
    // layout gives its own.
    m_iconWidth = style->GetInteger("Icon.Width.Default");
    m_iconHeight = style->GetInteger("Icon.Height.Default");
}

// Supplies the area that does the placing; it reads the grid, gaps and icons through the host
// pointer passed here.
ScrollableArea* QuickAccessCollection::CreateArea()
{
    return GC::New<QuickAccessContainerControl>(this);
}

// Zero or negative counts are accepted and mean a grid without cells: the icons are kept, but none
// is placed and the content size is empty.
void QuickAccessCollection::SetGrid(std::int32_t rows, std::int32_t columns)
{
    m_rows = rows;
    m_columns = columns;
    InvalidateIcons();
}

void QuickAccessCollection::SetIconSize(std::int32_t width, std::int32_t height)
{
    // Both values are checked before either is stored, so a throw leaves the old size intact.
    if (width <= 0)
        ThrowArgumentOutOfRangeException("width");
    if (height <= 0)
        ThrowArgumentOutOfRangeException("height");
    m_iconWidth = width;
    m_iconHeight = height;
    InvalidateIcons();
}

void QuickAccessCollection::SetColumnSpacing(std::int32_t gap)
{
    m_columnSpacing = gap;
    InvalidateIcons();
}

void QuickAccessCollection::SetRowSpacing(std::int32_t gap)
{
    m_rowSpacing = gap;
    InvalidateIcons();
}

void QuickAccessCollection::SetColumnSpacingAt(std::size_t index, std::int32_t gap)
{
    // Stored apart from the common spacing, so a later SetColumnSpacing does not disturb an index
    // that has its own gap.
    m_columnGaps[index] = gap;
    InvalidateIcons();
}

void QuickAccessCollection::SetRowSpacingAt(std::size_t index, std::int32_t gap)
{
    m_rowGaps[index] = gap;
    InvalidateIcons();
}

std::int32_t QuickAccessCollection::GetColumnSpacingAt(std::size_t index) const
{
    return GapAt(m_columnGaps, index, m_columnSpacing);
}

std::int32_t QuickAccessCollection::GetRowSpacingAt(std::size_t index) const
{
    return GapAt(m_rowGaps, index, m_rowSpacing);
}

std::int32_t QuickAccessCollection::GetColumnOffset(std::size_t index) const
{
    return Saturate(OffsetAt(m_columnGaps, index, m_columnSpacing));
}

std::int32_t QuickAccessCollection::GetRowOffset(std::size_t index) const
{
    return Saturate(OffsetAt(m_rowGaps, index, m_rowSpacing));
}

std::int32_t QuickAccessCollection::GetIconsPerPage() const
{
    return Saturate(static_cast<std::int64_t>(m_rows) * m_columns);
}

std::int32_t QuickAccessCollection::GetSlotX(std::int32_t column) const
{
    // The clamp keeps a negative column from turning into a huge unsigned index; it gets the
    // offset of column 0 and lies whole icon widths to the left. With icon width 32 and spacing 4,
    // column 2 starts at 8 + 64 = 72.
    return Saturate(OffsetAt(m_columnGaps, static_cast<std::size_t>(std::max(column, 0)), m_columnSpacing) +
                    static_cast<std::int64_t>(column) * m_iconWidth);
}

std::int32_t QuickAccessCollection::GetSlotY(std::int32_t row) const
{
    return Saturate(OffsetAt(m_rowGaps, static_cast<std::size_t>(std::max(row, 0)), m_rowSpacing) +
                    static_cast<std::int64_t>(row) * m_iconHeight);
}

// Counts every cell, including those PlaceIcons leaves empty, so a slot is not an icon index: on a
// 2 x 3 grid slot 5 is the bottom-right cell of page 0, while icon 5 is placed on page 1.
QuickAccessCollection::SlotPosition QuickAccessCollection::GetSlotPosition(std::int32_t slot) const
{
    const std::int32_t perPage = GetIconsPerPage();
    // A grid without cells would divide by zero below.
    if (perPage <= 0)
        return SlotPosition{0, 0, 0, 0, 0};
    const std::int32_t page = slot / perPage;
    const std::int32_t rest = slot % perPage;
    const std::int32_t column = rest % m_columns;
    const std::int32_t row = rest / m_columns;
    return SlotPosition{Saturate(GetSlotX(column) + static_cast<std::int64_t>(page) * GetPageWidth()),
                        GetSlotY(row), column, row, page};
}

std::int32_t QuickAccessCollection::GetPageWidth() const
{
    // Index m_columns brings in the gap after the last column, so the spacing continues across the
    // page border. Three columns of width 32 with spacing 4 give 12 + 96 = 108, which is where the
    // next page begins.
    return Saturate(
        OffsetAt(m_columnGaps, static_cast<std::size_t>(std::max(m_columns, 0)), m_columnSpacing) +
        static_cast<std::int64_t>(m_columns) * m_iconWidth);
}

std::int32_t QuickAccessCollection::GetPageHeight() const
{
    return Saturate(OffsetAt(m_rowGaps, static_cast<std::size_t>(std::max(m_rows, 0)), m_rowSpacing) +
                    static_cast<std::int64_t>(m_rows) * m_iconHeight);
}

std::int32_t QuickAccessCollection::GetPageCount() const
{
    const std::int64_t perPage = static_cast<std::int64_t>(m_rows) * m_columns;
    auto remaining = static_cast<std::int64_t>(m_icons.size());
    // The early return also keeps the loop finite: with a single cell per page, capacity - 1 would
    // settle at 0 and remaining would never shrink.
    if (perPage <= 2 || remaining == 0)
        return 1;
    std::int32_t pages = 0;
    std::int64_t capacity = perPage - 1;
    while (true)
    {
        ++pages;
        if (remaining <= capacity)
            break;
        remaining -= capacity - 1;
        capacity = perPage;
    }
    return pages;
}

std::int32_t QuickAccessCollection::GetPlacedPageCount() const
{
    // Slots only grow from icon to icon, so the last cell lies on the highest page in use. Without
    // icons or cells the answer is still one page.
    const std::vector<Cell> cells = PlaceIcons(m_icons.size(), m_rows, m_columns);
    return cells.empty() ? 1 : cells.back().page + 1;
}

std::int32_t QuickAccessCollection::GetCurrentPage() const
{
    const std::int32_t width = GetPageWidth();
    // Without columns the width can be 0, which must not reach the division.
    if (width <= 0)
        return 0;
    // Rounds down, so a page stays current until the scroll position reaches the next page's left
    // edge: with a page width of 108, position 215 is still page 1.
    return static_cast<std::int32_t>(std::floor(GetScrollX() / static_cast<float>(width)));
}

void QuickAccessCollection::ShowPage(std::int32_t page)
{
    // Multiplies as floats, so a far page on a wide grid cannot overflow 32 bits. The page number
    // itself is not checked here.
    SetScrollPosition(static_cast<float>(page) * static_cast<float>(GetPageWidth()), 0.0f);
}

void QuickAccessCollection::AddIcon(QuickAccessItem* item, std::size_t index, bool instant)
{
    // Both arguments are checked before any control is created, so a rejected call leaves no stray
    // child in the area.
    if (!item)
        ThrowNullPointerException("##item");
    if (index > m_icons.size())
        ThrowArgumentOutOfRangeException("index");
    auto* area = dynamic_cast<ContainerControl*>(GetArea());
    auto* clickArea = GC::New<ExtendedClickArea>(area);
    auto* source = GC::New<QuickAccessSource>(area);
    clickArea->SetTarget(source);
    source->SetItem(item, instant);
    // An index equal to the count appends; otherwise the icons from that index on move up by one,
    // and the next arrange gives them new cells.
    m_icons.insert(m_icons.begin() + static_cast<std::ptrdiff_t>(index), Icon{source, clickArea});
    InvalidateIcons();
}

void QuickAccessCollection::RemoveIconAt(std::size_t index)
{
    if (index >= m_icons.size())
        ThrowArgumentOutOfRangeException("index");
    const Icon icon = m_icons[index];
    Element* area = GetArea();
    // Both halves of the pair must leave the area; a click area left behind would remain a child
    // whose target is a removed source.
    Element::RemoveChild(area, icon.source);
    Element::RemoveChild(area, icon.clickArea);
    m_icons.erase(m_icons.begin() + static_cast<std::ptrdiff_t>(index));
    InvalidateIcons();
}

void QuickAccessCollection::RemoveIcon(QuickAccessItem* item)
{
    if (!item)
        ThrowNullPointerException("##item");
    // An item that no icon shows makes IndexOfIcon throw before anything is removed. If several
    // icons show the same item, only the first goes.
    RemoveIconAt(IndexOfIcon(item));
}

std::size_t QuickAccessCollection::IndexOfIcon(QuickAccessItem* item) const
{
    // Compares pointers, not contents, and returns the lowest matching index.
    for (std::size_t i = 0; i < m_icons.size(); ++i)
        if (m_icons[i].source->GetItem() == item)
            return i;
    throw InvalidOperationException("icon: Icon not found.");
}

QuickAccessItem* QuickAccessCollection::GetIconItem(std::size_t index) const
{
    if (index >= m_icons.size())
        ThrowArgumentOutOfRangeException("index");
    return m_icons[index].source->GetItem();
}

void QuickAccessCollection::ClearIcons()
{
    Element* area = GetArea();
    // The children are detached while m_icons still lists them, because that list is what tells
    // the icon controls apart from anything else in the area.
    for (const Icon& icon : m_icons)
    {
        Element::RemoveChild(area, icon.source);
        Element::RemoveChild(area, icon.clickArea);
    }
    m_icons.clear();
    InvalidateIcons();
}

Element* QuickAccessCollection::Create(ElementXmlContext& context)
{
    return GC::New<QuickAccessCollection>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void QuickAccessCollection::ReadXml(ElementXmlContext& context)
{
    auto* collection = context.Get<QuickAccessCollection>();
    std::int32_t iconWidth = 0;
    std::int32_t iconHeight = 0;
    const bool hasIconWidth = context.ReadInt("IconWidth", iconWidth);
    const bool hasIconHeight = context.ReadInt("IconHeight", iconHeight);
    if (hasIconWidth != hasIconHeight)
        ThrowCorruptXml("QuickAccessCollections must have both or neither of IconWidth and IconHeight.");
    if (hasIconWidth)
    {
        // Checked here so that a bad layout is reported as corrupt XML and not as the argument
        // error SetIconSize would throw.
        if (iconWidth < 1 || iconHeight < 1)
            ThrowCorruptXml("QuickAccessCollection icons must be at least 1x1.");
        collection->SetIconSize(iconWidth, iconHeight);
    }
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    const bool hasRows = context.ReadInt("Rows", rows);
    const bool hasColumns = context.ReadInt("Columns", columns);
    if (!hasRows || !hasColumns)
        ThrowCorruptXml("QuickAccessCollections must have both Rows and Columns attributes.");
    // Zero passes and gives an empty grid.
    if (rows < 0 || columns < 0)
        ThrowCorruptXml("QuickAccessCollections must have a non-negative Rows or Columns.");
    collection->SetGrid(rows, columns);
    std::int32_t gap = 0;
    // The row count itself is a valid index, naming the gap below the last row: with Rows at 2,
    // "Row0Spacing" to "Row2Spacing" are read and "Row3Spacing" is ignored.
    for (std::size_t i : SpacingIndexes(context, "Row", rows))
        if (context.ReadInt("Row" + std::to_string(i) + "Spacing", gap))
            collection->SetRowSpacingAt(i, gap);
    for (std::size_t j : SpacingIndexes(context, "Column", columns))
        if (context.ReadInt("Column" + std::to_string(j) + "Spacing", gap))
            collection->SetColumnSpacingAt(j, gap);
    // A layout without these attributes gets no common spacing. The fields can be written directly
    // because SetGrid has already asked for a new layout, and the gaps set by index above are not
    // affected.
    collection->m_columnSpacing = 0;
    collection->m_rowSpacing = 0;
    if (context.ReadInt("ColumnSpacing", gap))
        collection->SetColumnSpacing(gap);
    if (context.ReadInt("RowSpacing", gap))
        collection->SetRowSpacing(gap);
}

std::size_t QuickAccessCollection::GetExternalSize() const
{
    // Map entries are counted by key and value only, so the figure leaves out the memory of the
    // map's own nodes.
    return ScrollableControl::GetExternalSize() + m_icons.capacity() * sizeof(Icon) +
           (m_columnGaps.size() + m_rowGaps.size()) * (sizeof(std::size_t) + sizeof(std::int32_t));
}

void QuickAccessCollection::Trace()
{
    ScrollableControl::Trace();
    // The vector holds plain pointers, so each pair is reported here and stays alive for as long
    // as its entry exists.
    for (const Icon& icon : m_icons)
    {
        GC::AddRoot(icon.source);
        GC::AddRoot(icon.clickArea);
    }
}

void QuickAccessCollection::InvalidateIcons()
{
    // Without an area there is nothing to lay out again. Both passes are requested because the
    // content size comes from the measure and the icon positions from the arrange.
    if (Element* area = GetArea())
    {
        area->InvalidateMeasure();
        area->InvalidateArrange();
    }
}

QuickAccessContainerControl::QuickAccessContainerControl(QuickAccessCollection* host)
    : ScrollableArea(host), m_host(host)
{
}

SizeF QuickAccessContainerControl::MeasureOverride(const SizeF& available)
{
    // Each source is measured at the fixed icon size, whatever space is available, and the result
    // is the size of the pages, not a sum over the children.
    const SizeF icon{static_cast<float>(m_host->GetIconWidth()), static_cast<float>(m_host->GetIconHeight())};
    for (const QuickAccessCollection::Icon& entry : m_host->GetIcons())
    {
        entry.clickArea->Measure(available);
        entry.source->Measure(icon);
    }
    return GetContentSize();
}

SizeF QuickAccessContainerControl::ArrangeOverride(const SizeF&)
{
    const std::vector<QuickAccessCollection::Icon>& icons = m_host->GetIcons();
    const std::int32_t rows = m_host->GetRows();
    const std::int32_t columns = m_host->GetColumns();
    const std::vector<Cell> cells = PlaceIcons(icons.size(), rows, columns);
    const std::int32_t width = m_host->GetIconWidth();
    const std::int32_t height = m_host->GetIconHeight();
    const std::int32_t pageWidth = m_host->GetPageWidth();
    // The cells are either as many as the icons or none at all, so the index is valid for both
    // lists; on a grid without cells no icon is arranged.
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const Cell& cell = cells[i];
        // In 64 bits: a layout's grid may be far larger than any screen.
        const std::int64_t x =
            static_cast<std::int64_t>(cell.page) * pageWidth + m_host->GetSlotX(cell.column);
        const std::int64_t y = m_host->GetSlotY(cell.row);
        // RectF takes left, right, top, bottom. The source covers the bare icon, while its click
        // area below also takes in parts of the gaps.
        icons[i].source->Arrange(RectF{static_cast<float>(x), static_cast<float>(x + std::max(width, 0)),
                                       static_cast<float>(y), static_cast<float>(y + std::max(height, 0))});
        // Neighbouring click areas meet in the middle of each gap; the left or upper one gets
        // the smaller half.
        std::int64_t left = x;
        std::int64_t right = x + width;
        std::int64_t top = y;
        std::int64_t bottom = y + height;
        if (cell.column > 0)
        {
            // A gap of 5 before this column gives it 5 - 2 = 3 units on its left, and the column
            // before it gets 5 / 2 = 2 on its right, so the two areas meet without a hole or an
            // overlap.
            const std::int32_t g = m_host->GetColumnSpacingAt(static_cast<std::size_t>(cell.column));
            left -= g - g / 2;
        }
        // Only gaps between two columns are shared out; the one after the last column, like the
        // one before the first, belongs to no click area.
        if (cell.column + 1 < columns)
            right += m_host->GetColumnSpacingAt(static_cast<std::size_t>(cell.column + 1)) / 2;
        if (cell.row > 0)
        {
            const std::int32_t h = m_host->GetRowSpacingAt(static_cast<std::size_t>(cell.row));
            top -= h - h / 2;
        }
        if (cell.row + 1 < rows)
            bottom += m_host->GetRowSpacingAt(static_cast<std::size_t>(cell.row + 1)) / 2;
        // A negative common spacing can push the edges past each other: width 10 with spacing -30
        // on both sides gives 10 - 30 = -20, which becomes an empty area instead of an inverted
        // one.
        icons[i].clickArea->Arrange(RectF{
            static_cast<float>(left), static_cast<float>(left + std::max<std::int64_t>(right - left, 0)),
            static_cast<float>(top), static_cast<float>(top + std::max<std::int64_t>(bottom - top, 0))});
    }
    return GetContentSize();
}

SizeF QuickAccessContainerControl::GetContentSize() const
{
    // Mended: no cell means nothing to show, and the width covers every page the placement fills
    // (the page count can be one short of it), so that every icon can be scrolled to.
    if (m_host->GetRows() <= 0 || m_host->GetColumns() <= 0)
        return SizeF{0.0f, 0.0f};
    // On a 2 x 3 grid ten icons give 2 from GetPageCount but 3 from the placement, whose first two
    // pages hold five and four. The larger value keeps the tenth icon within reach, and the float
    // product below cannot overflow an integer.
    const std::int32_t pages = std::max(m_host->GetPageCount(), m_host->GetPlacedPageCount());
    return SizeF{static_cast<float>(m_host->GetPageWidth()) * static_cast<float>(pages),
                 static_cast<float>(m_host->GetPageHeight())};
}

} // namespace Corvanth
