/*
 * Ties a controller to its window's closing event, which clears the window pointer and so ends
 * IsOpen.
 */
#include "WindowCloseListener.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/Form.h"

namespace Corvanth
{

WindowCloseListener::WindowCloseListener(Form* window) : m_window(window)
{
    if (window == nullptr)
        ThrowNullPointerException("##variable");
    window->Closing().Subscribe<&WindowCloseListener::OnClosing>(this);
}

void WindowCloseListener::OnClosing()
{
    m_closed = true;
    // The hook runs with IsClosed already true and GetWindow still giving the form.
    OnWindowClosed();
    m_window = nullptr;
}

void WindowCloseListener::Trace()
{
    GC::AddRoot(m_window);
}

} // namespace Corvanth
