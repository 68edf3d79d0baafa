#include "core/GCObject.h"

#include "core/GC.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace Corvanth
{

namespace
{

struct TypeNameCache
{
    std::mutex lock;
    std::unordered_map<const std::type_info*, std::string> names;
};

TypeNameCache& GetTypeNameCache()
{
    alignas(TypeNameCache) static unsigned char storage[sizeof(TypeNameCache)];
    static TypeNameCache* cache = ::new (storage) TypeNameCache();
    return *cache;
}

std::string Demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}

// Classes report dotted, namespace-qualified names ("Corvanth.SdlDriver").
std::string Dotted(std::string_view name)
{
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at)
    {
        if (name.substr(at, 2) == "::")
        {
            dotted += '.';
            ++at;
        }
        else
            dotted += name[at];
    }
    return dotted;
}

} // namespace

GCObject::GCObject()
    : m_setSlot(0), m_markState(0), m_hasNativeDestructor(0), m_onStack(0), m_managesThreads(0),
      m_creationTime(0), m_hadWeakReference(0), m_constructionState(0)
{
    GC::Register(this);
}

GCObject::~GCObject()
{
    GC::Unregister(this);
}

std::uint8_t GCObject::GetMarkState() const
{
    return GC::GetMarkStateOf(this);
}

void GCObject::Trace() {}

void GCObject::KeepNativesAlive() {}

void GCObject::PauseThreads() {}

void GCObject::OnConstructionFailed() {}

std::string_view GCObject::GetTypeName() const
{
    const std::type_info& type = typeid(*this);
    TypeNameCache& cache = GetTypeNameCache();
    std::lock_guard lock(cache.lock);
    auto found = cache.names.find(&type);
    if (found == cache.names.end())
        found = cache.names.emplace(&type, Dotted(Demangle(type.name()))).first;
    return found->second;
}

std::size_t GCObject::GetSize() const
{
    return sizeof(GCObject);
}

std::size_t GCObject::GetExternalSize() const
{
    return 0;
}

void* GCObject::operator new(std::size_t size)
{
    return AllocateRaw(size);
}

void* GCObject::AllocateRaw(std::size_t size)
{
    // The system allocator stands in for the engine's pool; failure throws instead of yielding
    // null, so no caller can go on with a missing object.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void GCObject::operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

} // namespace Corvanth
