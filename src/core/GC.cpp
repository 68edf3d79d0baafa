#include "core/GC.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "core/Text.h"
#include "core/WeakReference.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kUnmarked = 0;
constexpr std::uint8_t kExamined = 1;
constexpr std::uint8_t kMarked = 2;
// The two bytes that stand for "marked" in turn; 0 and 1 keep their own meaning.
constexpr std::uint8_t kMarkValueA = 2;
constexpr std::uint8_t kMarkValueB = 3;
constexpr std::size_t kTopTypeLines = 30;
constexpr std::uint32_t kRecentMilliseconds = 60000;
constexpr std::size_t kSweepPrefetchDistance = 16;

struct TypeTotals
{
    std::size_t count = 0;
    std::size_t bytes = 0;
};

// Nodes of the native-destructor set come from chunks of their own, so that the collector's walk
// over it stays within few cache lines. Used only under the native-destructor lock (or while
// the world is stopped).
template <typename T>
class NodePool
{
public:
    using value_type = T;

    NodePool() = default;
    template <typename U>
    NodePool(const NodePool<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count != 1)
            return std::allocator<T>().allocate(count);
        Chunks& chunks = GetChunks();
        if (!chunks.free)
            chunks.Grow();
        FreeNode* node = chunks.free;
        chunks.free = node->next;
        return reinterpret_cast<T*>(node);
    }

    void deallocate(T* pointer, std::size_t count) noexcept
    {
        if (count != 1)
        {
            std::allocator<T>().deallocate(pointer, count);
            return;
        }
        Chunks& chunks = GetChunks();
        auto* node = reinterpret_cast<FreeNode*>(pointer);
        node->next = chunks.free;
        chunks.free = node;
    }

    friend bool operator==(const NodePool&, const NodePool&) noexcept { return true; }

private:
    static constexpr std::size_t kNodesPerChunk = 4096;

    union FreeNode
    {
        FreeNode* next;
        alignas(T) unsigned char storage[sizeof(T)];
    };

    struct Chunks
    {
        std::vector<std::unique_ptr<FreeNode[]>> blocks;
        FreeNode* free = nullptr;

        void Grow()
        {
            blocks.push_back(std::make_unique<FreeNode[]>(kNodesPerChunk));
            FreeNode* block = blocks.back().get();
            // Threaded so that consecutive allocations get ascending addresses.
            for (std::size_t index = kNodesPerChunk; index-- > 0;)
            {
                block[index].next = free;
                free = &block[index];
            }
        }
    };

    static Chunks& GetChunks()
    {
        alignas(Chunks) static unsigned char storage[sizeof(Chunks)];
        static Chunks* chunks = ::new (storage) Chunks();
        return *chunks;
    }
};

// The object set: a table in which every object keeps one slot for its whole life, with a mark
// bit per slot beside it. Destroyed objects leave holes that later objects fill. A collection
// therefore reads and writes survivors only through their mark bits; the address order of the
// set is needed only for the garbage, which the sweep sorts.
struct ObjectSet
{
    std::vector<GCObject*> table;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint64_t> marks;
    std::size_t count = 0;
    // Working storage of the sweep, kept between collections.
    std::vector<GCObject*> garbage;
    std::vector<GCObject*> sortSpare;
    std::vector<std::uint32_t> sortCounts;

    void SetMark(std::uint32_t slot) { marks[slot >> 6] |= std::uint64_t{1} << (slot & 63); }
    bool IsMarked(std::uint32_t slot) const { return (marks[slot >> 6] >> (slot & 63)) & 1; }
    void ClearMarks() { std::fill(marks.begin(), marks.end(), 0); }
};

// The collector holds the object-set lock through marking and the sweep, so that the objects
// built and destroyed meanwhile on its own thread cost no locking; any other thread that
// touches the set then waits instead of racing with the collector.
thread_local bool t_holdsObjectSet = false;

// What the running constructions of this thread built, in order (GC::New). Only this thread
// touches it. A collection reaches an entry only when it runs inside a constructor on this
// thread, and then Unregister takes the entry out.
struct ConstructionLog
{
    std::vector<GCObject*> built;
    int depth = 0;
};
thread_local ConstructionLog t_constructions;

constexpr std::uint8_t kLogged = 1;
constexpr std::uint8_t kAbandoned = 2;

class ObjectSetGuard
{
public:
    explicit ObjectSetGuard(std::mutex& lock) : m_lock(lock, std::defer_lock)
    {
        if (!t_holdsObjectSet)
            m_lock.lock();
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

class ObjectSetHold
{
public:
    explicit ObjectSetHold(std::mutex& lock) : m_lock(lock) { t_holdsObjectSet = true; }
    ~ObjectSetHold() { t_holdsObjectSet = false; }
    ObjectSetHold(const ObjectSetHold&) = delete;
    ObjectSetHold& operator=(const ObjectSetHold&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
};

using ForeignMap = std::map<void*, GC::ForeignCollector>;

struct CollectorState
{
    std::mutex objectLock;
    ObjectSet objects;
    std::vector<GCObject*> markStack;

    std::mutex nativeLock;
    // Each with its slot, so that the native phase finds the unreachable ones from the mark
    // bits alone.
    std::map<GCObject*, std::uint32_t, std::less<GCObject*>, NodePool<std::pair<GCObject* const, std::uint32_t>>>
        natives;
    std::mutex managerLock;
    std::set<GCObject*> managers;

    // Unreachable native-destructor objects of the running collection and their keep flags.
    std::map<GCObject*, bool> pending;
    ForeignMap foreign;
    std::unordered_map<std::string_view, TypeTotals> collected;
    // Classes seen by this collection's destruction, so that each asks for its name once.
    std::unordered_map<const std::type_info*, TypeTotals*> collectedByClass;
    const std::type_info* lastCollectedClass = nullptr;
    TypeTotals* lastCollectedTotals = nullptr;

    std::atomic<bool> marking{false};
    std::atomic<bool> destroyingNatives{false};
    std::atomic<bool> sweeping{false};
    std::atomic<bool> callingForeign{false};

    std::atomic<bool> collectionRequested{false};
    std::atomic<bool> pauseRequested{false};
    std::atomic<bool> resumeFlag{false};
    std::atomic<int> managedThreads{0};
    std::atomic<int> pausedThreads{0};
    std::mutex counterLock;
    std::condition_variable counterCondition;
    std::mutex resumeLock;
    std::condition_variable resumeCondition;
    std::shared_mutex pauseLock;

    // The sweep visits the garbage in address order; the object it visits is kept, so that
    // objects built by a destructor at a higher address are visited by the same sweep, as they
    // would be in any address-ordered set.
    GCObject* sweepVisiting = nullptr;
    std::vector<GCObject*> addedDuringSweep;
    ForeignMap::iterator foreignCursor;
    bool foreignCursorMoved = false;
};

CollectorState& State()
{
    // Never destroyed: detached workers may still be parked in it when the process ends, and the
    // objects it lists stay reachable for leak checkers.
    alignas(CollectorState) static unsigned char storage[sizeof(CollectorState)];
    static CollectorState* state = ::new (storage) CollectorState();
    return *state;
}

template <typename Visit>
void ForEachObject(const ObjectSet& objects, Visit visit)
{
    for (GCObject* object : objects.table)
    {
        if (object)
            visit(object);
    }
}

// Sorts objects by address: a radix sort over the address bits in which they can differ, since
// garbage comes in large numbers. One read gathers the counts of every digit.
void SortByAddress(std::vector<GCObject*>& objects, std::vector<GCObject*>& spare,
                   std::vector<std::uint32_t>& counts)
{
    constexpr std::size_t kSmallCount = 256;
    constexpr unsigned kMaxDigitBits = 11;
    // Collectable objects start on 8-byte boundaries at least.
    constexpr unsigned kAlignmentBits = 3;
    if (std::is_sorted(objects.begin(), objects.end()))
        return;
    if (objects.size() < kSmallCount)
    {
        std::sort(objects.begin(), objects.end());
        return;
    }
    auto [lowest, highest] = std::minmax_element(objects.begin(), objects.end());
    std::uintptr_t base = reinterpret_cast<std::uintptr_t>(*lowest);
    unsigned width = static_cast<unsigned>(
        std::bit_width((reinterpret_cast<std::uintptr_t>(*highest) - base) >> kAlignmentBits));
    // As few passes as the digit size allows, with digits of equal width.
    unsigned passes = (width + kMaxDigitBits - 1) / kMaxDigitBits;
    unsigned digitBits = (width + passes - 1) / passes;
    std::size_t buckets = std::size_t{1} << digitBits;
    std::uintptr_t digitMask = buckets - 1;
    auto key = [base](const GCObject* object)
    { return (reinterpret_cast<std::uintptr_t>(object) - base) >> kAlignmentBits; };
    counts.assign(buckets * passes, 0);
    for (const GCObject* object : objects)
    {
        std::uintptr_t value = key(object);
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass * buckets + ((value >> (pass * digitBits)) & digitMask)];
    }
    spare.resize(objects.size());
    for (unsigned pass = 0; pass < passes; ++pass)
    {
        std::uint32_t* digitCounts = counts.data() + pass * buckets;
        std::uint32_t position = 0;
        for (std::size_t bucket = 0; bucket < buckets; ++bucket)
            position += std::exchange(digitCounts[bucket], position);
        unsigned shift = pass * digitBits;
        for (GCObject* object : objects)
            spare[digitCounts[(key(object) >> shift) & digitMask]++] = object;
        objects.swap(spare);
    }
    spare.clear();
}

void WriteTopTypes(const std::map<std::string_view, TypeTotals>& table, bool bySize, bool byteForm)
{
    std::vector<std::pair<std::string_view, TypeTotals>> entries(table.begin(), table.end());
    std::sort(entries.begin(), entries.end(),
              [bySize](const auto& a, const auto& b)
              {
                  std::size_t keyA = bySize ? a.second.bytes : a.second.count;
                  std::size_t keyB = bySize ? b.second.bytes : b.second.count;
                  if (keyA != keyB)
                      return keyA > keyB;
                  return a.first > b.first;
              });
    if (entries.size() > kTopTypeLines)
        entries.resize(kTopTypeLines);
    for (const auto& [name, totals] : entries)
    {
        std::u16string line = byteForm ? u"  {Count} {Name} ({Bytes} bytes)" : u"  {Count} {Name}";
        ReplacePlaceholder(line, u"Count", UInt64ToWString(totals.count));
        ReplacePlaceholderUtf8(line, u"Name", name);
        ReplacePlaceholder(line, u"Bytes", UInt64ToWString(totals.bytes));
        Console::WriteLine(line);
    }
}

// Creation times only tell the last minute's objects from older ones, and every registration
// reads one: the kernel's coarse clock (a tick's resolution) costs a fraction of the precise one.
std::uint32_t CreationMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

} // namespace

void GC::Register(GCObject* object)
{
    object->m_creationTime = CreationMilliseconds();
    ConstructionLog& log = t_constructions;
    const bool logged = log.depth > 0;
    if (logged && log.built.size() == log.built.capacity())
        log.built.reserve(std::max<std::size_t>(64, log.built.capacity() * 2));
    CollectorState& state = State();
    ObjectSetGuard lock(state.objectLock);
    ObjectSet& objects = state.objects;
    // A destructor run by the sweep may build objects; those above the visited one are still
    // ahead of it in address order.
    std::vector<GCObject*>& late = state.addedDuringSweep;
    bool ahead = state.sweeping.load(std::memory_order_relaxed) && object > state.sweepVisiting;
    // Whatever can fail comes before the object is entered: a failed constructor must leave no
    // trace, and the destructor that frees the slot again must not allocate.
    if (ahead && late.size() == late.capacity())
        late.reserve(std::max<std::size_t>(16, late.capacity() * 2));
    std::uint32_t slot;
    if (!objects.freeSlots.empty())
    {
        slot = objects.freeSlots.back();
        objects.freeSlots.pop_back();
        objects.table[slot] = object;
    }
    else
    {
        std::size_t size = objects.table.size();
        if (size >= std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        if (objects.marks.size() * 64 <= size)
            objects.marks.resize(std::max<std::size_t>(16, objects.marks.size() * 2));
        if (objects.freeSlots.capacity() <= size)
            objects.freeSlots.reserve(std::max<std::size_t>(64, size * 2));
        objects.table.push_back(object);
        slot = static_cast<std::uint32_t>(size);
    }
    object->m_setSlot = slot;
    ++objects.count;
    if (ahead)
        late.push_back(object);
    if (logged)
    {
        log.built.push_back(object);
        object->m_constructionState = kLogged;
    }
}

void GC::Unregister(GCObject* object)
{
    if (object->m_constructionState != 0)
    {
        std::vector<GCObject*>& built = t_constructions.built;
        const auto found = std::find(built.rbegin(), built.rend(), object);
        if (found != built.rend())
            *found = nullptr;
    }
    CollectorState& state = State();
    if (object->m_hasNativeDestructor)
    {
        std::lock_guard lock(state.nativeLock);
        state.natives.erase(object);
    }
    if (object->m_managesThreads)
    {
        std::lock_guard lock(state.managerLock);
        state.managers.erase(object);
    }
    if (object->m_hadWeakReference)
        WeakReference::ClearTargetsOf(object);
    ObjectSetGuard lock(state.objectLock);
    ObjectSet& objects = state.objects;
    std::uint32_t slot = object->m_setSlot;
    if (slot >= objects.table.size() || objects.table[slot] != object)
        return;
    objects.table[slot] = nullptr;
    objects.freeSlots.push_back(slot);
    --objects.count;
    if (state.sweeping.load(std::memory_order_relaxed) && !state.addedDuringSweep.empty())
    {
        // An object built during the sweep may die before the sweep reaches it (a failed
        // constructor, or one built on the stack).
        auto& late = state.addedDuringSweep;
        auto found = std::find(late.begin(), late.end(), object);
        if (found != late.end())
            late.erase(found);
    }
}

std::size_t GC::BeginConstruction()
{
    ConstructionLog& log = t_constructions;
    ++log.depth;
    return log.built.size();
}

void GC::EndConstruction(std::size_t logStart) noexcept
{
    ConstructionLog& log = t_constructions;
    // Inside another construction the objects stay logged: they are part of that one, too.
    if (--log.depth > 0)
        return;
    for (std::size_t index = logStart; index < log.built.size(); ++index)
        if (GCObject* object = log.built[index])
            object->m_constructionState = 0;
    log.built.clear();
}

void GC::AbandonConstruction(std::size_t logStart) noexcept
{
    ConstructionLog& log = t_constructions;
    --log.depth;
    // The failed object itself is gone from the log already (its base destructor ran). A hook
    // may build objects; those land behind this construction's entries, so indices hold.
    const std::size_t logEnd = log.built.size();
    for (std::size_t index = logStart; index < logEnd; ++index)
        if (GCObject* object = log.built[index])
            object->m_constructionState = kAbandoned;
    for (std::size_t index = logStart; index < logEnd; ++index)
    {
        GCObject* object = log.built[index];
        if (object == nullptr)
            continue;
        try
        {
            object->OnConstructionFailed();
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "collector: undoing a failed construction failed: %s\n", error.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "collector: undoing a failed construction failed.\n");
        }
    }
    for (std::size_t index = logStart; index < logEnd; ++index)
        if (GCObject* object = log.built[index])
            object->m_constructionState = 0;
    log.built.erase(log.built.begin() + static_cast<std::ptrdiff_t>(logStart),
                    log.built.begin() + static_cast<std::ptrdiff_t>(logEnd));
}

bool GC::IsAbandoned(const GCObject* object)
{
    return object != nullptr && object->m_constructionState == kAbandoned;
}

void GC::Destroy(GCObject* object)
{
    CollectorState& state = State();
    object->m_markState = kExamined;
    // Garbage comes in runs of one class: the last class's totals are at hand without a lookup.
    const std::type_info* type = &typeid(*object);
    if (type != state.lastCollectedClass)
    {
        TypeTotals*& known = state.collectedByClass[type];
        if (!known)
            known = &state.collected[object->GetTypeName()];
        state.lastCollectedClass = type;
        state.lastCollectedTotals = known;
    }
    TypeTotals& totals = *state.lastCollectedTotals;
    ++totals.count;
    totals.bytes += object->GetSize() + object->GetExternalSize();
    delete object;
}

void GC::GrowMarkStack()
{
    std::vector<GCObject*>& storage = State().markStack;
    std::size_t used = static_cast<std::size_t>(s_markTop - s_markBase);
    storage.resize(std::max<std::size_t>(1024, storage.size() * 2));
    s_markBase = storage.data();
    s_markTop = s_markBase + used;
    s_markEnd = s_markBase + storage.size();
}

std::uint8_t GC::GetMarkStateOf(const GCObject* object)
{
    std::uint8_t raw = object->m_markState;
    if (raw == kUnmarked)
        return kUnmarked;
    if (raw != s_markValue)
        return kExamined;
    // Behind the sweep's position, survivors count as examined already.
    CollectorState& state = State();
    if (state.sweeping.load(std::memory_order_relaxed) && state.sweepVisiting &&
        std::less_equal<const GCObject*>()(object, state.sweepVisiting))
        return kExamined;
    return kMarked;
}

void GC::TraceMember(Traceable& member)
{
    member.Trace();
}

void GC::AddRootImmediately(GCObject* object)
{
    CollectorState& state = State();
    if (!state.marking.load(std::memory_order_relaxed))
        throw RuntimeException("Can't add roots immediately except when marking.");
    if (!object || object->m_markState == s_markValue)
        return;
    object->m_markState = s_markValue;
    state.objects.SetMark(object->m_setSlot);
    object->Trace();
}

void GC::RegisterNativeDestructor(GCObject* object)
{
    if (object->m_onStack)
        throw std::invalid_argument("object: GCObjects on the stack cannot be given native destructors.");
    CollectorState& state = State();
    std::lock_guard lock(state.nativeLock);
    if (object->m_hasNativeDestructor)
        return;
    object->m_hasNativeDestructor = 1;
    state.natives.emplace(object, object->m_setSlot);
}

void GC::KeepAlive(GCObject* object)
{
    if (!object)
        return;
    if (!object->m_hasNativeDestructor)
        throw std::invalid_argument("object: Only GCObjects with native destructors can be kept alive.");
    CollectorState& state = State();
    auto found = state.pending.find(object);
    if (found != state.pending.end())
        found->second = true;
}

void GC::RegisterThreadManager(GCObject* object)
{
    if (object->m_onStack)
        throw std::invalid_argument("object: GCObjects on the stack cannot manage threads.");
    CollectorState& state = State();
    std::lock_guard lock(state.managerLock);
    if (object->m_managesThreads)
        return;
    object->m_managesThreads = 1;
    state.managers.insert(object);
}

void GC::MarkOnStack(GCObject* object)
{
    if (object->m_hasNativeDestructor || object->m_managesThreads)
        throw std::invalid_argument("object: GCObjects with native destructors and those which manage "
                                    "threads cannot be on the stack.");
    object->m_onStack = 1;
}

void GC::AddForeignGC(void* context, ForeignCollector callback)
{
    if (!context)
        ThrowNullPointerException("context");
    CollectorState& state = State();
    if (state.callingForeign.load(std::memory_order_relaxed))
        throw RuntimeException("Can't add foreign GCs while they're being called.");
    if (!state.foreign.emplace(context, callback).second)
        throw std::invalid_argument("context: Foreign GC already added.");
}

void GC::RemoveForeignGC(void* context)
{
    if (!context)
        ThrowNullPointerException("context");
    CollectorState& state = State();
    auto found = state.foreign.find(context);
    if (found == state.foreign.end())
        throw std::invalid_argument("context: Foreign GC never added.");
    if (state.callingForeign.load(std::memory_order_relaxed) && state.foreignCursor == found)
    {
        ++state.foreignCursor;
        state.foreignCursorMoved = true;
    }
    state.foreign.erase(found);
}

WeakReference* GC::GetWeakReference(GCObject* target)
{
    return WeakReference::FindOrCreate(target);
}

void GC::RequestPause(bool wait)
{
    CollectorState& state = State();
    if (!state.collectionRequested.load(std::memory_order_acquire))
    {
        state.collectionRequested.store(true, std::memory_order_release);
        {
            std::lock_guard lock(state.resumeLock);
            state.resumeFlag.store(false, std::memory_order_relaxed);
            state.pauseRequested.store(true, std::memory_order_release);
        }
        std::lock_guard lock(state.managerLock);
        for (GCObject* manager : state.managers)
            manager->PauseThreads();
    }
    if (wait)
    {
        std::unique_lock lock(state.counterLock);
        state.counterCondition.wait(lock,
                                    [&state]
                                    {
                                        return state.pausedThreads.load(std::memory_order_relaxed) >=
                                               state.managedThreads.load(std::memory_order_relaxed);
                                    });
    }
}

void GC::SafePoint()
{
    CollectorState& state = State();
    if (!state.pauseRequested.load(std::memory_order_acquire))
        return;
    std::shared_lock pause(state.pauseLock);
    {
        std::lock_guard lock(state.counterLock);
        state.pausedThreads.fetch_add(1, std::memory_order_relaxed);
    }
    state.counterCondition.notify_all();
    {
        std::unique_lock lock(state.resumeLock);
        state.resumeCondition.wait(lock,
                                   [&state] { return state.resumeFlag.load(std::memory_order_relaxed); });
    }
    std::lock_guard lock(state.counterLock);
    state.pausedThreads.fetch_sub(1, std::memory_order_relaxed);
}

void GC::RegisterThread()
{
    CollectorState& state = State();
    {
        std::lock_guard lock(state.counterLock);
        state.managedThreads.fetch_add(1, std::memory_order_relaxed);
    }
    state.counterCondition.notify_all();
}

void GC::UnregisterThread()
{
    CollectorState& state = State();
    {
        std::lock_guard lock(state.counterLock);
        state.managedThreads.fetch_sub(1, std::memory_order_relaxed);
    }
    state.counterCondition.notify_all();
}

bool GC::IsPauseRequested()
{
    return State().pauseRequested.load(std::memory_order_acquire);
}

bool GC::IsCollectionRequested()
{
    return State().collectionRequested.load(std::memory_order_acquire);
}

bool GC::IsWorldStopped()
{
    CollectorState& state = State();
    return state.collectionRequested.load(std::memory_order_acquire) &&
           state.pausedThreads.load(std::memory_order_acquire) ==
               state.managedThreads.load(std::memory_order_acquire);
}

bool GC::IsMarking()
{
    return State().marking.load(std::memory_order_relaxed);
}

bool GC::IsCollecting()
{
    CollectorState& state = State();
    return state.marking.load(std::memory_order_relaxed) ||
           state.destroyingNatives.load(std::memory_order_relaxed) ||
           state.sweeping.load(std::memory_order_relaxed) ||
           state.callingForeign.load(std::memory_order_relaxed);
}

void GC::Resume()
{
    CollectorState& state = State();
    state.collectionRequested.store(false, std::memory_order_release);
    {
        std::lock_guard lock(state.resumeLock);
        state.resumeFlag.store(true, std::memory_order_relaxed);
        state.pauseRequested.store(false, std::memory_order_release);
    }
    state.resumeCondition.notify_all();
    // Every paused thread has left its safe point once the pause lock is ours.
    std::unique_lock pause(state.pauseLock);
    std::lock_guard lock(state.resumeLock);
    state.resumeFlag.store(false, std::memory_order_relaxed);
}

void GC::AbandonCollection()
{
    // A failed collection must not leave marks behind (marked objects would never be traced
    // again) nor keep the world stopped: the failure is then reported like any other.
    CollectorState& state = State();
    state.marking = false;
    state.destroyingNatives = false;
    state.sweeping = false;
    state.callingForeign = false;
    state.pending.clear();
    s_markTop = s_markBase;
    {
        ObjectSetGuard lock(state.objectLock);
        ForEachObject(state.objects,
                      [](GCObject* object)
                      {
                          if (object->m_markState == kMarkValueA || object->m_markState == kMarkValueB)
                              object->m_markState = kExamined;
                      });
        state.objects.ClearMarks();
    }
    Resume();
}

bool GC::SweepVisit(GCObject* object)
{
    std::uint8_t raw = object->m_markState;
    // Marked after the garbage was gathered (a destructor pushed it as a root): it waits for the
    // next collection, which traces it.
    if (raw == s_markValue)
        return true;
    if (object->m_onStack)
    {
        // A mark left from the previous collection would read as marked in the next one.
        if (raw != kUnmarked)
            object->m_markState = kExamined;
        return true;
    }
    // Only destructors run during the sweep, so the visited object matters only for them.
    State().sweepVisiting = object;
    Destroy(object);
    return false;
}

void GC::Sweep()
{
    CollectorState& state = State();
    ObjectSet& objects = state.objects;
    std::vector<GCObject*>& garbage = objects.garbage;
    std::vector<GCObject*>& late = state.addedDuringSweep;
    // Garbage is every object without a mark bit; objects built from here on take free slots,
    // whose bits are clear.
    garbage.clear();
    std::size_t slotCount = objects.table.size();
    for (std::size_t word = 0; word * 64 < slotCount; ++word)
    {
        std::uint64_t unmarked = ~objects.marks[word];
        while (unmarked)
        {
            std::size_t slot = word * 64 + static_cast<std::size_t>(std::countr_zero(unmarked));
            unmarked &= unmarked - 1;
            if (slot >= slotCount)
                break;
            if (GCObject* object = objects.table[slot])
                garbage.push_back(object);
        }
    }
    SortByAddress(garbage, objects.sortSpare, objects.sortCounts);
    state.sweepVisiting = nullptr;
    state.sweeping = true;
    try
    {
        std::size_t next = 0;
        while (true)
        {
            GCObject* object;
            if (!late.empty())
            {
                auto lowest = std::min_element(late.begin(), late.end());
                if (next >= garbage.size() || *lowest < garbage[next])
                {
                    object = *lowest;
                    late.erase(lowest);
                    SweepVisit(object);
                    continue;
                }
            }
            if (next >= garbage.size())
                break;
            object = garbage[next++];
            // Garbage lies scattered between survivors.
            if (next + kSweepPrefetchDistance < garbage.size())
                __builtin_prefetch(garbage[next + kSweepPrefetchDistance], 1);
            SweepVisit(object);
        }
    }
    catch (...)
    {
        late.clear();
        garbage.clear();
        throw;
    }
    garbage.clear();
    state.sweeping = false;
    objects.ClearMarks();
    s_markValue = s_markValue == kMarkValueA ? kMarkValueB : kMarkValueA;
    CompactObjectTable();
}

void GC::CompactObjectTable()
{
    // Slots stay put so that a collection never writes to survivors; only when most of the table
    // is holes does it pay to renumber them.
    constexpr std::size_t kSmallTable = 4096;
    CollectorState& state = State();
    ObjectSet& objects = state.objects;
    if (objects.table.size() <= kSmallTable || objects.count * 4 > objects.table.size())
        return;
    std::size_t write = 0;
    for (GCObject* object : objects.table)
    {
        if (object)
        {
            objects.table[write] = object;
            object->m_setSlot = static_cast<std::uint32_t>(write++);
        }
    }
    // The table keeps its room, as the free slots do: a frame loop that makes and drops as many
    // objects each frame would otherwise give it back and grow it again every collection.
    objects.table.resize(write);
    // Keeps its room: as many free slots as the table has slots must fit without allocating.
    objects.freeSlots.clear();
    objects.marks.assign(std::max<std::size_t>(16, std::bit_ceil((write + 63) / 64)), 0);
    std::lock_guard lock(state.nativeLock);
    for (auto& [object, slot] : state.natives)
        slot = object->m_setSlot;
}

void GC::Collect()
{
    ProfileScope profile("GC::Collect", 0.1);
    CollectorState& state = State();
    state.collected.clear();
    state.collectedByClass.clear();
    state.lastCollectedClass = nullptr;
    state.lastCollectedTotals = nullptr;
    RequestPause(true);
    try
    {
        {
            ObjectSetHold hold(state.objectLock);
            ObjectSet& objects = state.objects;
            state.marking = true;
            // Trace may push (and grow the stack), so the top is read afresh each time.
            while (s_markTop != s_markBase)
            {
                GCObject* object = *--s_markTop;
                objects.SetMark(object->m_setSlot);
                object->Trace();
            }
            state.marking = false;
        }

        state.destroyingNatives = true;
        {
            ObjectSetGuard objectLock(state.objectLock);
            std::lock_guard lock(state.nativeLock);
            for (const auto& [object, slot] : state.natives)
            {
                if (!state.objects.IsMarked(slot))
                    state.pending.emplace_hint(state.pending.end(), object, false);
            }
        }
        while (!state.pending.empty())
        {
            std::size_t before = state.pending.size();
            for (auto& entry : state.pending)
                entry.second = false;
            for (auto& entry : state.pending)
                entry.first->KeepNativesAlive();
            for (auto entry = state.pending.begin(); entry != state.pending.end();)
            {
                if (entry->second)
                {
                    ++entry;
                    continue;
                }
                GCObject* object = entry->first;
                entry = state.pending.erase(entry);
                Destroy(object);
            }
            if (state.pending.size() >= before)
                throw RuntimeException(
                    "The registered native destructors have unresolvable cyclical references.");
        }
        state.destroyingNatives = false;

        {
            ObjectSetHold hold(state.objectLock);
            // The frees of the garbage then take no lock one by one.
            struct HeapHold
            {
                HeapHold() { GCObject::HoldHeap(); }
                ~HeapHold() { GCObject::ReleaseHeap(); }
            } heap;
            Sweep();
        }

        state.callingForeign = true;
        state.foreignCursor = state.foreign.begin();
        while (state.foreignCursor != state.foreign.end())
        {
            auto current = state.foreignCursor;
            state.foreignCursorMoved = false;
            if (current->second)
                current->second(current->first);
            if (!state.foreignCursorMoved)
                ++state.foreignCursor;
        }
        state.callingForeign = false;
    }
    catch (...)
    {
        AbandonCollection();
        throw;
    }
    Resume();
    profile.Report();
}

void GC::Exit()
{
    ProfileScope profile("GC::Exit", 0.1);
    CollectorState& state = State();
    if (IsCollectionRequested())
        Collect();
    RequestPause(false);
    Collect();
    if (WeakReference::GetRegisteredCount() != 0)
        throw RuntimeException("GC::Exit(): Full collect did not remove all weak references.");
    {
        ObjectSetGuard lock(state.objectLock);
        if (state.objects.count != 0)
            throw RuntimeException("GC::Exit(): Full collect did not remove all objects.");
    }
    // Destroyed queues stop their workers, which unregister as they end.
    while (state.managedThreads.load(std::memory_order_acquire) != 0)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    profile.Report();
}

void GC::WriteStatistics()
{
    std::u16string text = u"GC:\n  {Objects} objects\n  {Roots} roots\n  {Natives} native dtor objects\n  "
                          u"{ForeignGCs} foreign GCs";
    ReplacePlaceholder(text, u"Objects", UInt64ToWString(GetObjectCount()));
    ReplacePlaceholder(text, u"Roots", UInt64ToWString(static_cast<std::size_t>(s_markTop - s_markBase)));
    ReplacePlaceholder(text, u"Natives", UInt64ToWString(GetNativeDestructorCount()));
    ReplacePlaceholder(text, u"ForeignGCs", UInt64ToWString(GetForeignGCCount()));
    Console::WriteLine(text);
}

void GC::WriteTypeStatistics()
{
    CollectorState& state = State();
    std::map<std::string_view, TypeTotals> collected(state.collected.begin(), state.collected.end());
    std::map<std::string_view, TypeTotals> now;
    std::map<std::string_view, TypeTotals> recent;
    std::uint32_t time = CreationMilliseconds();
    {
        ObjectSetGuard lock(state.objectLock);
        ForEachObject(state.objects, [&](GCObject* object)
        {
            std::string_view name = object->GetTypeName();
            std::size_t bytes = object->GetSize() + object->GetExternalSize();
            TypeTotals& totals = now[name];
            ++totals.count;
            totals.bytes += bytes;
            if (ElapsedMilliseconds(object->m_creationTime, time) < kRecentMilliseconds)
            {
                TypeTotals& recentTotals = recent[name];
                ++recentTotals.count;
                recentTotals.bytes += bytes;
            }
        });
    }
    Console::WriteLine("Top collected types by count in the last collection:");
    WriteTopTypes(collected, false, false);
    Console::WriteLine();
    Console::WriteLine("Top allocated types by size now:");
    WriteTopTypes(now, true, true);
    Console::WriteLine();
    Console::WriteLine("Top allocated types by count now:");
    WriteTopTypes(now, false, true);
    Console::WriteLine();
    Console::WriteLine("Top allocated types by count in the past minute:");
    WriteTopTypes(recent, false, true);
    Console::WriteLine();
}

std::size_t GC::GetObjectCount()
{
    CollectorState& state = State();
    ObjectSetGuard lock(state.objectLock);
    return state.objects.count;
}

std::size_t GC::GetNativeDestructorCount()
{
    CollectorState& state = State();
    std::lock_guard lock(state.nativeLock);
    return state.natives.size();
}

std::size_t GC::GetForeignGCCount()
{
    return State().foreign.size();
}

std::size_t GC::GetWeakReferenceCount()
{
    return WeakReference::GetRegisteredCount();
}

int GC::GetManagedThreadCount()
{
    return State().managedThreads.load(std::memory_order_acquire);
}

int GC::GetPausedThreadCount()
{
    return State().pausedThreads.load(std::memory_order_acquire);
}

std::size_t GC::GetCollectedCount(std::string_view typeName)
{
    auto& collected = State().collected;
    auto found = collected.find(typeName);
    return found == collected.end() ? 0 : found->second.count;
}

} // namespace Corvanth
