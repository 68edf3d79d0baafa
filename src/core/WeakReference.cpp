#include "core/WeakReference.h"

#include "core/GC.h"

#include <map>
#include <mutex>

namespace Corvanth
{

namespace
{

// Recursive: clearing the references to a target sets each one's target under it.
struct WeakReferenceMap
{
    std::recursive_mutex lock;
    std::multimap<GCObject*, WeakReference*> entries;
};

WeakReferenceMap& GetMap()
{
    // Never destroyed: detached workers and late destructors may still reach it at exit.
    alignas(WeakReferenceMap) static unsigned char storage[sizeof(WeakReferenceMap)];
    static WeakReferenceMap* map = ::new (storage) WeakReferenceMap();
    return *map;
}

} // namespace

WeakReference::WeakReference(GCObject* target)
{
    SetTarget(target);
}

WeakReference::~WeakReference()
{
    SetTarget(nullptr);
}

void WeakReference::SetTarget(GCObject* target)
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    if (target)
    {
        map.entries.emplace(target, this);
        target->m_hadWeakReference = 1;
    }
    if (GCObject* old = m_target.load(std::memory_order_relaxed))
    {
        auto [begin, end] = map.entries.equal_range(old);
        for (auto entry = begin; entry != end; ++entry)
        {
            if (entry->second == this)
            {
                map.entries.erase(entry);
                break;
            }
        }
    }
    m_target.store(target, std::memory_order_release);
}

void WeakReference::Trace() {}

WeakReference* WeakReference::FindShared(GCObject* target)
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    auto [begin, end] = map.entries.equal_range(target);
    for (auto entry = begin; entry != end; ++entry)
    {
        if (!entry->second->IsOnStack())
            return entry->second;
    }
    return nullptr;
}

WeakReference* WeakReference::FindOrCreate(GCObject* target)
{
    if (!target)
        return GC::New<WeakReference>(nullptr);
    if (WeakReference* shared = FindShared(target))
        return shared;
    // Built outside the map's lock: building takes the object-set lock, which the collector
    // holds while destructors clear weak references under the map's lock. Of two built at once,
    // both callers get the first; the other is garbage.
    GC::New<WeakReference>(target);
    return FindShared(target);
}

void WeakReference::ClearTargetsOf(GCObject* target)
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    for (;;)
    {
        auto entry = map.entries.find(target);
        if (entry == map.entries.end())
            break;
        entry->second->SetTarget(nullptr);
    }
}

std::size_t WeakReference::GetRegisteredCount()
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    return map.entries.size();
}

} // namespace Corvanth
