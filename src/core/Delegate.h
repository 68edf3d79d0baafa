#pragma once
// Handlers of events. Delegates are plain values copied into packed, immutable handler lists
// and never destroyed one by one, so they hold nothing that needs a destructor. A subscription
// reaches its target only through a weak reference: subscribing never keeps the target alive.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>

namespace Corvanth
{

// What a handler list needs of any delegate, whatever its signature.
class DelegateBase : public Traceable
{
public:
    virtual bool IsAlive() const = 0;
    // True when the other delegate stands for the same handler on the same target.
    virtual bool Equals(const DelegateBase* other) const = 0;
    virtual std::size_t GetSize() const = 0;
    // Copy-constructs this delegate at the destination inside a handler list.
    virtual DelegateBase* CopyTo(void* destination) const = 0;

protected:
    DelegateBase() = default;
    DelegateBase(const DelegateBase&) = default;
    ~DelegateBase() = default;

    // Whether the other delegate is of this one's very class. The class records are compared by
    // address, not by name: clang names same-named classes in the anonymous namespaces of two
    // files alike, and libstdc++ compares those names, so the two handlers matched each other.
    bool IsSameClass(const DelegateBase* other) const
    {
        return other != nullptr && &typeid(*other) == &typeid(*this);
    }
};

// The handler of one signature: a sender type and an argument type.
template <typename TSender, typename TArgs>
class Delegate : public DelegateBase
{
public:
    virtual void Invoke(TSender* sender, TArgs& args) const = 0;
    // One step of a raise in one dispatch: calls the handler when it is alive and returns the
    // delegate's size, the distance to the next one in a handler list.
    virtual std::size_t RaiseStep(TSender* sender, TArgs& args) const
    {
        if (IsAlive())
            Invoke(sender, args);
        return GetSize();
    }

    void Call(TSender* sender, TArgs& args) const
    {
        if (!IsAlive())
            ThrowCannotInvokeEventHandler();
        Invoke(sender, args);
    }

protected:
    Delegate() = default;
    Delegate(const Delegate&) = default;
    ~Delegate() = default;
};

// The delegate of every subscription: holds the shared weak reference of its target.
template <typename TSender, typename TArgs>
class MemberDelegate : public Delegate<TSender, TArgs>
{
public:
    void Trace() override
    {
        if (m_weakTarget)
            GC::AddRoot(m_weakTarget);
    }
    bool IsAlive() const override { return m_weakTarget && m_weakTarget->Get() != nullptr; }
    bool Equals(const DelegateBase* other) const override
    {
        if (!this->IsSameClass(other))
            return false;
        return static_cast<const MemberDelegate*>(other)->GetTargetObject() == GetTargetObject();
    }

    // The target converted to the handler's class; null for another class or a dead target.
    template <typename T>
    T* GetTarget() const
    {
        return dynamic_cast<T*>(GetTargetObject());
    }
    GCObject* GetTargetObject() const { return m_weakTarget ? m_weakTarget->Get() : nullptr; }

protected:
    explicit MemberDelegate(GCObject* target) : m_weakTarget(GC::GetWeakReference(target)) {}
    MemberDelegate(const MemberDelegate&) = default;
    ~MemberDelegate() = default;

private:
    WeakReference* m_weakTarget;
};

template <typename T>
struct MemberFunctionClass;
template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*)(A...)>
{
    using Type = C;
};
template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*)(A...) noexcept>
{
    using Type = C;
};
template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*)(A...) const>
{
    using Type = const C;
};
template <typename R, typename C, typename... A>
struct MemberFunctionClass<R (C::*)(A...) const noexcept>
{
    using Type = const C;
};

template <auto Handler>
using HandlerTarget = std::remove_const_t<typename MemberFunctionClass<decltype(Handler)>::Type>;

// One delegate class per handler: the handler may take nothing, the sender, the argument, or
// both. The target's own pointer is kept beside its weak reference so that a call needs no
// run-time conversion; it is used only while the weak reference still names the target.
template <auto Handler, typename TSender, typename TArgs>
class MethodDelegate final : public MemberDelegate<TSender, TArgs>
{
public:
    using Target = HandlerTarget<Handler>;

    explicit MethodDelegate(Target* target) : MemberDelegate<TSender, TArgs>(target), m_object(target) {}
    MethodDelegate(const MethodDelegate&) = default;

    std::size_t GetSize() const override { return sizeof(MethodDelegate); }
    DelegateBase* CopyTo(void* destination) const override
    {
        return ::new (destination) MethodDelegate(*this);
    }

    std::size_t RaiseStep(TSender* sender, TArgs& args) const override
    {
        if (MethodDelegate::IsAlive())
            MethodDelegate::Invoke(sender, args);
        return sizeof(MethodDelegate);
    }

    void Invoke(TSender* sender, TArgs& args) const override
    {
        if constexpr (std::is_invocable_v<decltype(Handler), Target*, TSender*, TArgs&>)
            (m_object->*Handler)(sender, args);
        else if constexpr (std::is_invocable_v<decltype(Handler), Target*, TArgs&>)
            (m_object->*Handler)(args);
        else if constexpr (std::is_invocable_v<decltype(Handler), Target*, TSender*>)
            (m_object->*Handler)(sender);
        else
            (m_object->*Handler)();
    }

private:
    Target* m_object;
};

} // namespace Corvanth
