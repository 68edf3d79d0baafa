#pragma once
// The geometry of an animated frame, shared by the animated sprite drawables and the tile art's
// animated pieces: the frame rectangle (with the art's "ul" and "dr" points), scaling by a
// sprite's scale, the anchor offset that puts the frame's bottom centre, moved by its reference
// point, on the sprite's position, and the pixel hit test. Main thread (the track's).

#include "platform/math/PointF.h"
#include "platform/math/RectI.h"
#include "world/particles/FreeStandingLight.h"

#include <cstdint>
#include <map>

namespace Corvanth
{

class Image;
class KeyframeTrack;
class Painter;
class RenderOperation;

// Blitters of single layers, by layer value.
using LayerBlitters = std::map<std::int32_t, RenderOperation*>;

// What a frame drawing is given beyond the track: the image row to draw (-1: the track's own),
// a blitter for every layer (null: the layer's own, else the track's), the layers' own blitters,
// shears of the top and bottom edges as fractions of the drawn height, and an image drawn
// instead of the layers.
struct FrameDrawing
{
    std::int32_t direction = -1;
    RenderOperation* blitter = nullptr;
    const LayerBlitters* layerBlitters = nullptr;
    float shearTop = 0.0f;
    float shearBottom = 0.0f;
    Image* imageOverride = nullptr;
    RenderOperation* blitterOverride = nullptr;
};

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

// Whether the track has nothing to show: no player, or a player without an animation.
bool IsFrameHidden(const KeyframeTrack& track);

// Every layer of the current frame in layer order, each image from position + offset at the
// scale, with key + the layer's value as its key; with an image override only that image.
void DrawFrame(Painter& painter, const PointF& scale, const PointF& position, std::int32_t key,
               const KeyframeTrack& track, const PointF& offset, const FrameDrawing& drawing = {});

// The frame once more as the shadow on the ground, through the alpha blitter: sheared by the
// pulse along the art's "shadow" point, or flat at its "flatshadow" point; nothing for art with
// neither or an empty frame.
void DrawFrameShadow(RenderOperation* alphaBlitter, float pulse, Painter& painter, const PointF& scale,
                     const PointF& position, std::int32_t key, const KeyframeTrack& track, const PointF& offset);

// The light the current frame carries: the frame's extra integers are its point, the first three
// extra values its colour and the fourth its radius. False for a hidden track and for a frame
// without a radius above 0 or without colour; otherwise the light and where it stands, position
// + anchor + the point at the scale.
bool GetFrameLight(const PointF& anchor, const KeyframeTrack& track, const PointF& scale, const PointF& position,
                   LightEntry& light, PointF& point);

// Whether rect meets a drawn pixel of a layer of the track's current frame, each layer's image
// drawn from offset at the scale, all in one space of the caller's. A layer without a render
// operation is not hit: picking never fails on art that cannot be drawn.
bool HitTestFrame(const PointF& scale, const PointF& offset, const RectI& rect, const KeyframeTrack& track);

} // namespace Corvanth
