/*
 * Gives a view its ambient level while bound and derives levels from digits: 3 gives 0.6, 6 and
 * above give the minimum.
 */
#include "FixedLightLevel.h"

#include <algorithm>

namespace Corvanth
{

float FixedLightLevel::LevelFromDigit(std::int32_t digit)
{
    if (digit <= 1)
        return 1.0f;
    const double level = 1.0 - 0.2 * static_cast<double>(digit - 1);
    return std::max(static_cast<float>(level), kMinimumLevel);
}

bool FixedLightLevel::TakeLevel(float& level)
{
    if (!GetManager())
        return false;
    level = m_level;
    ResetExpiry();
    return true;
}

} // namespace Corvanth
