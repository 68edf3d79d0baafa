#pragma once
// A collectable object that owns a copy of one delegate, so that a handler outlives the code
// that made it: the handlers that layouts bind to named events and the tool-tip sources of
// controls are such holders. Main thread.

#include "core/Delegate.h"
#include "core/GC.h"
#include "core/GCObject.h"

#include <cstddef>
#include <memory>

namespace Corvanth
{

template <typename TSender, typename TArgs>
class HandlerHolder : public virtual GCObject
{
public:
    using DelegateType = Delegate<TSender, TArgs>;

    explicit HandlerHolder(const DelegateType& handler)
        : m_storage(std::make_unique<std::max_align_t[]>((handler.GetSize() + sizeof(std::max_align_t) - 1) /
                                                         sizeof(std::max_align_t)))
    {
        m_handler = static_cast<DelegateType*>(handler.CopyTo(m_storage.get()));
    }

    bool IsAlive() const { return m_handler->IsAlive(); }
    // "Can't invoke this event handler!" once the handler's target is gone.
    void Invoke(TSender* sender, TArgs& args) const { m_handler->Call(sender, args); }
    const DelegateType& GetHandler() const { return *m_handler; }

    std::string_view GetTypeName() const override { return "HandlerHolder"; }
    std::size_t GetSize() const override { return sizeof(HandlerHolder); }
    std::size_t GetExternalSize() const override { return m_handler->GetSize(); }
    void Trace() override { m_handler->Trace(); }

protected:
    // The copy owns nothing that needs a destructor, like every delegate in a handler list.
    ~HandlerHolder() override = default;

private:
    std::unique_ptr<std::max_align_t[]> m_storage;
    DelegateType* m_handler = nullptr;
};

// The general handler that layout scripts and game code bind to a control's events by name.
using EventHandlerHolder = HandlerHolder<GCObject, EventArgs>;

} // namespace Corvanth
