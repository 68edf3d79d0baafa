#pragma once
// The drawable of an effect that stands by itself on the map (a spell's burst on a tile): its
// effects face one angle drawn when it is made, are keyed over the cell's sprites, and the
// drawable goes in the refresh in which its last effect ended. Collectable; main thread.

#include "EffectListView.h"
#include "SpriteDrawable.h"

#include <cstdint>
#include <functional>

namespace Corvanth
{

class FreeStandingEffectDrawable final : public SpriteDrawable, public EffectListView
{
public:
    // A sprite that is no effect host throws the argument-null error.
    FreeStandingEffectDrawable(Sprite* sprite, GameControl2D* view);

    // The source of the facing angles, 0 to 360 inclusive; tests replace it.
    static std::function<std::int32_t()>& AngleSource();

    std::int32_t GetDrawOrder() const override { return 250; }
    void Draw(const PointF& position, std::int32_t key) override;
    void DrawLight(const PointF& position) override;
    void Refresh(float timeStep) override;
    bool Lingers() const override { return !IsEmpty(); }

    float GetAngle() const override { return m_angle; }
    std::uint16_t GetViewValue() const override;
    EffectHost* GetEffectHost() const override { return m_host; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.FreeStandingEffectDrawable"; }
    std::size_t GetSize() const override { return sizeof(FreeStandingEffectDrawable); }

protected:
    ~FreeStandingEffectDrawable() override = default;

private:
    EffectHost* m_host;
    float m_angle;
};

} // namespace Corvanth
