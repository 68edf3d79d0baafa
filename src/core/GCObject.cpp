#include "core/GCObject.h"

#include "core/GC.h"

#include <cstddef>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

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

// The engine heap: small objects come from size classes of 16 bytes carved out of large
// chunks and go back to their class's free list, so that making and dropping many objects a
// frame costs a list operation each, however scattered the garbage of the last collection was.
// Large objects, and every object in sanitized builds (which watch the system allocator), go to
// the system allocator. One lock guards the lists; the collector holds it through its sweep.
class EngineHeap
{
public:
    static void* Allocate(std::size_t size)
    {
        if (size == 0)
            size = 1;
        if (!kPooled || size > kLargestPooled)
            return AllocateLarge(size);
        const std::size_t sizeClass = (size - 1) / kGranule;
        Heap& heap = GetHeap();
        HeapGuard guard(heap);
        if (FreeSlot* slot = heap.free[sizeClass])
        {
            heap.free[sizeClass] = slot->next;
            return slot;
        }
        const std::size_t bytes = (sizeClass + 1) * kGranule;
        if (static_cast<std::size_t>(heap.chunkEnd - heap.chunkNext) < bytes)
            heap.NewChunk();
        void* memory = heap.chunkNext;
        heap.chunkNext += bytes;
        return memory;
    }

    static void Free(void* pointer, std::size_t size) noexcept
    {
        if (!pointer)
            return;
        if (size == 0)
            size = 1;
        if (!kPooled || size > kLargestPooled)
        {
            std::free(pointer);
            return;
        }
        const std::size_t sizeClass = (size - 1) / kGranule;
        Heap& heap = GetHeap();
        HeapGuard guard(heap);
        auto* slot = static_cast<FreeSlot*>(pointer);
        slot->next = heap.free[sizeClass];
        heap.free[sizeClass] = slot;
    }

    static void Hold()
    {
        GetHeap().lock.lock();
        t_holdsHeap = true;
    }

    static void Release() noexcept
    {
        t_holdsHeap = false;
        GetHeap().lock.unlock();
    }

private:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kPooled = false;
#else
    static constexpr bool kPooled = true;
#endif
    static constexpr std::size_t kGranule = alignof(std::max_align_t);
    static constexpr std::size_t kLargestPooled = 1024;
    static constexpr std::size_t kChunkBytes = 1 << 20;
    // Objects of a whole number of cache lines then start on one.
    static constexpr std::size_t kChunkAlignment = 64;

    struct FreeSlot
    {
        FreeSlot* next;
    };

    struct Heap
    {
        std::mutex lock;
        FreeSlot* free[kLargestPooled / kGranule] = {};
        unsigned char* chunkNext = nullptr;
        unsigned char* chunkEnd = nullptr;
        // The chunks stay reachable for leak checkers; they are never given back.
        std::vector<unsigned char*> chunks;

        void NewChunk()
        {
            chunks.reserve(chunks.size() + 1);
            auto* chunk = static_cast<unsigned char*>(std::aligned_alloc(kChunkAlignment, kChunkBytes));
            if (!chunk)
                throw std::bad_alloc();
            chunks.push_back(chunk);
            chunkNext = chunk;
            chunkEnd = chunk + kChunkBytes;
        }
    };

    // Takes the lock unless this thread holds it already (the sweep, and what its destructors
    // build and free).
    class HeapGuard
    {
    public:
        explicit HeapGuard(Heap& heap) : m_lock(heap.lock, std::defer_lock)
        {
            if (!t_holdsHeap)
                m_lock.lock();
        }

    private:
        std::unique_lock<std::mutex> m_lock;
    };

    static void* AllocateLarge(std::size_t size)
    {
        // Failure throws instead of yielding null, so no caller can go on with a missing object.
        void* memory = std::malloc(size);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }

    static Heap& GetHeap()
    {
        // Never destroyed: objects may be freed by the last collection at exit.
        alignas(Heap) static unsigned char storage[sizeof(Heap)];
        static Heap* heap = ::new (storage) Heap();
        return *heap;
    }

    static inline thread_local bool t_holdsHeap = false;
};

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
    return EngineHeap::Allocate(size);
}

void GCObject::FreeRaw(void* pointer, std::size_t size) noexcept
{
    EngineHeap::Free(pointer, size);
}

void GCObject::operator delete(void* pointer, std::size_t size) noexcept
{
    EngineHeap::Free(pointer, size);
}

void GCObject::HoldHeap()
{
    EngineHeap::Hold();
}

void GCObject::ReleaseHeap() noexcept
{
    EngineHeap::Release();
}

} // namespace Corvanth
