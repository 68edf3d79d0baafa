#pragma once
// How a control finds the tool tip it shows: the tool-tip source is a collectable holder of one
// handler that, asked with the control, puts the tool tip to show into the request. The tool tip
// itself is a control of the controls library; the GUI core sees it through ToolTipPopup.
// Main thread.

#include "core/EventArgs.h"
#include "gui/HandlerHolder.h"

namespace Corvanth
{

class Control;
class Element;
class GuiManager;

// What the GUI core needs of a tool tip; the tool-tip control implements it.
class ToolTipPopup
{
public:
    // The tool tip as an element of the tree.
    virtual Element* GetPopupElement() = 0;
    // The control the tool tip belongs to.
    virtual Control* GetOwner() const = 0;
    // Places the tool tip beside anchor and starts its fade-in afresh.
    virtual void Anchor(Control* anchor) = 0;
    // Takes the tool tip off the screen.
    virtual void Close() = 0;

protected:
    ~ToolTipPopup() = default;
};

class ToolTipRequestEventArgs : public EventArgs
{
public:
    ToolTipPopup* GetResult() const { return m_result; }
    void SetResult(ToolTipPopup* toolTip) { m_result = toolTip; }

private:
    ToolTipPopup* m_result = nullptr;
};

using ToolTipSource = HandlerHolder<Control, ToolTipRequestEventArgs>;

// The tool tip that is showing, registered in the manager under "ActiveToolTip", or null.
ToolTipPopup* GetActiveToolTip(GuiManager* manager);

} // namespace Corvanth
