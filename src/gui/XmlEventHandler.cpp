/*
 * Runs a layout script when its delegate is invoked and reports standard exceptions on the error
 * stream. The delegate roots the handler, which in turn roots the script and the element.
 */
#include "gui/XmlEventHandler.h"

#include "core/GC.h"
#include "gui/Element.h"
#include "gui/LayoutCommand.h"

#include <exception>
#include <iostream>
#include <new>

namespace Corvanth
{

XmlEventHandler::XmlEventHandler(BlockCommand* script) : m_script(script) {}

void XmlEventHandler::Run()
{
    // The element is set after construction, so a run before SetElement does nothing.
    if (!m_element || !m_script || !m_element->IsAttached())
        return;
    try
    {
        m_script->Run();
    }
    catch (const std::exception& error)
    {
        // A faulty script must not end the frame that raised its event.
        std::cerr << "GUI script error: " << error.what() << std::endl;
    }
}

void XmlEventHandler::Trace()
{
    GC::AddRoot(m_script);
    GC::AddRoot(m_element);
}

void XmlEventDelegate::Trace()
{
    GC::AddRoot(m_handler);
}

bool XmlEventDelegate::Equals(const DelegateBase* other) const
{
    // The class test must come first, because the static_cast is valid only after it.
    return IsSameClass(other) && static_cast<const XmlEventDelegate*>(other)->m_handler == m_handler;
}

DelegateBase* XmlEventDelegate::CopyTo(void* destination) const
{
    return ::new (destination) XmlEventDelegate(*this);
}

void XmlEventDelegate::Invoke(GCObject*, EventArgs&) const
{
    m_handler->Run();
}

} // namespace Corvanth
