/*
 * Draws a sprite's current animation frame and tells where it lies and whether a rectangle hits
 * it. The drawable creates a track bound to itself and to the sprite's player; the track hands
 * colour, render operation and layer requests back to the drawable's virtual hooks, whose defaults
 * call the keyframe base again. Refresh updates the track, and drawing, bounds and hit tests read
 * the frame from it, at a scale cached against the storage change count. They place the frame
 * through the virtual GetAnchorOffset, so an override moves picture, light and hit area together.
 */
#include "AnimatedSpriteDrawable.h"

#include "AnimatedFrame.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/GuiManager.h"
#include "media/animation/TransitionTable.h"
#include "world/sprites/AnimatedSprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// Sprite flags the drawables read.
constexpr std::uint32_t kSilentFlag = 0x1;
// Makes HitTest fail before the bounds are computed.
constexpr std::uint32_t kUnpickableFlag = 0x2;
constexpr std::uint32_t kPickedByBoundsFlag = 0x4;

float Scaled(float value, float factor)
{
    return factor == 1.0f ? value : value * factor;
}

} // namespace

DrawableTrack::DrawableTrack(AnimatedSpriteDrawable* drawable) : m_drawable(drawable)
{
    if (!drawable)
        ThrowNullPointerException("drawable");
}

void DrawableTrack::Evaluate(Matrix4& matrix) const
{
    m_drawable->EvaluateColor(matrix);
}

bool DrawableTrack::IsInterpolating() const
{
    // An active colour counts as interpolation even while the keyframes themselves hold still, so
    // the colour is not left at an old value.
    return KeyframeTrack::IsInterpolating() || m_drawable->IsColorActive();
}

RenderOperation* DrawableTrack::GetColorOperation(const Matrix4& matrix)
{
    return m_drawable->MakeRenderOperation(matrix);
}

float DrawableTrack::GetFacingAngle() const
{
    const AnimationPlayer* player = GetPlayer();
    // The 45 degrees come off without a player too, and the result is not wrapped: a player at 90
    // gives 45, no player gives -45.
    return (player ? player->GetFacingAngle() : 0.0f) - 45.0f;
}

std::uint16_t DrawableTrack::GetDay() const
{
    return m_drawable->GetView()->GetViewValue();
}

void DrawableTrack::DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName, std::int32_t direction)
{
    m_drawable->DescribeLayers(entries, imageChainName, direction);
}

void DrawableTrack::OnEventEntry(TransitionTable* table, std::size_t index)
{
    const std::string& sound = table->GetName2(index);
    Sprite* sprite = m_drawable->GetSprite();
    if (sound.empty() || sprite->GetManager() == nullptr || sprite->HasFlags(kSilentFlag))
        return;
    // The sound gets a weak reference, so it does not by itself keep the sprite from being
    // collected.
    m_drawable->GetView()->PlaySoundOn(sound, GC::GetWeakReference(sprite), table->GetFlagA(index));
}

void DrawableTrack::Trace()
{
    KeyframeTrack::Trace();
    GC::AddRoot(m_drawable);
}

AnimatedSpriteDrawable::AnimatedSpriteDrawable(Sprite* sprite, GameControl2D* view)
    : SpriteDrawable(sprite, view), m_player(dynamic_cast<SpriteAnimationPlayer*>(sprite))
{
    // The cast also gives null for a sprite that is not a SpriteAnimationPlayer; m_player is used
    // unchecked from here on.
    if (!m_player)
        ThrowNullPointerException("##variable");
    m_track = GC::New<DrawableTrack>(this);
    m_track->SetPlayer(m_player);
    // Registered last, when player and track are set, so the view receives a drawable that can
    // already be refreshed.
    view->RegisterAnimated(this);
}

PointF AnimatedSpriteDrawable::GetSpriteScale() const
{
    if (GetSprite()->GetManager() == nullptr)
        return PointF{1.0f, 1.0f};
    // The added 1 keeps a first read at change count 0 apart from the initial stamp 0. A read at
    // count 7 stores 8, and m_scale is reused until the count moves.
    const std::uint64_t stamp = StorageObject::GetChangeCount() + 1;
    if (stamp != m_scaleStamp)
    {
        GetSprite()->GetScale(m_scale.x, m_scale.y);
        m_scaleStamp = stamp;
    }
    return m_scale;
}

PointF AnimatedSpriteDrawable::GetAnchorOffset() const
{
    return GetAnchorOffsetOf(GetSpriteScale(), *m_track);
}

RectI AnimatedSpriteDrawable::GetBounds() const
{
    const PointF scale = GetSpriteScale();
    const RectF& drawn = m_track->GetFrameRectangle();
    const float left = Scaled(drawn.left, scale.x);
    const float right = Scaled(drawn.right, scale.x);
    const float top = Scaled(drawn.top, scale.y);
    const float bottom = Scaled(drawn.bottom, scale.y);
    const float width = std::max(0.0f, right - left);
    const float height = std::max(0.0f, bottom - top);
    const PointF offset = GetAnchorOffset();
    const auto x = static_cast<std::int32_t>(std::trunc(offset.x + left));
    const auto y = static_cast<std::int32_t>(std::trunc(offset.y + top));
    return RectI{x, x + static_cast<std::int32_t>(std::trunc(width)), y, y + static_cast<std::int32_t>(std::trunc(height))};
}

RectI AnimatedSpriteDrawable::GetFrameBounds() const
{
    // Starts from GetFrameRect, not from the track's drawn rectangle that GetBounds uses.
    const RectI frame = ScaleFrameRect(GetFrameRect(*m_track), GetSpriteScale());
    const PointF offset = GetAnchorOffset();
    const auto x = static_cast<std::int32_t>(offset.x);
    const auto y = static_cast<std::int32_t>(offset.y);
    return RectI{frame.left + x, frame.right + x, frame.top + y, frame.bottom + y};
}

void AnimatedSpriteDrawable::Draw(const PointF& position, std::int32_t key)
{
    Painter* painter = GetView()->GetPainter();
    if (!painter)
        return;
    FrameDrawing drawing;
    drawing.imageOverride = GetImageOverride();
    drawing.blitterOverride = GetBlitterOverride();
    drawing.layerBlitters = GetLayerBlitters();
    DrawFrame(*painter, GetSpriteScale(), position, key, *m_track, GetAnchorOffset(), drawing);
}

void AnimatedSpriteDrawable::DrawLight(const PointF& position)
{
    LightEntry light;
    PointF point;
    // A false result from GetFrameLight skips AddLight, so a frame without a light adds none.
    if (GetSprite()->GetManager() != nullptr &&
        GetFrameLight(GetAnchorOffset(), *m_track, GetSpriteScale(), position, light, point))
        GetView()->AddLight(light, point, GetOpacity());
}

void AnimatedSpriteDrawable::DrawOverlay(const PointF& position)
{
    SpriteDrawable::DrawOverlay(position);
    Painter* painter = GetView()->GetPainter();
    if (!painter || !IsHovered())
        return;
    FrameDrawing drawing;
    drawing.blitter = GetHighlightBlitter();
    DrawFrame(*painter, GetSpriteScale(), position, 0, *m_track, GetAnchorOffset(), drawing);
}

bool AnimatedSpriteDrawable::HitTest(const RectI& rect) const
{
    Sprite* sprite = GetSprite();
    if (sprite->GetManager() == nullptr || IsFrameHidden(*m_track) || sprite->HasFlags(kUnpickableFlag) ||
        sprite->GetRemovalState() == RemovalState::FadingOut || rect.IsEmpty())
        return false;
    const RectI bounds = GetBounds();
    const PointI minimum = GetMinimumHitSize();
    // Both sides must be too small: with a minimum of 40 by 40, a 30 by 20 frame is decided here,
    // while a 30 by 50 one goes on to the finer tests.
    if (bounds.right - bounds.left < minimum.x && bounds.bottom - bounds.top < minimum.y)
        return rect.left < bounds.right && rect.right >= bounds.left && rect.top < bounds.bottom &&
               rect.bottom >= bounds.top;
    if (!SpriteDrawable::HitTest(rect))
        return false;
    if (sprite->HasFlags(kPickedByBoundsFlag))
        return true;
    return HitTestFrame(GetSpriteScale(), GetAnchorOffset(), rect, *m_track);
}

void AnimatedSpriteDrawable::Refresh(float timeStep)
{
    SpriteDrawable::Refresh(timeStep);
    m_track->Update();
    // A drawable whose still sprite is shown keeps its entry when its animation has run out; only
    // one left behind by its sprite goes.
    if (IsLingering() && HasRunOut())
        GetView()->RemoveDrawable(this);
}

bool AnimatedSpriteDrawable::HasRunOut() const
{
    // Entering the destroy state already counts, even if the player has not finished.
    return m_player->IsFinished() || m_player->GetCurrentStateName() == SpriteAnimationPlayer::kDestroyState;
}

bool AnimatedSpriteDrawable::Lingers() const
{
    return !HasRunOut();
}

RenderOperation* AnimatedSpriteDrawable::GetHighlightBlitter() const
{
    return GetView()->GetColorBlitter(0);
}

void AnimatedSpriteDrawable::Trace()
{
    SpriteDrawable::Trace();
    GC::AddRoot(m_player);
    GC::AddRoot(m_track);
}

} // namespace Corvanth
