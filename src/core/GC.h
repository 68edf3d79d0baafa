#pragma once
// The process-wide precise, stop-the-world mark-and-sweep collector. Collections, GC::Exit and
// the statistics run on the frame-loop thread; registration and the pause protocol may be used
// from any thread.

#include "core/GCObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace Corvanth
{

class GC
{
public:
    using ForeignCollector = void (*)(void* context);

    GC() = delete;

    // The only way to build a collectable object on the engine heap; a failed allocation throws
    // std::bad_alloc. When the constructor throws, the objects it built that are still alive
    // get OnConstructionFailed, so that none of them keeps the freed object reachable.
    template <typename T, typename... Args>
    static T* New(Args&&... args)
    {
        const std::size_t logStart = BeginConstruction();
        T* object = nullptr;
        try
        {
            object = new T(std::forward<Args>(args)...);
        }
        catch (...)
        {
            AbandonConstruction(logStart);
            throw;
        }
        EndConstruction(logStart);
        return object;
    }
    // True for the objects of a failed construction while their OnConstructionFailed hooks run.
    static bool IsAbandoned(const GCObject* object);

    // Marks the object and queues it for tracing; nothing for null or an object already marked.
    static void AddRoot(GCObject* object)
    {
        if (object && object->m_markState != s_markValue)
        {
            object->m_markState = s_markValue;
            if (s_markTop == s_markEnd)
                GrowMarkStack();
            *s_markTop++ = object;
        }
    }
    static void TraceMember(Traceable& member);
    static void AddRootImmediately(GCObject* object);
    static void RegisterNativeDestructor(GCObject* object);
    static void KeepAlive(GCObject* object);
    static void RegisterThreadManager(GCObject* object);
    static void MarkOnStack(GCObject* object);
    static void AddForeignGC(void* context, ForeignCollector callback);
    static void RemoveForeignGC(void* context);
    static WeakReference* GetWeakReference(GCObject* target);

    // The pause protocol: a managed thread calls SafePoint often; the frame loop requests a
    // pause and collects once the world is stopped.
    static void RequestPause(bool wait);
    static void RequestPauseNoWait() { RequestPause(false); }
    static void SafePoint();
    static void RegisterThread();
    static void UnregisterThread();

    static bool IsPauseRequested();
    static bool IsCollectionRequested();
    static bool IsWorldStopped();
    static bool IsMarking();
    static bool IsCollecting();

    static void Collect();
    static void Exit();
    static void WriteStatistics();
    static void WriteTypeStatistics();

    // Counters for diagnostics and tests.
    static std::size_t GetObjectCount();
    static std::size_t GetNativeDestructorCount();
    static std::size_t GetForeignGCCount();
    static std::size_t GetWeakReferenceCount();
    static int GetManagedThreadCount();
    static int GetPausedThreadCount();
    // The collected count of a type name in the last collection.
    static std::size_t GetCollectedCount(std::string_view typeName);

private:
    friend class GCObject;
    friend class WeakReference;

    // The byte that means "marked" alternates between two values from one collection to the
    // next, so that survivors keep their byte and read as examined afterwards: the sweep finds
    // the garbage from the mark bits of the object set and never touches a survivor.
    static inline std::uint8_t s_markValue = 2;
    // The mark stack, a growable array; only the frame-loop thread touches it.
    static inline GCObject** s_markBase = nullptr;
    static inline GCObject** s_markTop = nullptr;
    static inline GCObject** s_markEnd = nullptr;

    static void GrowMarkStack();
    // The construction log of the calling thread: the objects built while a GC::New runs. Begin
    // returns where this construction's objects start in it.
    static std::size_t BeginConstruction();
    static void EndConstruction(std::size_t logStart) noexcept;
    static void AbandonConstruction(std::size_t logStart) noexcept;
    // The mark state as the collector's states name it (0 new, 1 examined, 2 marked).
    static std::uint8_t GetMarkStateOf(const GCObject* object);
    static void Register(GCObject* object);
    static void Unregister(GCObject* object);
    static void Destroy(GCObject* object);
    // The sweep: destroys every object that is neither marked nor on the stack, in address order.
    static void Sweep();
    static void CompactObjectTable();
    // Visits the object at the sweep cursor; true when it survives.
    static bool SweepVisit(GCObject* object);
    static void Resume();
    static void AbandonCollection();
};

} // namespace Corvanth
