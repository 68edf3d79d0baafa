#pragma once
// The drawable of an animated sprite that carries effects (sparkles, spell hits): the effects
// behind the sprite, the sprite, then the effects in front, each list keyed just below or above
// the sprite's own layers. Projectiles are drawn over the other sprites of their cell.
// Collectable; main thread.

#include "AnimatedSpriteDrawable.h"
#include "EffectListView.h"

#include <cstdint>

namespace Corvanth
{

class EffectHostDrawable : public AnimatedSpriteDrawable, public EffectListView
{
public:
    // A sprite that is no effect host throws the argument-null error.
    EffectHostDrawable(Sprite* sprite, GameControl2D* view);

    void Draw(const PointF& position, std::int32_t key) override;
    // The own light, then every effect's.
    void DrawLight(const PointF& position) override;
    // The animated refresh, then the effects follow the host's.
    void Refresh(float timeStep) override;

    // The sprite as an animated sprite draws.
    virtual void DrawSelf(const PointF& position, std::int32_t key) { AnimatedSpriteDrawable::Draw(position, key); }
    // Where both effect lists are drawn, from the sprite's position.
    virtual PointF GetEffectOffset() const { return PointF{0.0f, 0.0f}; }

    // ---- EffectListView ----
    float GetAngle() const override;
    std::uint16_t GetViewValue() const override;
    EffectHost* GetEffectHost() const override { return m_host; }
    KeyframeTrack* GetHostTrack() const override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.EffectHostDrawable"; }
    std::size_t GetSize() const override { return sizeof(EffectHostDrawable); }

protected:
    ~EffectHostDrawable() override = default;

private:
    EffectHost* m_host;
};

// Effects of a list drawn at position: behind the sprite (image row 1, keys ending at firstKey)
// or in front (image row 0, keys from firstKey); an attached effect is centred on its point.
void DrawEffectList(EffectListView& list, Painter& painter, const PointF& position, std::int32_t firstKey,
                    bool behind, const PointF& hostScale);
// Every effect's light, at its attachment, with intensity 1.
void DrawEffectLights(EffectListView& list, GameControl2D& view, const PointF& position, const PointF& hostScale);

class ProjectileDrawable final : public EffectHostDrawable
{
public:
    using EffectHostDrawable::EffectHostDrawable;

    // Over the other sprites of the cell: 16 keys later.
    void Draw(const PointF& position, std::int32_t key) override;

    std::string_view GetTypeName() const override { return "Corvanth.ProjectileDrawable"; }
    std::size_t GetSize() const override { return sizeof(ProjectileDrawable); }

protected:
    ~ProjectileDrawable() override = default;
};

} // namespace Corvanth
