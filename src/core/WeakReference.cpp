#include "core/WeakReference.h"

#include "core/GC.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Corvanth
{

namespace
{

// The weak references of one target, oldest first, linked through the references themselves.
struct Chain
{
    GCObject* target = nullptr;
    WeakReference* first = nullptr;
    WeakReference* last = nullptr;
};

// The chains by target: open addressing with linear probing, so that finding a target's
// references costs a hash and usually one cache line, and registering allocates nothing until
// the table grows. Removal shifts the following entries back, so there are no tombstones.
class ChainTable
{
public:
    Chain* Find(GCObject* target)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t index = IndexOf(target);; index = (index + 1) & Mask())
        {
            Chain& chain = m_slots[index];
            if (chain.target == target)
                return &chain;
            if (chain.target == nullptr)
                return nullptr;
        }
    }

    // Room for one more target without growing; throws std::bad_alloc before changing anything.
    void Reserve()
    {
        if ((m_used + 1) * 2 <= m_slots.size())
            return;
        std::vector<Chain> old(std::max<std::size_t>(64, m_slots.size() * 2));
        old.swap(m_slots);
        for (const Chain& chain : old)
        {
            if (chain.target == nullptr)
                continue;
            std::size_t index = IndexOf(chain.target);
            while (m_slots[index].target != nullptr)
                index = (index + 1) & Mask();
            m_slots[index] = chain;
        }
    }

    // The target's chain, added empty when it has none; Reserve must have made room.
    Chain& FindOrAdd(GCObject* target)
    {
        std::size_t index = IndexOf(target);
        while (m_slots[index].target != nullptr && m_slots[index].target != target)
            index = (index + 1) & Mask();
        Chain& chain = m_slots[index];
        if (chain.target == nullptr)
        {
            chain = Chain{target, nullptr, nullptr};
            ++m_used;
        }
        return chain;
    }

    void Erase(Chain* chain)
    {
        std::size_t hole = static_cast<std::size_t>(chain - m_slots.data());
        m_slots[hole] = Chain{};
        --m_used;
        for (std::size_t index = (hole + 1) & Mask(); m_slots[index].target != nullptr; index = (index + 1) & Mask())
        {
            // An entry moves into the hole when the hole lies on its probe path.
            std::size_t home = IndexOf(m_slots[index].target);
            if (((index - home) & Mask()) >= ((index - hole) & Mask()))
            {
                m_slots[hole] = m_slots[index];
                m_slots[index] = Chain{};
                hole = index;
            }
        }
    }

private:
    std::size_t Mask() const { return m_slots.size() - 1; }
    std::size_t IndexOf(const GCObject* target) const
    {
        const auto bits = static_cast<unsigned>(std::countr_zero(m_slots.size()));
        return static_cast<std::size_t>(
            ((reinterpret_cast<std::uintptr_t>(target) >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }

    std::vector<Chain> m_slots;
    std::size_t m_used = 0;
};

struct WeakReferenceMap
{
    std::mutex lock;
    ChainTable chains;
    std::size_t count = 0;
};

WeakReferenceMap& GetMap()
{
    // Never destroyed: detached workers and late destructors may still reach it at exit.
    alignas(WeakReferenceMap) static unsigned char storage[sizeof(WeakReferenceMap)];
    static WeakReferenceMap* map = ::new (storage) WeakReferenceMap();
    return *map;
}

} // namespace

// The chain operations run under the map's lock.
struct WeakReference::Links
{
    static void Unlink(WeakReferenceMap& map, WeakReference* reference)
    {
        GCObject* target = reference->m_target.load(std::memory_order_relaxed);
        if (!target)
            return;
        Chain* chain = map.chains.Find(target);
        if (reference->m_previous)
            reference->m_previous->m_next = reference->m_next;
        else
            chain->first = reference->m_next;
        if (reference->m_next)
            reference->m_next->m_previous = reference->m_previous;
        else
            chain->last = reference->m_previous;
        reference->m_previous = nullptr;
        reference->m_next = nullptr;
        --map.count;
        if (!chain->first)
            map.chains.Erase(chain);
    }

    static void Link(WeakReferenceMap& map, WeakReference* reference, GCObject* target)
    {
        Chain& chain = map.chains.FindOrAdd(target);
        reference->m_previous = chain.last;
        reference->m_next = nullptr;
        if (chain.last)
            chain.last->m_next = reference;
        else
            chain.first = reference;
        chain.last = reference;
        ++map.count;
        std::atomic_ref(target->m_hadWeakReference).store(1, std::memory_order_relaxed);
    }

    static WeakReference* FindShared(WeakReferenceMap& map, GCObject* target)
    {
        Chain* chain = map.chains.Find(target);
        for (WeakReference* reference = chain ? chain->first : nullptr; reference; reference = reference->m_next)
        {
            if (!reference->IsOnStack())
                return reference;
        }
        return nullptr;
    }
};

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
        map.chains.Reserve();
    Links::Unlink(map, this);
    if (target)
        Links::Link(map, this, target);
    m_target.store(target, std::memory_order_release);
}

void WeakReference::Trace() {}

WeakReference* WeakReference::FindShared(GCObject* target)
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    return Links::FindShared(map, target);
}

WeakReference* WeakReference::FindOrCreate(GCObject* target)
{
    if (!target)
        return GC::New<WeakReference>(nullptr);
    // An object that never had a reference needs no search; one linked meanwhile by another
    // thread is found under the lock below.
    if (std::atomic_ref(target->m_hadWeakReference).load(std::memory_order_relaxed) != 0)
    {
        if (WeakReference* shared = FindShared(target))
            return shared;
    }
    // Built outside the map's lock: building takes the object-set lock, which the collector
    // holds while destructors clear weak references under the map's lock. Of two built at once,
    // both callers get the first; the other stays without a target and is garbage.
    WeakReference* made = GC::New<WeakReference>(nullptr);
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    if (WeakReference* shared = Links::FindShared(map, target))
        return shared;
    map.chains.Reserve();
    Links::Link(map, made, target);
    made->m_target.store(target, std::memory_order_release);
    return made;
}

void WeakReference::ClearTargetsOf(GCObject* target)
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    Chain* chain = map.chains.Find(target);
    if (!chain)
        return;
    for (WeakReference* reference = chain->first; reference;)
    {
        WeakReference* next = reference->m_next;
        reference->m_previous = nullptr;
        reference->m_next = nullptr;
        reference->m_target.store(nullptr, std::memory_order_release);
        --map.count;
        reference = next;
    }
    map.chains.Erase(chain);
}

std::size_t WeakReference::GetRegisteredCount()
{
    WeakReferenceMap& map = GetMap();
    std::lock_guard lock(map.lock);
    return map.count;
}

} // namespace Corvanth
