/*
 * Keeps one monitor per name in the GUI manager's named objects and runs its window's life through
 * m_window. Open fills the pointer and subscribes to the form's events; a close request leads to
 * the form's Close, and the closing event clears the pointer. Open and Toggle choose their course
 * by whether it is null.
 */
#include "WindowMonitor.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"

namespace Corvanth
{
namespace
{

std::string KeyOf(std::string_view name)
{
    return std::string(name) + WindowMonitor::kKeySuffix;
}

} // namespace

WindowMonitor::WindowMonitor(Element* parent) : m_parent(parent) {}

WindowMonitor::~WindowMonitor()
{
    m_window = nullptr;
    m_parent = nullptr;
}

WindowMonitor* WindowMonitor::Find(GuiManager* manager, std::string_view name)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    const auto& objects = manager->GetNamedObjects();
    const auto found = objects.find(KeyOf(name));
    return found != objects.end() ? dynamic_cast<WindowMonitor*>(found->second) : nullptr;
}

void WindowMonitor::Register(GuiManager* manager, std::string_view name, WindowMonitor* monitor)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    (*manager)[KeyOf(name)] = monitor;
}

Element* WindowMonitor::DesktopOf(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    return manager->GetDesktop();
}

ElementKeyMap WindowMonitor::LoadLayout(const char* layoutPath)
{
    return Element::FromFile(layoutPath, m_parent);
}

void WindowMonitor::RemoveLoaded(const ElementKeyMap& keys)
{
    // Only direct children of the parent are removed; named elements deeper in the layout go with
    // the subtree that holds them.
    for (const auto& [name, element] : keys)
        if (element->GetParentElement() == m_parent)
            Element::RemoveChild(m_parent, element);
}

void WindowMonitor::Open()
{
    if (m_window != nullptr)
    {
        // When the parent is no ContainerControl the open window stays where it is, and still no
        // second one is built.
        if (auto* parent = dynamic_cast<ContainerControl*>(m_window->GetParentElement()))
        {
            parent->BringChildToFront(m_window);
            parent->SetActiveChild(m_window);
        }
        return;
    }
    m_window = CreateWindow();
    // A null from CreateWindow leaves the monitor closed: OnOpened is not called, and the next
    // Open builds again.
    if (m_window == nullptr)
        return;
    m_window->Closing().Subscribe<&WindowMonitor::OnWindowClosing>(this);
    if (m_window != nullptr)
        m_window->CloseRequested().Subscribe<&WindowMonitor::OnWindowCloseRequested>(this);
    OnOpened();
}

void WindowMonitor::Close()
{
    // The pointer is not cleared here; the form's closing event does that through OnWindowClosing.
    if (m_window != nullptr)
        m_window->Close();
}

void WindowMonitor::Toggle()
{
    if (m_window != nullptr)
        m_window->Close();
    else
        Open();
}

void WindowMonitor::OnWindowClosing()
{
    // A repeated closing event finds the pointer null, so OnClosed does not run twice for one
    // window.
    if (m_window == nullptr)
        return;
    OnClosed();
    m_window = nullptr;
}

void WindowMonitor::OnWindowCloseRequested()
{
    if (m_window != nullptr)
        m_window->Close();
}

void WindowMonitor::Trace()
{
    // Both are raw pointers, so the collector learns of the window and the parent through this
    // call.
    GC::AddRoot(m_window);
    GC::AddRoot(m_parent);
}

} // namespace Corvanth
