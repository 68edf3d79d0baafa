#pragma once
// A label that behaves as a hyperlink: it turns brighter while it is under the mouse or focused and
// raises LinkClick on a left click instead of the plain click. Layouts make it from "LinkLabel".
// Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/controls/Label.h"

namespace Corvanth
{

class LinkLabel : public Label
{
public:
    explicit LinkLabel(ContainerControl* parent);

    // The colour of the state last painted: normal until it has been painted hot.
    void ApplyStyle() override;
    std::string_view GetTypeName() const override;
    // Hot while attached and either the element under the mouse or the focused one.
    void Paint(Painter* painter) override;
    // Left: LinkClick, and the click is handled; any other button: the plain click.
    void OnClick(MouseButtonEventArgs& args) override;
    // A left press stays with the link and does not reach the parent.
    void OnMouseDown(MouseButtonEventArgs& args) override;
    virtual void OnLinkClick(EventArgs& args);

    bool IsHot() const { return m_hot; }
    Event<LinkLabel, EventArgs>& LinkClick() { return m_linkClick; }

    static Element* CreateFromXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(LinkLabel); }
    void Trace() override;

protected:
    ~LinkLabel() override = default;

private:
    void ApplyColor();

    Event<LinkLabel, EventArgs> m_linkClick;
    bool m_hot = false;
};

} // namespace Corvanth
