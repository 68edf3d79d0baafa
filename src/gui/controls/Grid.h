#pragma once
// A panel that places its children in cells of columns and rows whose sizes are automatic (the
// largest child), fixed, or a weighted share of the space the others leave. Only children given a
// cell take part. Collectable; main thread.

#include "gui/controls/Layout.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

namespace Corvanth
{

struct GridLength
{
    enum Kind : std::int32_t
    {
        Auto = 0,
        Fixed = 1,
        Star = 2,
    };

    Kind kind = Auto;
    // Pixels for Fixed, the weight for Star, a quiet NaN for Auto.
    float value = std::numeric_limits<float>::quiet_NaN();
};

// One column or row: its length, and where the last layout pass put it.
struct GridDefinition
{
    GridLength length;
    float offset = 0.0f;
    float size = 0.0f;
};

class Grid : public Layout
{
public:
    enum Axis : std::int32_t
    {
        Columns = 0,
        Rows = 1,
    };

    // No cells and no definitions.
    explicit Grid(Element* parent);

    // Grows that axis to index + 1 definitions (new ones Auto) and stores the length.
    // ArgumentOutOfRangeException "index: Value out of range." from kMaxDefinitions on.
    void SetDefinition(Axis axis, std::uint32_t index, const GridLength& length);
    void SetColumnDefinition(std::uint32_t index, const GridLength& length);
    void SetRowDefinition(std::uint32_t index, const GridLength& length);
    void SetColumnDefinition(std::uint32_t index, std::string_view text);
    void SetRowDefinition(std::uint32_t index, std::string_view text);
    // InvalidOperationException "Grid position out of range." past the end.
    const GridDefinition& GetDefinition(Axis axis, std::uint32_t index) const;
    std::size_t GetDefinitionCount(Axis axis) const { return m_definitions[axis].size(); }

    // Gives the child a cell (column and row 0) if it has none, then sets one index.
    // NullPointerException; ArgumentException "item: Not a child." for another parent's element.
    void SetChildPosition(Element* child, Axis axis, std::int32_t index);
    void SetChildColumn(Element* child, std::int32_t column);
    void SetChildRow(Element* child, std::int32_t row);

    // "" or "Auto"; "*" or "<weight>*"; else a fixed size. A number that does not convert throws
    // a std::bad_cast whose text is "bad cast".
    static GridLength ParseLength(std::string_view text);

    std::string_view GetTypeName() const override;
    // "Column" and "Row" on each child of a layout; a cell outside the definitions fails the load
    // with "Grid position out of range.".
    void ReadChildAttributes(Element* child, ElementXmlContext& context) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    void OnChildRemoved(Element* child) override;

    std::size_t GetSize() const override { return sizeof(Grid); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

    // The layout element "Grid": "Row<n>" and "Column<n>" attributes define the rows and columns.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    // Far more columns or rows than any layout uses; keeps a bad index from allocating gigabytes.
    static constexpr std::uint32_t kMaxDefinitions = 4096;

protected:
    ~Grid() override = default;

private:
    struct CellPosition
    {
        std::int32_t column = 0;
        std::int32_t row = 0;
    };

    // Both passes run one routine: space is the available size when measuring, else the final size.
    SizeF RunLayoutPass(const SizeF& space, bool measuring);
    bool IsInside(const CellPosition& position) const;
    bool IsInStarCell(const CellPosition& position) const;
    // The space offered to a child: on each axis of two or more definitions, a Fixed cell gives
    // its value and, when leftover is given, a Star cell gives the leftover.
    SizeF CellConstraint(const CellPosition& position, const SizeF& available, const float* leftover) const;
    void InvalidateLayoutPass();

    std::map<const Element*, CellPosition> m_positions;
    std::array<std::vector<GridDefinition>, 2> m_definitions;
    // A code-built child outside the definitions is left out of the layout; this keeps the report
    // to one line until the cells or the definitions change.
    bool m_reportedOutOfRange = false;
};

} // namespace Corvanth
