#pragma once
// The base of window controllers that only need to know whether their own window is still
// open: bound to the window's closing, it records the close and forgets the window. Openers of
// such windows keep the controller and build a new one only when the old window is gone.
// Main thread.

#include "core/GCObject.h"

namespace Corvanth
{

class Form;

class WindowCloseListener : public virtual GCObject
{
public:
    bool IsOpen() const { return m_window != nullptr; }
    bool IsClosed() const { return m_closed; }
    Form* GetWindow() const { return m_window; }

    void OnClosing();

    void Trace() override;

protected:
    // A null window throws NullPointerException.
    explicit WindowCloseListener(Form* window);
    ~WindowCloseListener() override = default;

    // While the window is closing, before the listener forgets it.
    virtual void OnWindowClosed() {}

private:
    bool m_closed = false;
    Form* m_window;
};

} // namespace Corvanth
