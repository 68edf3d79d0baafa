#include "api/BridgeEventQueue.h"

#include <limits>
#include <new>
#include <utility>

namespace Corvanth
{

namespace
{
constexpr std::size_t kInitialCapacity = 16;
}

BridgeEvent* BridgeEventQueue::Append() noexcept
{
    if (m_count == m_slots.size() && !Grow())
        return nullptr;
    BridgeEvent* record = &m_slots[(m_head + m_count) & (m_slots.size() - 1)];
    ++m_count;
    return record;
}

void BridgeEventQueue::RemoveNewest() noexcept
{
    if (m_count != 0)
        --m_count;
}

const BridgeEvent* BridgeEventQueue::Pop() noexcept
{
    if (m_count == 0)
        return nullptr;
    const BridgeEvent* event = &m_slots[m_head];
    m_head = (m_head + 1) & (m_slots.size() - 1);
    --m_count;
    return event;
}

void BridgeEventQueue::Clear() noexcept
{
    m_count = 0;
    m_head = 0;
}

bool BridgeEventQueue::Grow() noexcept
{
    const std::size_t capacity = m_slots.size();
    if (capacity > std::numeric_limits<std::size_t>::max() / 2 / sizeof(BridgeEvent))
        return false;
    const std::size_t grown = capacity == 0 ? kInitialCapacity : capacity * 2;
    try
    {
        std::vector<BridgeEvent> slots(grown);
        for (std::size_t i = 0; i < m_count; ++i)
            slots[i] = std::move(m_slots[(m_head + i) & (capacity - 1)]);
        m_slots = std::move(slots);
        m_head = 0;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace Corvanth
