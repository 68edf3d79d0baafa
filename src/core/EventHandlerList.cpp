/*
 * Builds the replacement list for each change to an event: subscribing, unsubscribing and the
 * collector's trace. All three loops load the current list, copy the delegates that stay into a
 * new one and publish it by compare-and-swap, starting over from a fresh load when another thread
 * was first. An event without handlers holds null, not an empty list.
 */
#include "core/EventHandlerList.h"

#include "core/Delegate.h"
#include "core/Event.h"
#include "core/Exceptions.h"

#include <new>

namespace Corvanth
{

namespace
{

// Delegates start on a boundary fit for any of them.
constexpr std::size_t kHeaderSize = (sizeof(EventHandlerList) + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);

std::uint32_t SizeOf(const DelegateBase& eventHandler)
{
    return static_cast<std::uint32_t>(eventHandler.GetSize());
}

} // namespace

EventHandlerList::EventHandlerList(std::uint32_t byteCount) : m_byteCount(byteCount), m_allocatedBytes(byteCount) {}

EventHandlerList::~EventHandlerList() = default;

EventHandlerList* EventHandlerList::Create(std::uint32_t byteCount)
{
    const std::size_t bytes = kHeaderSize + byteCount;
    void* memory = AllocateRaw(bytes);
    try
    {
        return new (memory) EventHandlerList(byteCount);
    }
    catch (...)
    {
        FreeRaw(memory, bytes);
        throw;
    }
}

void EventHandlerList::operator delete(EventHandlerList* list, std::destroying_delete_t)
{
    // Read before the destructor ends the object. The allocated size counts, not the current one:
    // a list made for 72 bytes and cut to 48 is freed as 72 plus the header.
    const std::size_t bytes = kHeaderSize + list->m_allocatedBytes;
    list->~EventHandlerList();
    FreeRaw(list, bytes);
}

std::size_t EventHandlerList::GetSize() const
{
    return kHeaderSize + m_byteCount;
}

void EventHandlerList::Append(EventBase& event, const DelegateBase& eventHandler)
{
    std::uint32_t size = SizeOf(eventHandler);
    for (;;)
    {
        EventHandlerList* current = event.m_handlers.load(std::memory_order_acquire);
        std::uint32_t count = current ? current->m_byteCount : 0;
        EventHandlerList* replacement = Create(count + size);
        for (std::uint32_t offset = 0; offset < count;)
        {
            DelegateBase* existing = current->DelegateAt(offset);
            if (eventHandler.Equals(existing))
                ThrowEventHandlerAlreadyRegistered();
            existing->CopyTo(replacement->StorageAt(offset));
            offset += SizeOf(*existing);
        }
        // With 48 bytes in use and a 24-byte delegate, the new list has 72 and the newcomer lands
        // at offset 48, so it is raised last.
        eventHandler.CopyTo(replacement->StorageAt(count));
        // On failure the next round rebuilds from the winner's list, so no subscription is lost
        // and the duplicate test runs again.
        if (event.m_handlers.compare_exchange_strong(current, replacement, std::memory_order_acq_rel))
            return;
    }
}

void EventHandlerList::RemoveMatching(EventBase& event, const DelegateBase& eventHandler)
{
    std::uint32_t size = SizeOf(eventHandler);
    for (;;)
    {
        EventHandlerList* current = event.m_handlers.load(std::memory_order_acquire);
        std::uint32_t count = current ? current->m_byteCount : 0;
        // Covers the event without handlers, too, and keeps the subtraction below from wrapping.
        if (count < size)
            ThrowEventHandlerNotRegistered();
        std::uint32_t remaining = count - size;
        EventHandlerList* replacement = remaining == 0 ? nullptr : Create(remaining);
        std::uint32_t copied = 0;
        for (std::uint32_t offset = 0; offset < count;)
        {
            DelegateBase* existing = current->DelegateAt(offset);
            std::uint32_t existingSize = SizeOf(*existing);
            offset += existingSize;
            if (eventHandler.Equals(existing))
                continue;
            // Without a match the copies outgrow the space: removing 24 bytes from 48 leaves 24,
            // which the first delegate fills and the second exceeds. With nothing remaining, this
            // also stops any write through the null replacement.
            if (copied + existingSize > remaining)
                ThrowEventHandlerNotRegistered();
            existing->CopyTo(replacement->StorageAt(copied));
            copied += existingSize;
        }
        // Delegates whose targets are gone all compare equal to a dead delegate, so more than
        // one may match: the list then ends where the copies end, never in unwritten bytes.
        if (replacement && copied < remaining)
            replacement->m_byteCount = copied;
        if (replacement && copied == 0)
            replacement = nullptr;
        if (event.m_handlers.compare_exchange_strong(current, replacement, std::memory_order_acq_rel))
            return;
    }
}

void EventBase::Trace()
{
    for (;;)
    {
        EventHandlerList* current = m_handlers.load(std::memory_order_acquire);
        if (!current)
            return;
        GC::AddRoot(current);
        std::uint32_t count = current->GetByteCount();
        std::uint32_t live = 0;
        for (std::uint32_t offset = 0; offset < count;)
        {
            DelegateBase* handler = current->DelegateAt(offset);
            std::uint32_t size = static_cast<std::uint32_t>(handler->GetSize());
            if (handler->IsAlive())
            {
                handler->Trace();
                live += size;
            }
            offset += size;
        }
        if (live == count)
            return;
        EventHandlerList* compacted = live == 0 ? nullptr : EventHandlerList::Create(live);
        std::uint32_t copied = 0;
        for (std::uint32_t offset = 0; offset < count;)
        {
            DelegateBase* handler = current->DelegateAt(offset);
            std::uint32_t size = static_cast<std::uint32_t>(handler->GetSize());
            offset += size;
            if (!handler->IsAlive())
                continue;
            // Aliveness is asked anew here; copies must stay within the bytes the first pass
            // counted, and none may go to a null list.
            if (copied + size > live)
                break;
            handler->CopyTo(compacted->StorageAt(copied));
            copied += size;
        }
        // A target that died between the passes would leave unwritten bytes at the end of the
        // list, so the trace starts over.
        if (copied != live)
            continue;
        if (!m_handlers.compare_exchange_strong(current, compacted, std::memory_order_acq_rel))
            continue;
        // The new list was built during this collection; unmarked, it would be swept while the
        // event still points to it.
        if (compacted)
            GC::AddRoot(compacted);
        return;
    }
}

} // namespace Corvanth
