#pragma once
// First-in-first-out queue of bridge events: a ring of event records that doubles when full, so
// appending and removing cost O(1) however long the backlog grows, and records (with the
// storage of their texts) are reused instead of allocated per event. Owned by one context's
// thread.

#include "api/BridgeEvent.h"

#include <cstddef>
#include <vector>

namespace Corvanth
{

class BridgeEventQueue
{
public:
    // Appends a record for the caller to fill and returns it; null when the queue cannot grow.
    // The record is a reused one: the caller sets every field through one of its Set calls.
    BridgeEvent* Append() noexcept;
    // Takes back the record just appended (the caller could not fill it).
    void RemoveNewest() noexcept;
    // Removes the oldest event and returns it; null when the queue is empty. The record and its
    // texts stay as they are until the next Append or Clear.
    const BridgeEvent* Pop() noexcept;
    void Clear() noexcept;

    std::size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    std::size_t GetCapacity() const { return m_slots.size(); }

private:
    bool Grow() noexcept;

    // Size is zero or a power of two; the events occupy m_count slots from m_head, wrapping.
    std::vector<BridgeEvent> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

} // namespace Corvanth
