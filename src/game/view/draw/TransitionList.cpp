/*
 * Runs the fades of a list in which at most one item is current. SetCurrent only chooses and
 * orders items; Advance changes the fades and drops items that have faded out. A non-null current
 * item is always listed, because SetCurrent adds it and Advance erases only others.
 */
#include "TransitionList.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <algorithm>

namespace Corvanth
{

void TransitionList::SetCurrent(GCObject* item)
{
    m_current = item;
    if (!item)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [item](const Entry& entry) { return entry.item == item; });
    if (found != m_entries.end())
    {
        // Rotating keeps the order of the rest: choosing A in A, B, C gives B, C, A.
        std::rotate(found, found + 1, m_entries.end());
        return;
    }
    m_entries.push_back(Entry{item, 0.0f});
    OnAdded(item);
}

void TransitionList::Advance(float timeStep)
{
    // Keeps a zero delay out of the divisions below. With delay 0.5 and step 0.1 a fade moves by
    // 0.2.
    const bool instant = !(m_delay > 0.0f);
    for (std::size_t index = 0; index < m_entries.size();)
    {
        GCObject* item = m_entries[index].item;
        OnVisited(item);
        // Refers into the vector and is read again after OnChanged, so that hook must not add,
        // remove or reorder entries.
        float& fade = m_entries[index].fade;
        if (item == m_current)
        {
            if (fade < 1.0f)
            {
                fade = instant ? 1.0f : std::min(1.0f, fade + timeStep / m_delay);
                OnChanged(item);
            }
            ++index;
            continue;
        }
        if (fade > 0.0f)
        {
            fade = instant ? 0.0f : std::max(0.0f, fade - timeStep / m_delay);
            OnChanged(item);
        }
        if (fade <= 0.0f)
        {
            // The next entry slides into this index, so it is not incremented.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
            OnRemoved(item);
            continue;
        }
        ++index;
    }
}

void TransitionList::SetDelay(float delay)
{
    if (delay < 0.0f)
        ThrowNegativeDelay();
    // Fades are stored as fractions, so a new delay changes the speed of those already under way.
    m_delay = delay;
}

GCObject* TransitionList::GetItem(std::size_t index) const
{
    if (index >= m_entries.size())
        ThrowArgumentOutOfRangeException("index");
    return m_entries[index].item;
}

float TransitionList::GetProgress(std::size_t index) const
{
    if (index >= m_entries.size())
        ThrowArgumentOutOfRangeException("index");
    return m_entries[index].fade;
}

void TransitionList::Trace()
{
    GC::AddRoot(m_current);
    for (const Entry& entry : m_entries)
        GC::AddRoot(entry.item);
}

} // namespace Corvanth
