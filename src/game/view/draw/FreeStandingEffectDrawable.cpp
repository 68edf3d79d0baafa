/*
 * Draws a sprite that consists solely of its effects, with no frame of its own. It registers with
 * the view as animated, updates its tracks on each refresh and asks the view to remove it once
 * none are left.
 */
#include "FreeStandingEffectDrawable.h"

#include "EffectHostDrawable.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/EffectHost.h"

#include <random>

namespace Corvanth
{
namespace
{

// The two blocks meet without overlap: with key 0 and three effects, those behind get 13 to 15 and
// those in front 16 to 18.
constexpr std::int32_t kBehindKeyStep = 15;
constexpr std::int32_t kFrontKeyStep = 16;

} // namespace

// Returns a reference, so callers can replace the source. The default engine has a fixed seed and
// repeats its sequence in each run; 0 and 360 are both possible.
std::function<std::int32_t()>& FreeStandingEffectDrawable::AngleSource()
{
    static std::function<std::int32_t()> source = [] {
        static std::mt19937 engine;
        return std::uniform_int_distribution<std::int32_t>(0, 360)(engine);
    };
    return source;
}

FreeStandingEffectDrawable::FreeStandingEffectDrawable(Sprite* sprite, GameControl2D* view)
    : SpriteDrawable(sprite, view), m_host(dynamic_cast<EffectHost*>(sprite)),
      m_angle(static_cast<float>(AngleSource()()))
{
    if (!m_host)
        ThrowNullPointerException("##variable");
    // Follows the host check, so a rejected sprite is not registered.
    view->RegisterAnimated(this);
}

std::uint16_t FreeStandingEffectDrawable::GetViewValue() const
{
    return GetView()->GetViewValue();
}

void FreeStandingEffectDrawable::Draw(const PointF& position, std::int32_t key)
{
    Painter* painter = GetView()->GetPainter();
    if (!painter)
        return;
    DrawEffectList(*this, *painter, position, key + kBehindKeyStep, true, PointF{1.0f, 1.0f});
    DrawEffectList(*this, *painter, position, key + kFrontKeyStep, false, PointF{1.0f, 1.0f});
}

void FreeStandingEffectDrawable::DrawLight(const PointF& position)
{
    if (GetSprite()->GetManager() != nullptr)
        DrawEffectLights(*this, *GetView(), position, PointF{1.0f, 1.0f});
}

void FreeStandingEffectDrawable::Refresh(float timeStep)
{
    SpriteDrawable::Refresh(timeStep);
    UpdateEffects();
    // Tested after the update, when ended effects have already been dropped.
    if (IsEmpty())
        GetView()->RemoveDrawable(this);
}

void FreeStandingEffectDrawable::Trace()
{
    SpriteDrawable::Trace();
    EffectListView::Trace();
}

} // namespace Corvanth
