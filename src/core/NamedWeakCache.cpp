/*
 * Looks objects up by name through weak references and keeps a short strong list ordered by use.
 * Register and a successful lookup both pass through Touch, which alone reorders and trims that
 * list. Trace then reports both containers to the collector.
 */
#include "core/NamedWeakCache.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"

#include <algorithm>

namespace Corvanth
{

GCObject* NamedWeakCache::FindOfType(std::string_view name, TypeTest isCachedType)
{
    auto entry = m_names.find(name);
    if (entry == m_names.end())
        return nullptr;
    GCObject* target = entry->second->Get();
    if (target && isCachedType(target))
    {
        Touch(target);
        return target;
    }
    // A dead target and one of the wrong type end alike: the name is forgotten, so the next lookup
    // misses at once.
    m_names.erase(entry);
    return nullptr;
}

void NamedWeakCache::Register(GCObject* object, std::string_view name)
{
    if (!object)
        ThrowNullPointerException("##variable");
    WeakReference* weak = GC::GetWeakReference(object);
    auto entry = m_names.find(name);
    if (entry == m_names.end())
        m_names.emplace(std::string(name), weak);
    else
        entry->second = weak;
    Touch(object);
}

void NamedWeakCache::Touch(GCObject* object)
{
    auto found = std::find(m_recentlyUsed.begin(), m_recentlyUsed.end(), object);
    if (found != m_recentlyUsed.end())
    {
        // Moves the found entry to the back and keeps the order of the rest: touching A in [A, B,
        // C] gives [B, C, A].
        std::rotate(found, found + 1, m_recentlyUsed.end());
        return;
    }
    m_recentlyUsed.push_back(object);
    if (m_recentlyUsed.size() > kRecentlyUsedLimit)
        m_recentlyUsed.erase(m_recentlyUsed.begin());
}

void NamedWeakCache::Trace()
{
    // This keeps the weak reference objects themselves alive, since the map holds plain pointers
    // to them; their targets are kept only by the list below.
    for (const auto& [name, weak] : m_names)
        GC::AddRoot(weak);
    for (GCObject* object : m_recentlyUsed)
        GC::AddRoot(object);
}

} // namespace Corvanth
