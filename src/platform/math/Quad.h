#pragma once
// Four corner points of a drawn image, in the order top-left, top-right, bottom-left,
// bottom-right, in floats or whole pixels. Plain values; any thread.

#include "PointF.h"
#include "PointI.h"

namespace Corvanth
{

struct QuadF
{
    PointF topLeft;
    PointF topRight;
    PointF bottomLeft;
    PointF bottomRight;

    bool operator==(const QuadF&) const = default;
};

struct QuadI
{
    PointI topLeft;
    PointI topRight;
    PointI bottomLeft;
    PointI bottomRight;

    bool operator==(const QuadI&) const = default;
};

// Each coordinate truncated toward zero.
void ConvertQuadToInt(const QuadF& quad, QuadI& converted);
// Each coordinate as a float; exact for the coordinates the GUI uses, all far below 2^24.
QuadF ConvertQuadToFloat(const QuadI& quad);

} // namespace Corvanth
