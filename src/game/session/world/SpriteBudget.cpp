/*
 * Grants sprites until the limit is reached, then refuses.
 */
#include "SpriteBudget.h"

#include "net/wire/ipacket.h"

#include <cstdio>

namespace Corvanth
{

SpriteBudget::SpriteBudget(const ipacket& packet, std::int32_t limit)
    : m_channel(packet.GetChannel()), m_limit(limit)
{
}

bool SpriteBudget::Take()
{
    if (m_taken < m_limit)
    {
        ++m_taken;
        return true;
    }
    // With a limit of 2, the third call reports and raises the count to 3, so later calls refuse
    // silently.
    if (m_taken == m_limit)
    {
        std::fprintf(stderr, "game session: channel %d: records past %d new sprites dropped.\n", m_channel,
                     m_limit);
        ++m_taken;
    }
    return false;
}

} // namespace Corvanth
