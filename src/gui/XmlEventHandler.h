#pragma once
// The handler that runs a layout's "Event" script when its element raises the event. An exception
// from the script ends that script only: it is written as one line "GUI script error: <text>" and
// the raise (and the frame) goes on. Collectable; main thread.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class BlockCommand;
class Element;

class XmlEventHandler final : public virtual GCObject
{
public:
    explicit XmlEventHandler(BlockCommand* script);

    BlockCommand* GetScript() const { return m_script; }
    Element* GetElement() const { return m_element; }
    void SetElement(Element* element) { m_element = element; }

    // Runs the script while the element is attached to the desktop; otherwise nothing.
    void Run();

    std::string_view GetTypeName() const override { return "XmlEventHandler"; }
    std::size_t GetSize() const override { return sizeof(XmlEventHandler); }
    void Trace() override;

private:
    BlockCommand* m_script;
    Element* m_element = nullptr;
};

// The delegate through which an element's event list holds an XmlEventHandler: it keeps the
// handler alive, since nothing else does.
class XmlEventDelegate final : public Delegate<GCObject, EventArgs>
{
public:
    explicit XmlEventDelegate(XmlEventHandler* handler) : m_handler(handler) {}
    XmlEventDelegate(const XmlEventDelegate&) = default;

    XmlEventHandler* GetHandler() const { return m_handler; }

    void Trace() override;
    bool IsAlive() const override { return m_handler != nullptr; }
    bool Equals(const DelegateBase* other) const override;
    std::size_t GetSize() const override { return sizeof(XmlEventDelegate); }
    DelegateBase* CopyTo(void* destination) const override;
    void Invoke(GCObject* sender, EventArgs& args) const override;

private:
    XmlEventHandler* m_handler;
};

} // namespace Corvanth
