#pragma once
// A panel that lays its children out in one row (horizontal) or one column, with a gap between
// consecutive children that take space, and fill children that share what the others leave.
// The base of the tab bar and the language selector. Collectable; main thread.

#include "gui/controls/Layout.h"

#include <cstdint>
#include <map>

namespace Corvanth
{

class Stack : public Layout
{
public:
    // Vertical unless horizontal; spacing 0, no fill children.
    explicit Stack(Element* parent, bool horizontal = false);

    // Setters invalidate the measure and the arrangement, also for the stored value.
    void SetHorizontal(bool horizontal);
    bool IsHorizontal() const { return m_horizontal; }
    void SetSpacing(std::int32_t spacing);
    std::int32_t GetSpacing() const { return m_spacing; }
    // NullPointerException; ArgumentException "item: Not a child." for another parent's element.
    void SetFill(Element* child, bool fill);
    // 1 for a fill child, else 0.
    float GetFill(const Element* child) const;

    std::string_view GetTypeName() const override;
    // "Fill" on each child of a layout.
    void ReadChildAttributes(Element* child, ElementXmlContext& context) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    void OnChildRemoved(Element* child) override;

    // True for a stack that only lays out its children; a derived panel with behaviour of its
    // own (the language selector) answers false.
    virtual bool IsPlainStack() const { return true; }

    std::size_t GetSize() const override { return sizeof(Stack); }
    void Trace() override;

    // The layout elements "Stack", "VStack" and "HStack": horizontal only for "HStack" unless a
    // "Horizontal" attribute says otherwise; "Spacing".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

protected:
    ~Stack() override = default;

private:
    bool IsFill(const Element* child) const;
    // The largest cross size among the children that take space along the main axis.
    float GetMaxCrossExtent();
    // Measures the children (lengths null) or fills one main-axis length per child without
    // measuring; answers the main-axis total.
    float DistributeMainAxis(float* lengths, const SizeF& available);

    float Main(const SizeF& size) const { return m_horizontal ? size.width : size.height; }
    float Cross(const SizeF& size) const { return m_horizontal ? size.height : size.width; }
    SizeF MakeSize(float main, float cross) const
    {
        return m_horizontal ? SizeF{main, cross} : SizeF{cross, main};
    }

    bool m_horizontal;
    std::int32_t m_spacing = 0;
    std::map<const Element*, bool> m_fill;
};

} // namespace Corvanth
