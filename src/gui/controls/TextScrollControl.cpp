/*
 * Hands the multiline choice to the generic scroll control and builds the viewport, with the
 * parent text box as its owner.
 */
#include "gui/controls/TextScrollControl.h"

#include "core/GC.h"
#include "gui/controls/TextAreaContainer.h"
#include "gui/controls/TextBox.h"

namespace Corvanth
{

TextScrollControl::TextScrollControl(TextBox* parent, bool multiline)
    : ScrollableControl(parent, false, multiline)
{
}

ScrollableArea* TextScrollControl::CreateArea()
{
    return GC::New<TextAreaContainer>(this, dynamic_cast<TextBox*>(GetParent()));
}

} // namespace Corvanth
