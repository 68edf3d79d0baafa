#pragma once
// The small framed panel shown over a control while the mouse is on it. A manager shows at most
// one, registered among its named objects as "ActiveToolTip"; a new one closes the old. It lives
// on the desktop but is drawn after the whole tree, from the manager's Painted event, centred
// above its anchor and kept on the screen. Collectable; main thread.

#include "gui/ContainerControl.h"
#include "gui/TimerEventArgs.h"
#include "gui/ToolTipSource.h"

#include <string>

namespace Corvanth
{

class Desktop;
class GuiManager;
class Label;
class SBorder;

class ToolTip : public ContainerControl, public ToolTipPopup
{
public:
    // Added to desktop, never picked and never focused; its content goes into a shaded frame.
    ToolTip(Desktop* desktop, Element* owner);

    std::string_view GetTypeName() const override;
    // Drawn only by the overlay.
    void Paint(Painter* painter) override;
    void PaintChildren(Painter* painter) override;
    // Keeps only the size; where the tool tip stands is decided when it is drawn.
    void SetBounds(const RectF& rectangle) override;

    Element* GetPopupElement() override { return this; }
    Control* GetOwner() const override;
    void Anchor(Control* anchor) override;
    void Close() override;

    SBorder* GetFrame() const { return m_frame; }
    Element* GetOwnerElement() const { return m_owner; }
    Element* GetAnchor() const { return m_anchor; }

    // Closes the active tool tip of owner's manager and makes a new one for owner. A null owner
    // throws NullPointerException; a detached one std::invalid_argument "owner: Can't get manager.".
    static ToolTip* GetOrCreate(Element* owner);
    // A tool tip holding one centred label with the text, at most 320 wide.
    static ToolTip* ShowText(Element* owner, const std::u16string& text, Label*& label);
    static ToolTip* ShowText(Element* owner, const std::u16string& text);
    // A non-empty text becomes control's tool tip; an empty one removes it. A null control throws
    // NullPointerException.
    static void Attach(Control* control, const std::u16string& text);
    static void Detach(Control* control);
    // A null manager throws NullPointerException.
    static ToolTip* GetActive(GuiManager* manager);
    static void SetActive(ToolTip* toolTip, GuiManager* manager);
    static void CloseActive(ToolTip* toolTip);
    static bool IsShownFor(Element* element);
    static void CloseFor(Element* element);
    // Only while the tool tip is in an attached tree. A negative anchorWidth centres it over the
    // anchor's client width. A null anchor throws NullPointerException.
    static void SetAnchor(ToolTip* toolTip, Element* anchor, float gap, float horizontalOffset,
                          float verticalOffset, float anchorWidth);
    static void SetAnchor(ToolTip* toolTip, Element* anchor, float gap);

    // The Painted handler: places the tool tip by its anchor and paints its children there.
    void OnPaintedOverlay(GuiManager* sender, PaintEventArgs& args);

    std::size_t GetSize() const override { return sizeof(ToolTip); }
    void Trace() override;

protected:
    ~ToolTip() override = default;

private:
    SBorder* m_frame;
    Element* m_owner;
    float m_width = 0.0f;
    float m_height = 0.0f;
    Element* m_anchor = nullptr;
    float m_verticalGap = 0.0f;
    float m_horizontalOffset = 0.0f;
    float m_verticalOffset = 0.0f;
    float m_anchorWidth = 0.0f;
};

} // namespace Corvanth
