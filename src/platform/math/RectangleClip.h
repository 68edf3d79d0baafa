#pragma once
// Clipping a drawn image's destination rectangle while keeping its texture mapping: the source
// (a rectangle or a quad of texture-space corners) moves in proportion with each cut edge. Pure
// functions; any thread.

#include "RectF.h"

namespace Corvanth
{

// Declared only, so that drawing code can include this beside the render operations, which
// name their own corner arrays QuadI as well.
struct QuadF;

// Cuts target to clip and moves source's edges in proportion. False, with both left as they
// were, when either rectangle is empty or target and clip do not overlap.
bool MapRectangleClip(RectF& target, RectF& source, const RectF& clip);

// Cuts destination to clip and moves the four corners of source along the edges of the unclipped
// quad by the same fractions. False (outputs not meaningful) when nothing is left to draw,
// including a source without width or height, which is refused before any clipping.
bool ClipQuadToRectangle(const RectF& clip, QuadF& source, RectF& destination);

} // namespace Corvanth
