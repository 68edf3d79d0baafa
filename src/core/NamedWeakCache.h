#pragma once
// Remembers collectable objects by name without keeping all of them alive: the names hold weak
// references, and only the sixteen most recently used objects are held strongly, so recently
// used data survives a collection and older data lives only while something else uses it.
// Main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class NamedWeakCache : public virtual GCObject
{
public:
    static constexpr std::size_t kRecentlyUsedLimit = 16;

    NamedWeakCache() = default;

    // The live object of type T under the name, which becomes the most recently used; null when
    // the name is unknown, its object was collected or is not a T (the entry is then dropped).
    template <typename T>
    T* Find(std::string_view name)
    {
        return dynamic_cast<T*>(FindOfType(
            name, +[](GCObject* object) { return dynamic_cast<T*>(object) != nullptr; }));
    }
    // Stores the object under the name (replacing an earlier entry) and marks it just used.
    // Throws NullPointerException for a null object.
    void Register(GCObject* object, std::string_view name);
    // Marks the object as just used; past the limit the least recently used one is let go.
    void Touch(GCObject* object);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(NamedWeakCache); }

protected:
    ~NamedWeakCache() override = default;

private:
    using TypeTest = bool (*)(GCObject* object);

    GCObject* FindOfType(std::string_view name, TypeTest isCachedType);

    // Byte-wise, case-sensitive names.
    std::map<std::string, WeakReference*, std::less<>> m_names;
    // Least recently used first.
    std::vector<GCObject*> m_recentlyUsed;
};

} // namespace Corvanth
