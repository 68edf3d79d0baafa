/*
 * Picks the cursor name from the owner's current editable state and keeps the owner reachable for
 * the collector; a null owner is allowed.
 */
#include "gui/controls/TextAreaContainer.h"

#include "core/GC.h"
#include "gui/controls/TextBox.h"

namespace Corvanth
{

TextAreaContainer::TextAreaContainer(ScrollableControl* host, TextBox* owner)
    : ScrollableArea(host), m_owner(owner)
{
}

std::string_view TextAreaContainer::GetCursorName() const
{
    return m_owner != nullptr && m_owner->IsEditable() ? "Text" : "";
}

void TextAreaContainer::Trace()
{
    ScrollableArea::Trace();
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
