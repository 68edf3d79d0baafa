/*
 * Widens an integer rectangle to floats, passing the edges as left, right, top, bottom.
 */
#include "platform/RectF.h"

namespace Corvanth
{

RectF RectF::FromRectI(const RectI& rect)
{
    return RectF{static_cast<float>(rect.left), static_cast<float>(rect.right), static_cast<float>(rect.top),
                 static_cast<float>(rect.bottom)};
}

} // namespace Corvanth
