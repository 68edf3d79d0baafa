#pragma once
// The effects a drawable shows for its host sprite (sparkles, spell hits): one track per effect
// animation the host runs, in the host's order, each facing and choosing its art as the list
// says, and where each effect is drawn. A mixin of the drawables; collectable; main thread.

#include "core/GCObject.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/math/PointF.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvanth
{

class EffectAnimation;
class EffectHost;
class EffectListView;

// The track of one effect animation of the host.
class EffectTrack : public KeyframeTrack
{
public:
    // Null arguments throw NullPointerException.
    EffectTrack(EffectListView* list, EffectAnimation* effect);

    EffectAnimation* GetEffect() const { return m_effect; }
    // The list's angle and view value.
    float GetFacingAngle() const override;
    std::uint16_t GetDay() const override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "EffectTrack"; }
    std::size_t GetSize() const override { return sizeof(EffectTrack); }

protected:
    ~EffectTrack() override = default;

private:
    EffectListView* m_list;
    EffectAnimation* m_effect;
};

class EffectListView : public virtual GCObject
{
public:
    // Where an effect is drawn: at offset from the anchor of anchorTrack.
    struct Attachment
    {
        PointF offset;
        KeyframeTrack* anchorTrack = nullptr;
    };

    const std::vector<EffectTrack*>& GetTracks() const { return m_tracks; }
    bool IsEmpty() const { return m_tracks.empty(); }

    // A new track for every effect of the host that has none (in the host's order), no track for
    // an effect the host dropped; then every track follows its effect and goes once its effect
    // plays "destroy" or has finished. Without a host every track goes.
    void UpdateEffects();

    // The sparkle sits on the host art's "sparkle" point; any other effect (and a sparkle on art
    // without the point) at its own anchor.
    virtual Attachment GetAttachment(EffectTrack& track);
    virtual float GetAngle() const = 0;
    virtual std::uint16_t GetViewValue() const = 0;
    virtual EffectHost* GetEffectHost() const = 0;
    // The drawable's own track; none for a free-standing effect.
    virtual KeyframeTrack* GetHostTrack() const { return nullptr; }

    void Trace() override;

protected:
    EffectListView() = default;
    ~EffectListView() override = default;

private:
    std::vector<EffectTrack*> m_tracks;
};

} // namespace Corvanth
