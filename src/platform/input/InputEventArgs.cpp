/*
 * Rounds each part of a relative motion on its own: 2.4 becomes 2 and -2.5 becomes -3.
 */
#include "InputEventArgs.h"

#include <cmath>

namespace Corvanth
{

PointI MouseMotionEventArgs::GetRelativeRounded() const
{
    return {static_cast<int>(std::lround(m_relativeX)), static_cast<int>(std::lround(m_relativeY))};
}

} // namespace Corvanth
