#include "api/BridgeEventQueue.h"

#include <limits>
#include <new>

namespace Corvanth
{

namespace
{
constexpr std::size_t kInitialCapacity = 16;
}

bool BridgeEventQueue::Push(std::unique_ptr<BridgeEvent>&& event) noexcept
{
    if (m_count == m_slots.size() && !Grow())
        return false;
    m_slots[(m_head + m_count) & (m_slots.size() - 1)] = std::move(event);
    ++m_count;
    return true;
}

std::unique_ptr<BridgeEvent> BridgeEventQueue::Pop() noexcept
{
    if (m_count == 0)
        return nullptr;
    auto event = std::move(m_slots[m_head]);
    m_head = (m_head + 1) & (m_slots.size() - 1);
    --m_count;
    return event;
}

void BridgeEventQueue::Clear() noexcept
{
    while (m_count != 0)
        Pop();
    m_head = 0;
}

bool BridgeEventQueue::Grow() noexcept
{
    const std::size_t capacity = m_slots.size();
    if (capacity > std::numeric_limits<std::size_t>::max() / 2 / sizeof(m_slots[0]))
        return false;
    const std::size_t grown = capacity == 0 ? kInitialCapacity : capacity * 2;
    try
    {
        std::vector<std::unique_ptr<BridgeEvent>> slots(grown);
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
