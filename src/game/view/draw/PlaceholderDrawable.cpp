/*
 * Turns a sprite into the drawable that shows it. CreateSpriteDrawable first rules out a static
 * view, then lets ChooseKind pick a kind by run-time type, MakeDrawable allocate the matching
 * class on the collected heap, and Start run on the finished object. PlaceholderDrawable is the
 * fallback where MakeDrawable has no class for the sprite: it takes up space for picking and sorts
 * by its kind, but its Draw merely records what it was given.
 */
#include "PlaceholderDrawable.h"

#include "CreatureDrawable.h"
#include "EffectHostDrawable.h"
#include "FreeStandingEffectDrawable.h"
#include "GameControl2D.h"
#include "LightDrawables.h"
#include "ObjectDrawable.h"
#include "ParticleSystemDrawable.h"
#include "PlantDrawable.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "world/GameContracts.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"
#include "world/particles/ParticleSystem.h"
#include "world/sprites/AnimatedSprite.h"
#include "world/sprites/EffectHost.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/sprites/Object.h"
#include "world/sprites/Plant.h"
#include "world/sprites/Portal.h"
#include "world/sprites/Projectile.h"

#include <optional>

namespace Corvanth
{
namespace
{

// Projectiles are drawn over the other sprites of their cell.
constexpr std::int32_t kProjectileKeyStep = 16;

// True for Kind and for classes derived from it, so the order of the tests in ChooseKind decides
// when a sprite matches more than one; a null sprite matches nothing.
template <typename Kind>
bool Is(Sprite* sprite)
{
    return dynamic_cast<Kind*>(sprite) != nullptr;
}

std::optional<DrawableKind> ChooseKind(Sprite* sprite)
{
    if (Is<Creature>(sprite))
        return DrawableKind::Creature;
    if (Is<FreeStandingEffect>(sprite))
        return DrawableKind::FreeStandingEffect;
    if (Is<FreeStandingLight>(sprite))
        return DrawableKind::FreeStandingLight;
    if (Is<FixedLightLevel>(sprite))
        return DrawableKind::FixedLightLevel;
    if (Is<Object>(sprite))
        return DrawableKind::Object;
    if (Is<ParticleSystem>(sprite))
        return DrawableKind::ParticleSystem;
    if (Is<Plant>(sprite))
        return DrawableKind::Plant;
    if (Is<Portal>(sprite))
        return DrawableKind::Portal;
    if (Is<Projectile>(sprite))
        return DrawableKind::Projectile;
    // The effect host test runs within this branch, so a host that is not a SpriteAnimationPlayer
    // gets no kind from it.
    if (Is<SpriteAnimationPlayer>(sprite))
        return Is<EffectHost>(sprite) ? DrawableKind::AnimatedSpriteWithEffects : DrawableKind::AnimatedSprite;
    return std::nullopt;
}

} // namespace

PlaceholderDrawable::PlaceholderDrawable(Sprite* sprite, GameControl2D* view, DrawableKind kind)
    : SpriteDrawable(sprite, view), m_kind(kind)
{
}

// The half width is an integer division, so an odd tile width loses a pixel: 45 gives -22 to 22.
// The bottom is 0, the screen position itself, and the tile's height extends upwards from it.
RectI PlaceholderDrawable::GetBounds() const
{
    const std::int32_t halfWidth = GetView()->GetTileWidth() / 2;
    return RectI{-halfWidth, halfWidth, -GetView()->GetTileHeight(), 0};
}

std::int32_t PlaceholderDrawable::GetDrawOrder() const
{
    switch (m_kind)
    {
    case DrawableKind::Creature:
        // The cast is used without a null test, so kind Creature requires a sprite that is a
        // Creature; ChooseKind gives the kind on that same test.
        return dynamic_cast<Creature*>(GetSprite())->IsDead() ? 0 : 200;
    case DrawableKind::Object:
        return 50;
    case DrawableKind::Portal:
        return 25;
    case DrawableKind::FreeStandingEffect:
        return 250;
    default:
        return 100;
    }
}

void PlaceholderDrawable::Draw(const PointF&, std::int32_t key)
{
    m_lastKey = m_kind == DrawableKind::Projectile ? key + kProjectileKeyStep : key;
    ++m_drawCount;
}

namespace
{

// The drawable of the kind; a placeholder where none applies: a creature that only the world
// knows.
SpriteDrawable* MakeDrawable(GameControl2D* view, Sprite* sprite, DrawableKind kind)
{
    switch (kind)
    {
    case DrawableKind::Creature:
        // The kind was chosen by the world's Creature, but CreatureDrawable is made for a
        // Model::Creature; another creature breaks out to the placeholder below.
        if (dynamic_cast<Model::Creature*>(sprite))
            return GC::New<CreatureDrawable>(sprite, view);
        break;
    case DrawableKind::FreeStandingEffect:
        return GC::New<FreeStandingEffectDrawable>(sprite, view);
    case DrawableKind::FreeStandingLight:
        return GC::New<FreeStandingLightDrawable>(sprite, view);
    case DrawableKind::FixedLightLevel:
        return GC::New<FixedLightLevelDrawable>(sprite, view);
    case DrawableKind::Object:
        return GC::New<ObjectDrawable>(sprite, view);
    case DrawableKind::ParticleSystem:
        return GC::New<ParticleSystemDrawable>(sprite, view);
    case DrawableKind::Plant:
        return GC::New<PlantDrawable>(sprite, view);
    case DrawableKind::Portal:
        return GC::New<PortalDrawable>(sprite, view);
    case DrawableKind::Projectile:
        return GC::New<ProjectileDrawable>(sprite, view);
    case DrawableKind::AnimatedSpriteWithEffects:
        return GC::New<EffectHostDrawable>(sprite, view);
    case DrawableKind::AnimatedSprite:
        return GC::New<AnimatedSpriteDrawable>(sprite, view);
    default:
        break;
    }
    return GC::New<PlaceholderDrawable>(sprite, view, kind);
}

} // namespace

SpriteDrawable* CreateSpriteDrawable(GameControl2D* view, Sprite* sprite)
{
    if (view->IsStatic())
        return nullptr;
    const std::optional<DrawableKind> kind = ChooseKind(sprite);
    if (!kind)
        return nullptr;
    SpriteDrawable* drawable = MakeDrawable(view, sprite, *kind);
    // Start is virtual and runs here, after construction, so that the override of the finished
    // class is reached; a particle system joins the second pass in it.
    drawable->Start();
    return drawable;
}

} // namespace Corvanth
