#include "AnimatedFrame.h"

#include "media/animation/AnimationPlayer.h"
#include "media/animation/KeyframeTrack.h"
#include "media/art/ArtArchive.h"
#include "media/art/ImageChain.h"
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
    const std::int32_t width = std::max(0, frame.right - frame.left);
    const std::int32_t height = std::max(0, frame.bottom - frame.top);
    return RectI{frame.left, frame.left + width, frame.top, frame.top + height};
}

float ScaleFrameValue(float value, float factor)
{
    if (factor == 1.0f)
        return value;
    const float scaled = value * factor;
    return scaled > 0.0f ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f);
}

std::int32_t ScaleFrameValue(std::int32_t value, float factor)
{
    return static_cast<std::int32_t>(ScaleFrameValue(static_cast<float>(value), factor));
}

RectI ScaleFrameRect(const RectI& rectangle, const PointF& scale)
{
    return RectI{ScaleFrameValue(rectangle.left, scale.x), ScaleFrameValue(rectangle.right, scale.x),
                 ScaleFrameValue(rectangle.top, scale.y), ScaleFrameValue(rectangle.bottom, scale.y)};
}

PointF GetAnchorOffsetOf(const PointF& scale, const KeyframeTrack& track)
{
    float x = 0.0f;
    float y = 0.0f;
    track.GetFrameOffset(x, y);
    const RectI frame = ScaleFrameRect(GetFrameRect(track), scale);
    return PointF{ScaleFrameValue(x, scale.x) - static_cast<float>((frame.left + frame.right) / 2),
                  ScaleFrameValue(y, scale.y) - static_cast<float>(frame.bottom)};
}

bool HitTestFrame(const PointF& scale, const PointF& offset, const RectI& rect, const KeyframeTrack& track)
{
    if (rect.IsEmpty())
        return false;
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
        const RectF destination{offset.x, offset.x + width * scale.x, offset.y, offset.y + height * scale.y};
        if (operation->HitTest(image, destination, RectF{0.0f, width, 0.0f, height}, test))
            return true;
    }
    return false;
}

} // namespace Corvanth
