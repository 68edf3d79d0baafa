/*
 * Converts a quad between float and whole-pixel corners, one corner at a time and without
 * reordering them.
 */
#include "Quad.h"

namespace Corvanth
{
namespace
{

PointI TruncatePoint(PointF point)
{
    // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The value must fit an int, as
    // the conversion is otherwise undefined.
    return PointI{static_cast<int>(point.x), static_cast<int>(point.y)};
}

PointF WidenPoint(PointI point)
{
    return PointF{static_cast<float>(point.x), static_cast<float>(point.y)};
}

} // namespace

void ConvertQuadToInt(const QuadF& quad, QuadI& converted)
{
    converted.topLeft = TruncatePoint(quad.topLeft);
    converted.topRight = TruncatePoint(quad.topRight);
    converted.bottomLeft = TruncatePoint(quad.bottomLeft);
    converted.bottomRight = TruncatePoint(quad.bottomRight);
}

QuadF ConvertQuadToFloat(const QuadI& quad)
{
    return QuadF{WidenPoint(quad.topLeft), WidenPoint(quad.topRight), WidenPoint(quad.bottomLeft),
                 WidenPoint(quad.bottomRight)};
}

} // namespace Corvanth
