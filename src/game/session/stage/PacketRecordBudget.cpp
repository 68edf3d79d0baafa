/*
 * Grants records by counting them against the limit.
 */
#include "PacketRecordBudget.h"

#include <cstdio>

namespace Corvanth
{

bool PacketRecordBudget::Take()
{
    if (m_taken < m_limit)
    {
        ++m_taken;
        return true;
    }
    if (m_taken == m_limit)
    {
        // Steps past the limit so the line prints once: with 256, call 257 prints and call 258
        // does not.
        ++m_taken;
        std::fprintf(stderr, "game session: packet of channel %d has more than %zu records; the rest dropped.\n",
                     m_channel, m_limit);
    }
    return false;
}

} // namespace Corvanth
