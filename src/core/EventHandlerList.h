#pragma once
// The immutable, packed handler list of an event: delegates stored back to back. A list is
// never changed once published; subscribing builds a new one and swaps it in with one
// compare-and-swap, so any thread may subscribe and raise without a lock.

// Complete, because DelegateAt launders a DelegateBase pointer.
#include "core/Delegate.h"
#include "core/GCObject.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Corvanth
{

class EventBase;

class EventHandlerList final : public GCObject
{
public:
    // A list with room for byteCount bytes of delegates; a failed allocation throws.
    static EventHandlerList* Create(std::uint32_t byteCount);

    // Subscribes a copy of the delegate; "eventHandler: Already registered." when an equal one is.
    static void Append(EventBase& event, const DelegateBase& eventHandler);
    // Unsubscribes the equal delegate; "eventHandler: Not registered." when there is none.
    static void RemoveMatching(EventBase& event, const DelegateBase& eventHandler);

    std::uint32_t GetByteCount() const { return m_byteCount; }
    // The delegate at a byte offset; the next one starts GetSize bytes later.
    DelegateBase* DelegateAt(std::uint32_t offset) const;
    void* StorageAt(std::uint32_t offset) const;
    // Delegates start after the list's own fields, on a boundary fit for any of them.
    static constexpr std::size_t HeaderSize();

    std::size_t GetSize() const override;

    // The collector's delete: frees the list's memory with the size it was made with, which the
    // class's own size does not tell.
    void operator delete(EventHandlerList* list, std::destroying_delete_t);

private:
    explicit EventHandlerList(std::uint32_t byteCount);
    // Leaves the packed delegates alone: they own nothing.
    ~EventHandlerList() override;

    std::uint32_t m_byteCount;
    // What Create made room for; the count may end short of it.
    std::uint32_t m_allocatedBytes;
};

constexpr std::size_t EventHandlerList::HeaderSize()
{
    return (sizeof(EventHandlerList) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
           alignof(std::max_align_t);
}

inline void* EventHandlerList::StorageAt(std::uint32_t offset) const
{
    return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(this)) + HeaderSize() + offset;
}

inline DelegateBase* EventHandlerList::DelegateAt(std::uint32_t offset) const
{
    return std::launder(static_cast<DelegateBase*>(StorageAt(offset)));
}

} // namespace Corvanth
