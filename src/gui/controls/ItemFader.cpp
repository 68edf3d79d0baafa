/*
 * Cross-fades between items by giving each a weight from 0 to 1. SetCurrent picks the item to fade
 * in, and repeated Advance calls raise its weight, lower the others and drop those that reach 0.
 * Derived classes follow along through the empty hooks.
 */
#include "gui/controls/ItemFader.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/QuickAccessItem.h"
#include "platform/image/Image.h"
#include "platform/gl/RenderOperation.h"

#include <algorithm>
#include <iterator>

namespace Corvanth
{

// A null item leaves no current one, so all entries fade out. The current entry moves to the end
// of the list and keeps its weight, so an item chosen again halfway through its fade-out continues
// from there.
void ItemFader::SetCurrent(QuickAccessItem* item, bool immediate)
{
    if (item)
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [item](const Entry& entry) { return entry.item == item; });
        if (found == m_entries.end())
        {
            m_entries.push_back(Entry{item, 0.0f});
            OnItemAdded(item);
        }
        else
            m_entries.splice(m_entries.end(), m_entries, found);
    }
    m_current = item;
    if (!immediate)
        return;
    // Entries set to 0 here stay in the list until the next Advance removes them.
    for (Entry& entry : m_entries)
    {
        const float weight = entry.item == m_current ? 1.0f : 0.0f;
        if (entry.weight != weight)
        {
            entry.weight = weight;
            OnWeightChanged(entry.item);
        }
    }
}

void ItemFader::Advance(float timeStep)
{
    const Entry* current = m_current ? Find(m_current) : nullptr;
    // Decided once, before any weight moves: when waiting, the others start to fade on the call
    // after the current item has reached 1.
    const bool blocked = m_wait && current && current->weight < 1.0f;
    // With a duration of 0.5, a time step of 0.1 moves a weight by 0.2.
    const float step = m_duration > 0.0f ? timeStep / m_duration : 1.0f;
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        // Taken first, because the entry may be erased below.
        const auto next = std::next(it);
        Entry& entry = *it;
        OnItemUpdate(entry.item);
        if (entry.item == m_current)
        {
            if (entry.weight < 1.0f)
            {
                entry.weight = m_duration > 0.0f ? std::min(entry.weight + step, 1.0f) : 1.0f;
                OnWeightChanged(entry.item);
            }
        }
        else
        {
            if (entry.weight > 0.0f && !blocked)
            {
                entry.weight = m_duration > 0.0f ? std::max(entry.weight - step, 0.0f) : 0.0f;
                OnWeightChanged(entry.item);
            }
            // The exact comparison works because the fade is clamped to 0.
            if (entry.weight == 0.0f)
            {
                // Copied out, since erasing destroys the entry before the hook runs.
                QuickAccessItem* removed = entry.item;
                m_entries.erase(it);
                OnItemRemoved(removed);
            }
        }
        it = next;
    }
}

bool ItemFader::IsAnimating() const
{
    if (m_entries.empty())
        return false;
    // A second entry is still waiting to fade out or be removed, and without a current item the
    // last one is on its way out.
    if (m_entries.size() >= 2 || !m_current)
        return true;
    const float w = m_entries.front().weight;
    // Smoothstep of the weight: 0.5 gives 0.5, and 1 gives 1, which ends the animation.
    return (3.0f - 2.0f * w) * w * w < 1.0f;
}

void ItemFader::SetDuration(float seconds)
{
    // Zero is allowed and makes the next Advance finish fades in one step.
    if (seconds < 0.0f)
        ThrowNegativeDelay();
    m_duration = seconds;
}

QuickAccessItem* ItemFader::GetItem(std::size_t index)
{
    return GetEntry(index).item;
}

ItemFader::Entry& ItemFader::GetEntry(std::size_t index)
{
    if (index >= m_entries.size())
        ThrowArgumentOutOfRangeException("index");
    return *std::next(m_entries.begin(), static_cast<std::ptrdiff_t>(index));
}

void ItemFader::Trace()
{
    GC::AddRoot(m_current);
    for (Entry& entry : m_entries)
    {
        GC::AddRoot(entry.item);
        GC::AddRoot(entry.blitter);
        GC::AddRoot(entry.image);
    }
}

void ItemFader::OnItemAdded(QuickAccessItem*) {}
void ItemFader::OnWeightChanged(QuickAccessItem*) {}
void ItemFader::OnItemUpdate(QuickAccessItem*) {}
void ItemFader::OnItemRemoved(QuickAccessItem*) {}

ItemFader::Entry* ItemFader::Find(const QuickAccessItem* item)
{
    for (Entry& entry : m_entries)
        if (entry.item == item)
            return &entry;
    return nullptr;
}

} // namespace Corvanth
