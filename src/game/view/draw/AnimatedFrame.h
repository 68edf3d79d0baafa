#pragma once
// The geometry of an animated frame, shared by the animated sprite drawables and the tile art's
// animated pieces: the frame rectangle (with the art's "ul" and "dr" points), scaling by a
// sprite's scale, the anchor offset that puts the frame's bottom centre, moved by its reference
// point, on the sprite's position, and the pixel hit test. Main thread (the track's).

#include "platform/math/PointF.h"
#include "platform/math/RectI.h"

#include <cstdint>

namespace Corvanth
{

class KeyframeTrack;

// The track's frame rectangle, whose left and top the archive's point "ul" replaces and whose
// right and bottom its point "dr" replaces when present; never inside out.
RectI GetFrameRect(const KeyframeTrack& track);

// value x factor rounded half away from zero; a factor of exactly 1 leaves the value as it is.
float ScaleFrameValue(float value, float factor);
std::int32_t ScaleFrameValue(std::int32_t value, float factor);
// x values by scale.x, y values by scale.y.
RectI ScaleFrameRect(const RectI& rectangle, const PointF& scale);

// The reference point of the current frame (between this keyframe and the next) scaled, less
// the scaled frame rectangle's bottom centre.
PointF GetAnchorOffsetOf(const PointF& scale, const KeyframeTrack& track);

// Whether rect meets a drawn pixel of a layer of the track's current frame, each layer's image
// drawn from offset at the scale, all in one space of the caller's. A layer without a render
// operation is not hit: picking never fails on art that cannot be drawn.
bool HitTestFrame(const PointF& scale, const PointF& offset, const RectI& rect, const KeyframeTrack& track);

} // namespace Corvanth
