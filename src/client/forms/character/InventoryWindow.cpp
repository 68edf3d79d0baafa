#include "InventoryWindow.h"

#include "InventoryForm.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Element.h"
#include "gui/controls/Form.h"
#include "net/session/GameSession.h"

namespace Corvanth
{

InventoryWindow::InventoryWindow(Element* parent, GameSession* session) : m_parent(parent), m_session(session)
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    if (session == nullptr)
        ThrowNullPointerException("session");
}

bool InventoryWindow::IsOpen() const
{
    // Mended: a form that left its parent some other way (a layout's own close action) counts as
    // closed, so the toolbar button opens a new one instead of closing nothing.
    return m_form != nullptr && m_form->GetParentElement() != nullptr;
}

void InventoryWindow::Close()
{
    if (!IsOpen())
    {
        m_form = nullptr;
        return;
    }
    Form* form = m_form;
    m_form = nullptr;
    form->Close();
}

void InventoryWindow::Open(bool expanded)
{
    if (IsOpen())
    {
        if (expanded == m_expanded)
            return;
        Close();
    }
    m_expanded = expanded;
    const char* path = expanded ? kExpandedLayoutPath : kCompactLayoutPath;
    GC::New<InventoryForm>(Element::FromFile(path, m_parent), path, m_session, this);
}

void InventoryWindow::Trace()
{
    GC::AddRoot(m_form);
    GC::AddRoot(m_parent);
    GC::AddRoot(m_session);
}

} // namespace Corvanth
