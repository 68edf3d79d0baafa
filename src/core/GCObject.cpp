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
// the system allocator. Each thread keeps its own lists and takes no lock for them; shared lists
// behind them, under one lock, take what a thread holds beyond a limit and refill a thread that
// runs dry (the frame loop frees what workers made). The collector holds that lock through its
// sweep.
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
        if (t_cacheGone)
        {
            Heap& heap = GetHeap();
            HeapGuard guard(heap);
            return heap.Take(sizeClass);
        }
        SlotList& list = t_cache.lists[sizeClass];
        if (!list.first)
            Refill(list, sizeClass);
        return list.Pop();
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
        auto* slot = static_cast<FreeSlot*>(pointer);
        if (t_cacheGone)
        {
            Heap& heap = GetHeap();
            HeapGuard guard(heap);
            heap.lists[sizeClass].Push(slot);
            return;
        }
        SlotList& list = t_cache.lists[sizeClass];
        list.Push(slot);
        if (list.count > kCacheLimit)
            Spill(list, sizeClass);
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
    static constexpr std::size_t kClassCount = kLargestPooled / kGranule;
    static constexpr std::size_t kChunkBytes = 1 << 20;
    // Objects of a whole number of cache lines then start on one.
    static constexpr std::size_t kChunkAlignment = 64;
    // New slots are carved this many at a time; a thread keeps at most the limit of one class.
    static constexpr std::size_t kBatch = 32;
    static constexpr std::size_t kCacheLimit = 8192;

    struct FreeSlot
    {
        FreeSlot* next;
    };

    struct SlotList
    {
        FreeSlot* first = nullptr;
        FreeSlot* last = nullptr;
        std::size_t count = 0;

        void Push(FreeSlot* slot)
        {
            slot->next = first;
            first = slot;
            if (!last)
                last = slot;
            ++count;
        }

        FreeSlot* Pop()
        {
            FreeSlot* slot = first;
            first = slot->next;
            if (!first)
                last = nullptr;
            --count;
            return slot;
        }

        // Moves every slot of the other list to the front of this one, without visiting them.
        void Splice(SlotList& other)
        {
            if (!other.first)
                return;
            other.last->next = first;
            if (!last)
                last = other.last;
            first = other.first;
            count += other.count;
            other = SlotList{};
        }
    };

    struct Heap
    {
        std::mutex lock;
        SlotList lists[kClassCount];
        unsigned char* chunkNext = nullptr;
        unsigned char* chunkEnd = nullptr;
        // The chunks stay reachable for leak checkers; they are never given back.
        std::vector<unsigned char*> chunks;

        // A new slot of the class; under the lock.
        FreeSlot* Carve(std::size_t sizeClass)
        {
            const std::size_t bytes = (sizeClass + 1) * kGranule;
            if (static_cast<std::size_t>(chunkEnd - chunkNext) < bytes)
                NewChunk();
            auto* slot = reinterpret_cast<FreeSlot*>(chunkNext);
            chunkNext += bytes;
            return slot;
        }

        FreeSlot* Take(std::size_t sizeClass)
        {
            SlotList& list = lists[sizeClass];
            return list.first ? list.Pop() : Carve(sizeClass);
        }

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

    struct ThreadCache
    {
        SlotList lists[kClassCount];

        // A thread that ends gives its slots to the shared lists.
        ~ThreadCache()
        {
            t_cacheGone = true;
            Heap& heap = GetHeap();
            HeapGuard guard(heap);
            for (std::size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
                heap.lists[sizeClass].Splice(lists[sizeClass]);
        }
    };

    // Takes the whole shared list of the class, or new slots when it is empty.
    static void Refill(SlotList& list, std::size_t sizeClass)
    {
        Heap& heap = GetHeap();
        HeapGuard guard(heap);
        if (heap.lists[sizeClass].first)
        {
            list.Splice(heap.lists[sizeClass]);
            return;
        }
        for (std::size_t made = 0; made < kBatch; ++made)
            list.Push(heap.Carve(sizeClass));
    }

    // Gives the shared list the slots beyond half the limit (the most recently freed stay).
    static void Spill(SlotList& list, std::size_t sizeClass) noexcept
    {
        FreeSlot* keptLast = list.first;
        for (std::size_t kept = 1; kept < kCacheLimit / 2; ++kept)
            keptLast = keptLast->next;
        SlotList spilled;
        spilled.first = keptLast->next;
        spilled.last = list.last;
        spilled.count = list.count - kCacheLimit / 2;
        keptLast->next = nullptr;
        list.last = keptLast;
        list.count = kCacheLimit / 2;
        Heap& heap = GetHeap();
        HeapGuard guard(heap);
        heap.lists[sizeClass].Splice(spilled);
    }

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
    static thread_local ThreadCache t_cache;
    // Set once the thread's lists are gone: frees after that (at exit) use the shared lists.
    static inline thread_local bool t_cacheGone = false;
};

thread_local EngineHeap::ThreadCache EngineHeap::t_cache;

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
