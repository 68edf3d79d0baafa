#pragma once
// Intrusive, atomically counted ownership for resources that live outside the collected object
// graph (streams, file systems, archives, databases, image buffers, sounds). Any thread may take
// and release references; the last release deletes the object on the releasing thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Corvanth
{

class RefCounted
{
public:
    RefCounted() noexcept;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted();

    virtual std::size_t GetSize() const;
    virtual std::size_t GetExternalSize() const;

    // A new object has no holder (-1): its first reference makes the count 1.
    void AddRef() const noexcept;
    void Release() const noexcept;
    // Takes a reference only while the object has a holder; false once its last one is gone, so
    // a weak holder can never bring back an object that is being destroyed.
    bool TryAddRef() const noexcept;
    // Takes or gives back count references at once (count > 0), for a holder that hands out many
    // of them: one atomic step instead of one per reference.
    void AddRefs(std::int32_t count) const noexcept;
    void ReleaseRefs(std::int32_t count) const noexcept;
    std::int32_t GetRefCount() const noexcept { return m_count.load(std::memory_order_acquire); }

private:
    mutable std::atomic<std::int32_t> m_count;
};

// Tag for a RefPtr that takes over a reference its caller already holds (one taken with TryAddRef),
// instead of taking one more.
struct AdoptReference
{
    explicit AdoptReference() = default;
};
inline constexpr AdoptReference kAdoptReference{};

// Holds one reference to a RefCounted object, or nothing.
template <typename T>
class RefPtr
{
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    // Takes a reference; for a newly built object this is its first holder.
    explicit RefPtr(T* pointer) noexcept : m_pointer(pointer) { Acquire(m_pointer); }
    // Takes over the caller's reference: the count is left as it is.
    RefPtr(T* pointer, AdoptReference) noexcept : m_pointer(pointer) {}
    RefPtr(const RefPtr& other) noexcept : m_pointer(other.m_pointer) { Acquire(m_pointer); }
    RefPtr(RefPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) noexcept : m_pointer(other.Get())
    {
        Acquire(m_pointer);
    }
    ~RefPtr() { Reset(); }

    RefPtr& operator=(const RefPtr& other) noexcept
    {
        Assign(other.m_pointer);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }

    // The new pointee is referenced before the old one is released, so self-assignment is safe.
    void Assign(T* pointer) noexcept
    {
        Acquire(pointer);
        T* old = std::exchange(m_pointer, pointer);
        if (old)
            static_cast<const RefCounted*>(old)->Release();
    }

    void Reset() noexcept
    {
        if (T* old = std::exchange(m_pointer, nullptr))
            static_cast<const RefCounted*>(old)->Release();
    }

    T* Get() const noexcept { return m_pointer; }
    T* operator->() const noexcept { return m_pointer; }
    T& operator*() const noexcept { return *m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.m_pointer == b.m_pointer; }
    friend bool operator==(const RefPtr& a, std::nullptr_t) noexcept { return a.m_pointer == nullptr; }

private:
    static void Acquire(T* pointer) noexcept
    {
        if (pointer)
            static_cast<const RefCounted*>(pointer)->AddRef();
    }

    T* m_pointer = nullptr;
};

// References to one object taken a batch at a time and handed out one by one, for a holder that
// hands out many: one atomic step per batch instead of one per reference. The holder names the
// object each time, and gives back what is left before it lets go of the object.
class ReferenceStock
{
public:
    template <typename T>
    RefPtr<T> HandOut(T* object) noexcept
    {
        if (m_left == 0)
        {
            static_cast<const RefCounted*>(object)->AddRefs(kBatch);
            m_left = kBatch;
        }
        --m_left;
        return RefPtr<T>(object, kAdoptReference);
    }
    // Ends the object when the stock held its last references.
    void GiveBack(const RefCounted* object) noexcept
    {
        if (m_left != 0)
            object->ReleaseRefs(m_left);
        m_left = 0;
    }

private:
    static constexpr std::int32_t kBatch = 64;
    std::int32_t m_left = 0;
};

template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args);

// The key that only MakeRef can make. A resource that hands out references to itself takes it as
// the first parameter of every constructor, so that it cannot live on the stack or inside another
// object, where the first reference it handed out would delete it.
class HeapKey
{
private:
    HeapKey() = default;

    template <typename T, typename... Args>
    friend RefPtr<T> MakeRef(Args&&... args);
};

// Builds a resource and hands out its first reference.
template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args)
{
    if constexpr (std::is_constructible_v<T, HeapKey, Args&&...>)
        return RefPtr<T>(new T(HeapKey(), std::forward<Args>(args)...));
    else
        return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace Corvanth
