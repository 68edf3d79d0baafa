/*
 * Holds a cell's levels by value so they can be edited by index, then linked into a chain again.
 */
#include "LevelChain.h"

#include <algorithm>

namespace Corvanth
{

void LevelChain::CopyToArray(const MapCellLevel* first)
{
    std::uint32_t count = 0;
    for (const MapCellLevel* level = first; level && count < kMaxLevels; level = level->next)
        m_levels[count++].Copy(*level);
    // Records left over from a longer chain are emptied.
    for (std::uint32_t i = count; i < m_count; ++i)
        m_levels[i].Empty();
    m_count = count;
}

// The links point into this object's own array, so the chain is valid while the object stays in
// place.
MapCellLevel* LevelChain::Relink()
{
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_levels[i].next = i + 1 < m_count ? &m_levels[i + 1] : nullptr;
    return m_count != 0 ? &m_levels[0] : nullptr;
}

void LevelChain::SetCount(std::uint32_t count)
{
    count = std::min(count, kMaxLevels);
    for (std::uint32_t i = m_count; i < count; ++i)
        m_levels[i].Empty();
    for (std::uint32_t i = count; i < m_count; ++i)
        m_levels[i].Empty();
    m_count = count;
}

} // namespace Corvanth
