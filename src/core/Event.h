#pragma once
// An event member of a collectable object: the current handler list of one signature. Any
// thread may subscribe, unsubscribe and raise; raising takes no lock and allocates nothing.
// The owner's Trace passes the event to GC::TraceMember.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/EventHandlerList.h"

#include <atomic>
#include <new>
#include <utility>

namespace Corvanth
{

class EventBase : public Traceable
{
public:
    EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    // Traces the live delegates and replaces the list by one without the dead ones.
    void Trace() override;

    EventHandlerList* GetHandlerList() const { return m_handlers.load(std::memory_order_acquire); }
    bool HasHandlers() const { return GetHandlerList() != nullptr; }

protected:
    ~EventBase() = default;

private:
    friend class EventHandlerList;

    std::atomic<EventHandlerList*> m_handlers{nullptr};
};

template <typename TSender = GCObject, typename TArgs = EventArgs>
class Event : public EventBase
{
public:
    using DelegateType = Delegate<TSender, TArgs>;

    // Calls every live handler in subscription order, on the list as it was when the raise
    // began. A handler's exception leaves the raise at once.
    void Raise(TSender* sender, TArgs& args) const
    {
        const EventHandlerList* list = GetHandlerList();
        if (!list)
            return;
        std::uint32_t end = list->GetByteCount();
        for (std::uint32_t offset = 0; offset < end;)
        {
            const auto* handler = static_cast<const DelegateType*>(list->DelegateAt(offset));
            offset += static_cast<std::uint32_t>(handler->RaiseStep(sender, args));
        }
    }
    void Raise(TSender* sender, TArgs&& args) const { Raise(sender, args); }

    // event.Subscribe<&Window::OnClosed>(window)
    template <auto Handler>
    void Subscribe(HandlerTarget<Handler>* target)
    {
        EventHandlerList::Append(*this, MethodDelegate<Handler, TSender, TArgs>(target));
    }
    template <auto Handler>
    void Unsubscribe(HandlerTarget<Handler>* target)
    {
        EventHandlerList::RemoveMatching(*this, MethodDelegate<Handler, TSender, TArgs>(target));
    }
    void Subscribe(const DelegateType& eventHandler) { EventHandlerList::Append(*this, eventHandler); }
    void Unsubscribe(const DelegateType& eventHandler)
    {
        EventHandlerList::RemoveMatching(*this, eventHandler);
    }
};

} // namespace Corvanth
