/*
 * Matches a list of tracks to the effect animations of a host and works out where each effect is
 * attached. UpdateEffects is the one place that adds or drops tracks, so drawing between two
 * updates sees a stable list. A track holds no angle or view value of its own but asks its list
 * for them.
 */
#include "EffectListView.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/animation/AnimationPlayer.h"
#include "media/art/ArtArchive.h"
#include "world/sprites/EffectHost.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

// Reaching the destroy state counts as the end, even if that animation has not finished.
bool HasEnded(const EffectAnimation& effect)
{
    return effect.IsFinished() || effect.GetCurrentStateName() == SpriteAnimationPlayer::kDestroyState;
}

} // namespace

EffectTrack::EffectTrack(EffectListView* list, EffectAnimation* effect) : m_list(list), m_effect(effect)
{
    if (!list)
        ThrowNullPointerException("list");
    if (!effect)
        ThrowNullPointerException("effect");
    SetPlayer(effect);
}

float EffectTrack::GetFacingAngle() const
{
    return m_list->GetAngle();
}

std::uint16_t EffectTrack::GetDay() const
{
    return m_list->GetViewValue();
}

void EffectTrack::Trace()
{
    KeyframeTrack::Trace();
    GC::AddRoot(m_list);
    GC::AddRoot(m_effect);
}

void EffectListView::UpdateEffects()
{
    EffectHost* host = GetEffectHost();
    // Static, so the reference below can bind to it without a copy or a dangling temporary.
    static const std::vector<EffectAnimation*> kNone;
    const std::vector<EffectAnimation*>& effects = host ? host->GetEffects() : kNone;
    // Dropped effects go first, so the update below does not touch them.
    std::erase_if(m_tracks, [&effects](const EffectTrack* track) {
        return std::find(effects.begin(), effects.end(), track->GetEffect()) == effects.end();
    });
    for (EffectAnimation* effect : effects)
    {
        const bool tracked = std::any_of(m_tracks.begin(), m_tracks.end(),
                                         [effect](const EffectTrack* track) { return track->GetEffect() == effect; });
        if (!tracked)
            m_tracks.push_back(GC::New<EffectTrack>(this, effect));
    }
    for (EffectTrack* track : m_tracks)
        track->Update();
    // Runs after the update, which may have ended an effect. If the host still lists it, the next
    // call makes a new track and drops it here again.
    std::erase_if(m_tracks, [](const EffectTrack* track) { return HasEnded(*track->GetEffect()); });
}

EffectListView::Attachment EffectListView::GetAttachment(EffectTrack& track)
{
    KeyframeTrack* hostTrack = GetHostTrack();
    // A missing host track, player, archive or point falls through to the effect's own anchor.
    if (hostTrack && track.GetEffect()->GetArtId() == EffectHost::kSparkleArtId)
    {
        const AnimationPlayer* player = hostTrack->GetPlayer();
        const ArtArchive* archive = player ? player->GetArchive() : nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (archive && archive->GetAnimationOffset("sparkle", x, y))
            return Attachment{PointF{static_cast<float>(x), static_cast<float>(y)}, hostTrack};
    }
    return Attachment{PointF{0.0f, 0.0f}, &track};
}

void EffectListView::Trace()
{
    for (EffectTrack* track : m_tracks)
        GC::AddRoot(track);
}

} // namespace Corvanth
