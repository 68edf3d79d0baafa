#pragma once
// One page of a switcher: a plain container that may live only inside a Switcher. Layouts make it
// from "Page" and "TabPage"; a "TabPage" keeps its content 5 units from its edges. Collectable;
// main thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class ElementXmlContext;

class Page : public ContainerControl
{
public:
    // Added to parent unless parent is null; a parent that is not a Switcher throws
    // NotSupportedException.
    explicit Page(Element* parent);

    std::string_view GetTypeName() const override { return "Page"; }
    // NotSupportedException "Pages must be parented to Switcher controls, if anything." for a
    // parent that is not a Switcher; detaching is allowed.
    void SetParentInternal(Element* parent) override;

    // "Pages may only be children of Switcher controls." outside a switcher.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Page); }

protected:
    ~Page() override = default;
};

} // namespace Corvanth
