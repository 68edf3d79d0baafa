#pragma once
// Names a collectable object without keeping it alive; cleared when the target is destroyed.
// One weak reference per target is shared by every holder (GC::GetWeakReference). Any thread.

#include "core/GCObject.h"

#include <atomic>

namespace Corvanth
{

class WeakReference : public virtual GCObject
{
public:
    explicit WeakReference(GCObject* target);

    void SetTarget(GCObject* target);
    GCObject* Get() const { return m_target.load(std::memory_order_acquire); }
    bool IsExpired() const { return Get() == nullptr; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(WeakReference); }

    // Used by the collector: the first shared reference of a target, or a new one.
    static WeakReference* FindOrCreate(GCObject* target);
    // Clears every weak reference of a dying object.
    static void ClearTargetsOf(GCObject* target);
    static std::size_t GetRegisteredCount();

protected:
    ~WeakReference() override;

private:
    struct Links;

    static WeakReference* FindShared(GCObject* target);

    // Read by holders on any thread while the collector may clear it.
    std::atomic<GCObject*> m_target{nullptr};
    // The other references of the same target, in the order they took it; under the
    // registry's lock.
    WeakReference* m_previous = nullptr;
    WeakReference* m_next = nullptr;
};

} // namespace Corvanth
