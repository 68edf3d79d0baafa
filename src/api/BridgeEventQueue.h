#pragma once
// First-in-first-out queue of bridge events: a ring buffer that doubles when full, so appending
// and removing cost O(1) however long the backlog grows. Owned by one context's thread.

#include "api/BridgeEvent.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Corvanth
{

class BridgeEventQueue
{
public:
    // Appends the event and takes it over; false (the event stays with the caller) when the
    // queue cannot grow.
    bool Push(std::unique_ptr<BridgeEvent>&& event) noexcept;
    // Removes and returns the oldest event; null when the queue is empty.
    std::unique_ptr<BridgeEvent> Pop() noexcept;
    void Clear() noexcept;

    std::size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    std::size_t GetCapacity() const { return m_slots.size(); }

private:
    bool Grow() noexcept;

    // Size is zero or a power of two; the events occupy m_count slots from m_head, wrapping.
    std::vector<std::unique_ptr<BridgeEvent>> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

} // namespace Corvanth
