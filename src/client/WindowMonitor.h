#pragma once
// Keeps the one window of a kind: registered in the GUI manager's named objects under the
// window's name followed by "__BasicMonitor", it builds its window on the first Open, brings the
// open one forward on a second, and forgets it when the window closes. The window holds the
// monitor only weakly, so a window never keeps its monitor alive. Main thread.

#include "core/EventArgs.h"
#include "core/GC.h"
#include "core/GCObject.h"
#include "gui/ElementXmlContext.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class Element;
class Form;
class GuiManager;

class WindowMonitor : public virtual GCObject
{
public:
    static constexpr const char* kKeySuffix = "__BasicMonitor";

    // The monitor registered under the name, or null when there is none or the object there is
    // no monitor. A null manager throws NullPointerException.
    static WindowMonitor* Find(GuiManager* manager, std::string_view name);
    // Replaces what was registered under the name.
    static void Register(GuiManager* manager, std::string_view name, WindowMonitor* monitor);
    // The getter of a monitored window: the registered monitor of that type, else a new one
    // under the manager's desktop, registered.
    template <typename T>
    static T* Get(GuiManager* manager, std::string_view name)
    {
        if (auto* found = dynamic_cast<T*>(Find(manager, name)))
            return found;
        T* monitor = GC::New<T>(DesktopOf(manager));
        Register(manager, name, monitor);
        return monitor;
    }

    // Builds the window, or makes the open one the desktop's current window. A failure while
    // building propagates and leaves no window, so the next Open tries again.
    void Open();
    // Closes the open window; nothing without one.
    void Close();
    void Toggle();

    Form* GetWindow() const { return m_window; }
    bool IsOpen() const { return m_window != nullptr; }
    Element* GetParent() const { return m_parent; }

    void OnWindowClosing();
    void OnWindowCloseRequested();

    void Trace() override;

protected:
    explicit WindowMonitor(Element* parent);
    ~WindowMonitor() override;

    // The new window's form, or null.
    virtual Form* CreateWindow() = 0;
    // Loads the layout under the parent and builds its controller from the layout's names (the
    // controller hands back the form); when that fails, what was loaded leaves the parent again.
    template <typename Controller>
    Controller* BuildWindow(const char* layoutPath, Form*& form)
    {
        const ElementKeyMap keys = LoadLayout(layoutPath);
        try
        {
            return GC::New<Controller>(keys, form);
        }
        catch (...)
        {
            form = nullptr;
            RemoveLoaded(keys);
            throw;
        }
    }
    virtual void OnOpened() {}
    // While the window is closing, before the monitor forgets it.
    virtual void OnClosed() {}

private:
    static Element* DesktopOf(GuiManager* manager);
    ElementKeyMap LoadLayout(const char* layoutPath);
    void RemoveLoaded(const ElementKeyMap& keys);

    Form* m_window = nullptr;
    Element* m_parent;
};

} // namespace Corvanth
