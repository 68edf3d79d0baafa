#pragma once
// A paged grid of quick-access icons: pages of rows x columns cells side by side from left to
// right in a viewport that scrolls across them. Every icon is a source paired with a click area
// that makes its whole cell, gaps included, act on it. Collectable; main thread.

#include "gui/controls/ScrollableArea.h"
#include "gui/controls/ScrollableControl.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Corvanth
{

class ExtendedClickArea;
class QuickAccessItem;
class QuickAccessSource;

class QuickAccessCollection : public ScrollableControl
{
public:
    struct Icon
    {
        QuickAccessSource* source;
        ExtendedClickArea* clickArea;
    };
    struct SlotPosition
    {
        std::int32_t x;
        std::int32_t y;
        std::int32_t column;
        std::int32_t row;
        std::int32_t page;
    };

    // Without scroll bars; the icon size comes from "Gui/Controls/QuickAccessCollection.xml".
    explicit QuickAccessCollection(ContainerControl* parent);

    std::string_view GetTypeName() const override { return "QuickAccessCollection"; }
    ScrollableArea* CreateArea() override;

    void SetGrid(std::int32_t rows, std::int32_t columns);
    std::int32_t GetRows() const { return m_rows; }
    std::int32_t GetColumns() const { return m_columns; }
    // Each above 0, else ArgumentOutOfRangeException.
    void SetIconSize(std::int32_t width, std::int32_t height);
    std::int32_t GetIconWidth() const { return m_iconWidth; }
    std::int32_t GetIconHeight() const { return m_iconHeight; }
    void SetColumnSpacing(std::int32_t gap);
    void SetRowSpacing(std::int32_t gap);
    // The gap before a column (row); index columns (rows) is the gap after the last one.
    void SetColumnSpacingAt(std::size_t index, std::int32_t gap);
    void SetRowSpacingAt(std::size_t index, std::int32_t gap);
    std::int32_t GetColumnSpacingAt(std::size_t index) const;
    std::int32_t GetRowSpacingAt(std::size_t index) const;
    // The sum of the gaps before columns (rows) 0 to index.
    std::int32_t GetColumnOffset(std::size_t index) const;
    std::int32_t GetRowOffset(std::size_t index) const;
    std::int32_t GetSlotX(std::int32_t column) const;
    std::int32_t GetSlotY(std::int32_t row) const;
    SlotPosition GetSlotPosition(std::int32_t slot) const;
    std::int32_t GetPageWidth() const;
    std::int32_t GetPageHeight() const;
    // Saturates at the 32-bit range, as do the positions and page sizes.
    std::int32_t GetIconsPerPage() const;
    // At least 1; the first page counts one cell less than the others.
    std::int32_t GetPageCount() const;
    // The pages the icons' placement fills (it leaves cells of the last row empty).
    std::int32_t GetPlacedPageCount() const;
    std::int32_t GetCurrentPage() const;
    void ShowPage(std::int32_t page);

    // Index 0..count; a null item throws NullPointerException.
    void AddIcon(QuickAccessItem* item, std::size_t index, bool instant);
    void AddIcon(QuickAccessItem* item) { AddIcon(item, m_icons.size(), false); }
    void RemoveIconAt(std::size_t index);
    void RemoveIcon(QuickAccessItem* item);
    // InvalidOperationException "icon: Icon not found." when no icon shows the item.
    std::size_t IndexOfIcon(QuickAccessItem* item) const;
    QuickAccessItem* GetIconItem(std::size_t index) const;
    void ClearIcons();
    std::size_t GetIconCount() const { return m_icons.size(); }
    const std::vector<Icon>& GetIcons() const { return m_icons; }
    bool IsLastRow(std::int32_t index) const { return index + 1 == m_rows; }
    bool IsLastColumn(std::int32_t index) const { return index + 1 == m_columns; }

    // Layout reading: "IconWidth"/"IconHeight", "Rows"/"Columns", "Row<i>Spacing",
    // "Column<j>Spacing", "ColumnSpacing", "RowSpacing".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(QuickAccessCollection); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~QuickAccessCollection() override = default;

private:
    void InvalidateIcons();

    std::int32_t m_rows = 0;
    std::int32_t m_columns = 0;
    std::int32_t m_columnSpacing = 0;
    std::int32_t m_rowSpacing = 0;
    std::int32_t m_iconWidth = 0;
    std::int32_t m_iconHeight = 0;
    std::vector<Icon> m_icons;
    // Only the indexes given a gap: a layout may name one far out on a huge grid.
    std::map<std::size_t, std::int32_t> m_columnGaps;
    std::map<std::size_t, std::int32_t> m_rowGaps;
};

// The viewport of a collection: measures and places its icons page by page and reports the
// width of the pages they fill.
class QuickAccessContainerControl : public ScrollableArea
{
public:
    explicit QuickAccessContainerControl(QuickAccessCollection* host);

    std::string_view GetTypeName() const override { return "QuickAccessContainerControl"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    SizeF GetContentSize() const;

    std::size_t GetSize() const override { return sizeof(QuickAccessContainerControl); }

protected:
    ~QuickAccessContainerControl() override = default;

private:
    QuickAccessCollection* m_host;
};

} // namespace Corvanth
