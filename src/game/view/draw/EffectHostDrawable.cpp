/*
 * Draws a sprite together with the effects its host runs, and supplies the shared routines that
 * draw and light any effect list. Refresh brings the effect tracks up to date; Draw and DrawLight
 * then read those tracks without changing the list. Draw keys decide the stacking: one block of
 * keys ends just below the sprite's lowest layer and another starts just above its highest. The
 * tracks ask the drawable for angle and view value, which it takes from its own track.
 */
#include "EffectHostDrawable.h"

#include "AnimatedFrame.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/gl/GLContext.h"
#include "world/sprites/EffectHost.h"

namespace Corvanth
{
namespace
{

constexpr std::int32_t kProjectileKeyStep = 16;

// Takes the value of the first or last layer in the container's order. Without layers it is 0, so
// the effects lie directly around the sprite's own key.
std::int32_t LayerValue(const KeyframeTrack& track, bool first)
{
    const KeyframeLayers& layers = track.GetLayers();
    if (layers.empty())
        return 0;
    return first ? layers.begin()->second.value : layers.rbegin()->second.value;
}

// Where the effect's frame is drawn from its attachment point.
PointF EffectAnchor(EffectTrack& track, const EffectListView::Attachment& attachment, const PointF& hostScale)
{
    const PointF unit{1.0f, 1.0f};
    // An effect that is its own anchor ignores the host's scale.
    if (attachment.anchorTrack == &track)
        return GetAnchorOffsetOf(unit, track);
    // Half the effect's frame is taken off the host's anchor to centre the frame there. With a
    // host anchor of (-20, -40), a 16 by 8 frame and host scale 2, the result is (-36, -48).
    const PointF host = GetAnchorOffsetOf(unit, *attachment.anchorTrack);
    const RectI frame = GetFrameRect(track);
    return PointF{host.x - static_cast<float>(frame.right - frame.left) * 0.5f * hostScale.x,
                  host.y - static_cast<float>(frame.bottom - frame.top) * 0.5f * hostScale.y};
}

} // namespace

EffectHostDrawable::EffectHostDrawable(Sprite* sprite, GameControl2D* view)
    : AnimatedSpriteDrawable(sprite, view), m_host(dynamic_cast<EffectHost*>(sprite))
{
    // After this check m_host is never null, so GetEffectHost needs no test here.
    if (!m_host)
        ThrowNullPointerException("##variable");
}

// The effect tracks read this through their list, so the effects turn with the sprite.
float EffectHostDrawable::GetAngle() const
{
    return GetTrack()->GetFacingAngle();
}

std::uint16_t EffectHostDrawable::GetViewValue() const
{
    return GetTrack()->GetDay();
}

KeyframeTrack* EffectHostDrawable::GetHostTrack() const
{
    return GetTrack();
}

// With key 100 and layer values 0 and 3, the effects behind get keys up to 99 and those in front
// start at 104. Without a painter the effects are skipped, but DrawSelf still runs.
void EffectHostDrawable::Draw(const PointF& position, std::int32_t key)
{
    Painter* painter = GetView()->GetPainter();
    const PointF offset = GetEffectOffset();
    const PointF at{position.x + offset.x, position.y + offset.y};
    const PointF scale = GetSpriteScale();
    if (painter)
        DrawEffectList(*this, *painter, at, key + LayerValue(*GetTrack(), true) - 1, true, scale);
    DrawSelf(position, key);
    if (painter)
        DrawEffectList(*this, *painter, at, key + LayerValue(*GetTrack(), false) + 1, false, scale);
}

void EffectHostDrawable::DrawLight(const PointF& position)
{
    AnimatedSpriteDrawable::DrawLight(position);
    // A sprite without a manager keeps its own light but adds none for its effects.
    if (GetSprite()->GetManager() != nullptr)
        DrawEffectLights(*this, *GetView(), position, GetSpriteScale());
}

void EffectHostDrawable::Refresh(float timeStep)
{
    // The sprite's own track goes first, because the effects take their angle and view value from
    // it.
    AnimatedSpriteDrawable::Refresh(timeStep);
    UpdateEffects();
}

void EffectHostDrawable::Trace()
{
    AnimatedSpriteDrawable::Trace();
    EffectListView::Trace();
}

void DrawEffectList(EffectListView& list, Painter& painter, const PointF& position, std::int32_t firstKey,
                    bool behind, const PointF& hostScale)
{
    // Effects are see-through glows and sparks: they are depth-tested against the scene but leave
    // no depth and keep their faint pixels, so what is drawn after them still shows through.
    struct EffectDepthState
    {
        explicit EffectDepthState(GLContext& context) : m_context(context)
        {
            m_context.SetDepthState(true, false, false);
        }
        EffectDepthState(const EffectDepthState&) = delete;
        EffectDepthState& operator=(const EffectDepthState&) = delete;
        // Runs on leaving DrawEffectList, also by an exception. It sets a fixed state and does not
        // bring back whatever was set before.
        ~EffectDepthState() { m_context.SetDepthState(true, true, true); }
        GLContext& m_context;
    } depthState(GLContext::Require());
    const std::vector<EffectTrack*> tracks = list.GetTracks();
    const auto count = static_cast<std::int32_t>(tracks.size());
    for (std::int32_t index = 0; index < count; ++index)
    {
        EffectTrack& track = *tracks[static_cast<std::size_t>(index)];
        const EffectListView::Attachment attachment = list.GetAttachment(track);
        // Both lists rise with the index, so later effects get higher keys. Three effects behind
        // with firstKey 99 get 97, 98 and 99; in front with firstKey 104 they get 104, 105 and
        // 106.
        const std::int32_t key = behind ? firstKey + index - count + 1 : firstKey + index;
        FrameDrawing drawing;
        drawing.direction = behind ? 1 : 0;
        const PointF at{position.x + attachment.offset.x, position.y + attachment.offset.y};
        DrawFrame(painter, PointF{1.0f, 1.0f}, at, key, track, EffectAnchor(track, attachment, hostScale), drawing);
    }
}

void DrawEffectLights(EffectListView& list, GameControl2D& view, const PointF& position, const PointF& hostScale)
{
    for (EffectTrack* track : list.GetTracks())
    {
        const EffectListView::Attachment attachment = list.GetAttachment(*track);
        const PointF at{position.x + attachment.offset.x, position.y + attachment.offset.y};
        LightEntry light;
        PointF point;
        // A frame that yields no light is skipped, and light and point are not used.
        if (GetFrameLight(EffectAnchor(*track, attachment, hostScale), *track, PointF{1.0f, 1.0f}, at, light, point))
            view.AddLight(light, point, 1.0f);
    }
}

void ProjectileDrawable::Draw(const PointF& position, std::int32_t key)
{
    // Shifts the sprite and both effect lists as one block, so their order among themselves stays:
    // key 5 becomes 21.
    EffectHostDrawable::Draw(position, key + kProjectileKeyStep);
}

} // namespace Corvanth
