/*
 * Works out where an animated frame lies and draws, shades, lights and hit-tests it, keeping no
 * state between calls. GetFrameRect gives the rectangle from which GetAnchorOffsetOf and
 * DrawFrameShadow place the frame. DrawFrame walks the track's layers and sends each image through
 * DrawFrameImage; DrawFrameShadow only computes a position and shears, then ends in DrawFrame.
 * Image positions are top left corners, so an anchor offset has to be added to a sprite's position
 * first.
 */
#include "AnimatedFrame.h"

#include "media/animation/AnimationPlayer.h"
#include "media/animation/KeyframeTrack.h"
#include "media/art/ArtArchive.h"
#include "media/art/ImageChain.h"
#include "gui/Painter.h"
#include "platform/gl/RenderOperation.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

RectI GetFrameRect(const KeyframeTrack& track)
{
    RectI frame = track.GetFrameSizeRectangle();
    if (const ArtArchive* archive = track.GetPlayer() ? track.GetPlayer()->GetArchive() : nullptr)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (archive->GetAnimationOffset("ul", x, y))
        {
            frame.left = x;
            frame.top = y;
        }
        if (archive->GetAnimationOffset("dr", x, y))
        {
            frame.right = x;
            frame.bottom = y;
        }
    }
    // The two points are applied independently and may cross. With "ul" at (10, 5) and "dr" at (4,
    // 25) the width becomes 0 and the height 20, so left and right are both 10.
    const std::int32_t width = std::max(0, frame.right - frame.left);
    const std::int32_t height = std::max(0, frame.bottom - frame.top);
    return RectI{frame.left, frame.left + width, frame.top, frame.top + height};
}

float ScaleFrameValue(float value, float factor)
{
    if (factor == 1.0f)
        return value;
    const float scaled = value * factor;
    // The sign picks the direction: 5 at 0.5 is 2.5 and becomes 3, while -5 becomes -3. Adding 0.5
    // and taking the floor for both would give -2.
    return scaled > 0.0f ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f);
}

std::int32_t ScaleFrameValue(std::int32_t value, float factor)
{
    // Goes through float even at factor 1, so whole numbers beyond 16777216 may lose their last
    // digits.
    return static_cast<std::int32_t>(ScaleFrameValue(static_cast<float>(value), factor));
}

RectI ScaleFrameRect(const RectI& rectangle, const PointF& scale)
{
    // Each edge is rounded by itself, so the width can differ from the scaled width: edges 1 and 4
    // at 0.5 become 1 and 2, a width of 1, although 3 at 0.5 rounds to 2.
    return RectI{ScaleFrameValue(rectangle.left, scale.x), ScaleFrameValue(rectangle.right, scale.x),
                 ScaleFrameValue(rectangle.top, scale.y), ScaleFrameValue(rectangle.bottom, scale.y)};
}

PointF GetAnchorOffsetOf(const PointF& scale, const KeyframeTrack& track)
{
    float x = 0.0f;
    float y = 0.0f;
    track.GetFrameOffset(x, y);
    const RectI frame = ScaleFrameRect(GetFrameRect(track), scale);
    // For a scale of 2, a frame from 0 to 41 across with its bottom at 60, and a reference point
    // of (3, -4), the result is (6 - 41, -8 - 120) = (-35, -128). The middle is an integer
    // division and drops a half.
    return PointF{ScaleFrameValue(x, scale.x) - static_cast<float>((frame.left + frame.right) / 2),
                  ScaleFrameValue(y, scale.y) - static_cast<float>(frame.bottom)};
}

bool IsFrameHidden(const KeyframeTrack& track)
{
    const AnimationPlayer* player = track.GetPlayer();
    return player == nullptr || !player->HasAnimation();
}

namespace
{

Image* LayerImage(const KeyframeLayer& layer, const KeyframeTrack& track, std::int32_t direction)
{
    if (!layer.chain)
        return nullptr;
    // A negative direction means the row the track itself is on.
    const std::int32_t row = direction < 0 ? track.GetImageRow() : direction;
    return layer.chain->GetFrame(static_cast<std::int32_t>(track.GetFrameImage()), row);
}

void DrawFrameImage(Painter& painter, Image* image, RenderOperation* operation, const PointF& scale,
                    const PointF& at, std::int32_t key, const FrameDrawing& drawing)
{
    const auto width = static_cast<float>(image->GetWidth());
    const auto height = static_cast<float>(image->GetHeight());
    const float right = at.x + width * scale.x;
    const float bottom = at.y + height * scale.y;
    const float drawnHeight = std::max(0.0f, bottom - at.y);
    // Shears move whole edges sideways by whole pixels: at a drawn height of 40, a top shear of
    // 0.25 moves the top edge 10 to the right and a bottom shear of -0.1 moves the bottom edge 4
    // to the left.
    const float top = drawing.shearTop != 0.0f ? std::round(drawnHeight * drawing.shearTop) : 0.0f;
    const float base = drawing.shearBottom != 0.0f ? std::round(drawnHeight * drawing.shearBottom) : 0.0f;
    const Quad quad{PointF{at.x + top, at.y}, PointF{right + top, at.y}, PointF{at.x + base, bottom},
                    PointF{right + base, bottom}};
    painter.DrawImageCore(image, operation, quad, RectF{0.0f, width, 0.0f, height}, static_cast<std::uint32_t>(key));
}

} // namespace

void DrawFrame(Painter& painter, const PointF& scale, const PointF& position, std::int32_t key,
               const KeyframeTrack& track, const PointF& offset, const FrameDrawing& drawing)
{
    if (IsFrameHidden(track))
        return;
    const PointF at{position.x + offset.x, position.y + offset.y};
    if (drawing.imageOverride)
    {
        // Neither the layer blitters nor the track's operation stands in here, so an override
        // image without a blitter draws nothing.
        RenderOperation* operation = drawing.blitterOverride ? drawing.blitterOverride : drawing.blitter;
        if (operation)
            DrawFrameImage(painter, drawing.imageOverride, operation, scale, at, key, drawing);
        return;
    }
    for (const auto& [order, layer] : track.GetLayers())
    {
        Image* image = LayerImage(layer, track, drawing.direction);
        RenderOperation* operation = drawing.blitter;
        // A null entry in the map counts as no entry, and the track's operation is used.
        if (!operation && drawing.layerBlitters)
            if (const auto own = drawing.layerBlitters->find(layer.value); own != drawing.layerBlitters->end())
                operation = own->second;
        if (!operation)
            operation = track.GetRenderOperation();
        // Skips only this layer; the others are still drawn.
        if (!image || !operation)
            continue;
        DrawFrameImage(painter, image, operation, scale, at, key + layer.value, drawing);
    }
}

void DrawFrameShadow(RenderOperation* alphaBlitter, float pulse, Painter& painter, const PointF& scale,
                     const PointF& position, std::int32_t key, const KeyframeTrack& track, const PointF& offset)
{
    const RectI frame = GetFrameRect(track);
    const AnimationPlayer* player = track.GetPlayer();
    const ArtArchive* archive = player ? player->GetArchive() : nullptr;
    if (frame.IsEmpty() || !archive)
        return;
    std::int32_t px = 0;
    std::int32_t py = 0;
    FrameDrawing drawing;
    drawing.blitter = alphaBlitter;
    // "shadow" wins when the art has both points; for "flatshadow" the shears stay 0.
    if (archive->GetAnimationOffset("shadow", px, py))
    {
        const RectI& own = track.GetFrameSizeRectangle();
        const std::int32_t span = std::max(0, own.bottom - own.top);
        // t is how far the frame's bottom lies above the bottom of the track's own rectangle, as a
        // fraction of its height. The shears are chosen so that this row stays still: with a
        // height of 100, a distance of 20 and a pulse of 0.5, t is 0.2, the top moves by 0.4 and
        // the bottom by -0.1, which cancel out 0.2 of the way up.
        const float t = span > 0 ? static_cast<float>(own.bottom - frame.bottom) / static_cast<float>(span) : 0.0f;
        drawing.shearTop = pulse * (1.0f - t);
        drawing.shearBottom = -pulse * t;
    }
    else if (!archive->GetAnimationOffset("flatshadow", px, py))
        return;
    const std::int32_t width = frame.right - frame.left;
    // For a frame from 0 to 40 with its bottom at 60 and a point of (26, 45), the shadow shifts by
    // (6, -10) at scale 1. Doubling before dividing by 3 keeps precision in whole numbers.
    const PointF at{position.x + offset.x + std::round(scale.x * static_cast<float>(px - width / 2 - frame.left)),
                    position.y + offset.y + std::round(scale.y * static_cast<float>(2 * (py - frame.bottom) / 3))};
    // The offset is already part of the position, so adding it again would shift the shadow twice.
    DrawFrame(painter, scale, at, key, track, PointF{0.0f, 0.0f}, drawing);
}

bool GetFrameLight(const PointF& anchor, const KeyframeTrack& track, const PointF& scale, const PointF& position,
                   LightEntry& light, PointF& point)
{
    if (IsFrameHidden(track))
        return false;
    const ArtFrameExtra extra = track.GetFrameExtra();
    const float radius = extra.values[3];
    // Returning false leaves light and point as the caller passed them.
    if (radius <= 0.0f || (extra.values[0] == 0.0f && extra.values[1] == 0.0f && extra.values[2] == 0.0f))
        return false;
    light = LightEntry{};
    light.color = ColorF{extra.values[0], extra.values[1], extra.values[2], 1.0f};
    light.radius = radius;
    const auto x = static_cast<float>(extra.integer1);
    const auto y = static_cast<float>(extra.integer2);
    // The scaled point is not rounded, unlike the frame geometry. A point of (8, -12) at scale 2,
    // with the anchor at (-20, -60) and the position at (100, 200), gives (96, 116).
    point = PointF{position.x + anchor.x + (scale.x == 1.0f ? x : x * scale.x),
                   position.y + anchor.y + (scale.y == 1.0f ? y : y * scale.y)};
    return true;
}

bool HitTestFrame(const PointF& scale, const PointF& offset, const RectI& rect, const KeyframeTrack& track)
{
    if (rect.IsEmpty() || IsFrameHidden(track))
        return false;
    // Tests with the track's own operation and image row; overrides and shears given to DrawFrame
    // play no part here.
    RenderOperation* operation = track.GetRenderOperation();
    if (!operation)
        return false;
    const RectF test = RectF::FromRectI(rect);
    for (const auto& [key, layer] : track.GetLayers())
    {
        Image* image = layer.chain ? layer.chain->GetFrame(static_cast<std::int32_t>(track.GetFrameImage()),
                                                           track.GetImageRow())
                                   : nullptr;
        if (!image)
            continue;
        const auto width = static_cast<float>(image->GetWidth());
        const auto height = static_cast<float>(image->GetHeight());
        // Must match the unsheared rectangle of DrawFrameImage, or picking would miss what is
        // seen.
        const RectF destination{offset.x, offset.x + width * scale.x, offset.y, offset.y + height * scale.y};
        if (operation->HitTest(image, destination, RectF{0.0f, width, 0.0f, height}, test))
            return true;
    }
    return false;
}

} // namespace Corvanth
