#pragma once
// One piece of a map cell's tile art as the draw rows draw it: a part of a cached image, or an
// animation (player and keyframe renderer) for animated art, with the light a wall carries. A
// plain value the rows copy into their items; main thread.

#include "core/GCObject.h"
#include "core/Vector3f.h"
#include "platform/math/RectI.h"

namespace Corvanth
{

class AnimationPlayer;
class Image;
class KeyframeTrack;
class RenderOperation;

struct TilePiece : Traceable
{
    void Trace() override;

    // Whether the piece carries a light.
    bool HasLight() const { return lightRadius > 0.0f; }
    bool IsAnimated() const { return player != nullptr; }

    // The plain blitter of the blit manager (the GUI manager's identity blitter); null for
    // animated pieces.
    RenderOperation* blitter = nullptr;
    // Null for animated pieces.
    Image* image = nullptr;
    // The part of the image to draw; for animated pieces (0, 0) to the art entry's size.
    RectI source;
    // Zero without a light.
    float lightRed = 0.0f;
    float lightGreen = 0.0f;
    float lightBlue = 0.0f;
    float lightAlpha = 1.0f;
    // Above 0 when the piece carries a light.
    float lightRadius = 0.0f;
    bool lightHasCone = false;
    // Degrees: 45, -135, -45 or 135 for a cone.
    float coneAngle = 0.0f;
    // One cell towards the light's direction; z is always 0.
    Vector3f lightOffset;
    // For animated art: the player and the track that renders its frames.
    AnimationPlayer* player = nullptr;
    KeyframeTrack* renderer = nullptr;
};

} // namespace Corvanth
