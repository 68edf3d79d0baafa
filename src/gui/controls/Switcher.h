#pragma once
// A container that shows exactly one of its children, its active child, and hides the others
// without removing them: painting, hit testing and the per-frame update see only the active
// child. By default it is as large as its active child; it can size itself to the largest.
// Collectable; main thread.

#include "gui/ContainerControl.h"

#include <cstddef>

namespace Corvanth
{

class ElementXmlContext;

class Switcher : public ContainerControl
{
public:
    // Added to parent unless parent is null.
    explicit Switcher(Element* parent);

    std::string_view GetTypeName() const override { return "Switcher"; }
    // The new active child and the switcher are laid out again.
    void SetActiveChild(Element* child) override;
    // ArgumentOutOfRangeException "index: Out of range." at or past the count.
    Element* GetZOrderChild(std::size_t index) override;
    // 1 with an active child, else 0.
    std::size_t GetZOrderCount() const override;
    bool MeasuresLogicalChildren() const override { return !m_sizeToCurrentPage; }

    // False measures every child, so the switcher covers the largest.
    void SetSizeToCurrentPage(bool value);
    bool GetSizeToCurrentPage() const { return m_sizeToCurrentPage; }

    // The layout element "Switcher"; its XML children become its pages.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Switcher); }

protected:
    ~Switcher() override = default;

private:
    bool m_sizeToCurrentPage = true;
};

} // namespace Corvanth
