#pragma once
// The delegate that a control puts into one of its events when a general handler is bound to
// the event by name: it keeps the holder alive and forwards each raise to it. One instance per
// event signature.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/GC.h"
#include "gui/HandlerHolder.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace Corvanth
{

template <typename TSender, typename TArgs>
class EventHandlerAdapter final : public Delegate<TSender, TArgs>
{
    static_assert(std::is_base_of_v<EventArgs, TArgs>, "the general handler takes EventArgs");

public:
    explicit EventHandlerAdapter(EventHandlerHolder* holder) : m_holder(holder) {}
    EventHandlerAdapter(const EventHandlerAdapter&) = default;

    EventHandlerHolder* GetHolder() const { return m_holder; }

    void Trace() override { GC::AddRoot(m_holder); }
    bool IsAlive() const override { return m_holder && m_holder->IsAlive(); }
    bool Equals(const DelegateBase* other) const override
    {
        return this->IsSameClass(other) &&
               static_cast<const EventHandlerAdapter*>(other)->m_holder == m_holder;
    }
    std::size_t GetSize() const override { return sizeof(EventHandlerAdapter); }
    DelegateBase* CopyTo(void* destination) const override
    {
        return ::new (destination) EventHandlerAdapter(*this);
    }
    // "Can't invoke this event handler!" when the holder's handler died after the alive test.
    void Invoke(TSender* sender, TArgs& args) const override { m_holder->Invoke(sender, args); }

private:
    EventHandlerHolder* m_holder;
};

} // namespace Corvanth
