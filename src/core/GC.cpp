#include "core/GC.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "core/Text.h"
#include "core/WeakReference.h"
#include "core/system/MonotonicClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
constexpr std::size_t kTopTypeLines = 30;
constexpr std::uint32_t kRecentMilliseconds = 60000;

struct TypeTotals
{
    std::size_t count = 0;
    std::size_t bytes = 0;
};

// Nodes of the object set come from chunks of their own, so that the sweep's walk in address
// order stays within few cache lines. Used only under the object-set lock (or while the world
// is stopped).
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

using ObjectSet = std::set<GCObject*, std::less<GCObject*>, NodePool<GCObject*>>;
using ForeignMap = std::map<void*, GC::ForeignCollector>;

struct CollectorState
{
    std::mutex objectLock;
    ObjectSet objects;
    std::vector<GCObject*> markStack;

    std::mutex nativeLock;
    std::set<GCObject*> natives;
    std::mutex managerLock;
    std::set<GCObject*> managers;

    // Unreachable native-destructor objects of the running collection and their keep flags.
    std::map<GCObject*, bool> pending;
    ForeignMap foreign;
    std::unordered_map<std::string_view, TypeTotals> collected;
    // Classes seen by this collection's destruction, so that each asks for its name once.
    std::unordered_map<const std::type_info*, TypeTotals*> collectedByClass;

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

    ObjectSet::iterator sweepCursor;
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

} // namespace

void GC::Register(GCObject* object)
{
    object->m_creationTime = MonotonicClock::System().NowMilliseconds();
    CollectorState& state = State();
    std::lock_guard lock(state.objectLock);
    state.objects.insert(object);
}

void GC::Unregister(GCObject* object)
{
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
    std::lock_guard lock(state.objectLock);
    if (state.sweeping.load(std::memory_order_relaxed) && state.sweepCursor != state.objects.end() &&
        *state.sweepCursor == object)
        ++state.sweepCursor;
    state.objects.erase(object);
}

void GC::Destroy(GCObject* object)
{
    CollectorState& state = State();
    object->m_markState = kExamined;
    TypeTotals*& known = state.collectedByClass[&typeid(*object)];
    if (!known)
        known = &state.collected[object->GetTypeName()];
    TypeTotals& totals = *known;
    ++totals.count;
    totals.bytes += object->GetSize() + object->GetExternalSize();
    delete object;
}

void GC::PushRoot(GCObject* object)
{
    object->m_markState = kMarked;
    State().markStack.push_back(object);
}

void GC::TraceMember(Traceable& member)
{
    member.Trace();
}

void GC::AddRootImmediately(GCObject* object)
{
    if (!State().marking.load(std::memory_order_relaxed))
        throw RuntimeException("Can't add roots immediately except when marking.");
    if (!object || object->m_markState == kMarked)
        return;
    object->m_markState = kMarked;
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
    state.natives.insert(object);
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
    state.markStack.clear();
    {
        std::lock_guard lock(state.objectLock);
        for (GCObject* object : state.objects)
        {
            if (object->m_markState == kMarked)
                object->m_markState = kExamined;
        }
    }
    Resume();
}

void GC::Collect()
{
    ProfileScope profile("GC::Collect", 0.1);
    CollectorState& state = State();
    state.collected.clear();
    state.collectedByClass.clear();
    RequestPause(true);
    try
    {
        state.marking = true;
        while (!state.markStack.empty())
        {
            GCObject* object = state.markStack.back();
            state.markStack.pop_back();
            object->Trace();
        }
        state.marking = false;

        state.destroyingNatives = true;
        {
            std::lock_guard lock(state.nativeLock);
            for (GCObject* object : state.natives)
            {
                if (object->m_markState != kMarked)
                    state.pending.emplace(object, false);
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

        // The world is stopped: only destructors change the set, and they move the cursor.
        state.sweeping = true;
        {
            std::lock_guard lock(state.objectLock);
            state.sweepCursor = state.objects.begin();
        }
        while (state.sweepCursor != state.objects.end())
        {
            GCObject* object = *state.sweepCursor;
            if (object->m_markState == kMarked)
            {
                object->m_markState = kExamined;
                ++state.sweepCursor;
            }
            else if (object->m_onStack)
                ++state.sweepCursor;
            else
                Destroy(object);
        }
        state.sweeping = false;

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
        std::lock_guard lock(state.objectLock);
        if (!state.objects.empty())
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
    ReplacePlaceholder(text, u"Roots", UInt64ToWString(State().markStack.size()));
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
    std::uint32_t time = MonotonicClock::System().NowMilliseconds();
    {
        std::lock_guard lock(state.objectLock);
        for (GCObject* object : state.objects)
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
        }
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
    std::lock_guard lock(state.objectLock);
    return state.objects.size();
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
