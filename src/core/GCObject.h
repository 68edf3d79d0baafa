#pragma once
// The base of every object in the collected object graph. Users never delete one: the collector
// destroys it once no root reaches it. Objects may be built on any managed thread; they are
// destroyed on the frame-loop thread while every managed thread is paused.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

namespace Corvanth
{

class GC;
class WeakReference;

// A value embedded in a collectable object that holds references to collectable objects; the
// owner's Trace passes it to GC::TraceMember.
class Traceable
{
public:
    virtual void Trace() {}

protected:
    ~Traceable() = default;
};

class GCObject
{
public:
    GCObject(const GCObject&) = delete;
    GCObject& operator=(const GCObject&) = delete;

    // Passes every referenced collectable object to GC::AddRoot and every embedded Traceable
    // to GC::TraceMember.
    virtual void Trace();
    // Called on an unreachable native-destructor object in each destruction pass: calls
    // GC::KeepAlive on every native-destructor object its destructor still needs.
    virtual void KeepNativesAlive();
    // Called on every thread manager when a pause is requested: wakes the object's threads.
    virtual void PauseThreads();
    // The class's run-time type name; the text lives as long as the process.
    virtual std::string_view GetTypeName() const;
    virtual std::size_t GetSize() const;
    virtual std::size_t GetExternalSize() const;
    // Called on each object built while another object's constructor ran, when that constructor
    // threw: undoes what makes this object reachable from objects that outlive the failure (a
    // control leaves its parent), because what it holds may name the freed object. Nothing here.
    virtual void OnConstructionFailed();

    // 0 when never examined, 2 while marked in the running collection, 1 otherwise.
    std::uint8_t GetMarkState() const;
    bool HasNativeDestructor() const { return m_hasNativeDestructor != 0; }
    bool IsOnStack() const { return m_onStack != 0; }
    bool ManagesThreads() const { return m_managesThreads != 0; }
    std::uint32_t GetCreationTime() const { return m_creationTime; }

protected:
    GCObject();
    virtual ~GCObject();

    // The engine heap. Only GC::New (and placement construction by a class itself) may build
    // objects on it, and only the collector may delete them: both are out of reach of users.
    // Deleting passes the size of the object's own class, which is what GC::New asked for.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* pointer, std::size_t size) noexcept;
    static void operator delete(void*, void*) noexcept {}
    // Raw engine-heap memory for a class that sizes its objects itself; it is freed with the
    // same size.
    static void* AllocateRaw(std::size_t size);
    static void FreeRaw(void* pointer, std::size_t size) noexcept;

private:
    friend class GC;
    friend class WeakReference;

    // The collector holds the engine heap's lock through its sweep.
    static void HoldHeap();
    static void ReleaseHeap() noexcept;

    // The object's slot in the collector's object table, fixed for its life. It sits next to the
    // mark state so that marking reads both from one cache line.
    std::uint32_t m_setSlot;
    std::uint8_t m_markState;
    std::uint8_t m_hasNativeDestructor;
    std::uint8_t m_onStack;
    std::uint8_t m_managesThreads;
    std::uint32_t m_creationTime;
    // Set once a weak reference has named this object, so that dying objects that never had
    // one skip the weak-reference map.
    std::uint8_t m_hadWeakReference;
    // 1 while the object is in its thread's log of a running construction, 2 while the hooks of
    // a failed one run (it sits in padding: the object does not grow).
    std::uint8_t m_constructionState;
};

} // namespace Corvanth
