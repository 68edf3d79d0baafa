#pragma once
// The drawable that the view makes for a sprite of a kind no drawable here shows (a creature
// only the world knows): it knows its kind and draw order, has bounds of one tile standing on
// its position (so it can be picked) and draws nothing. CreateSpriteDrawable chooses the kind. Collectable; main thread.

#include "SpriteDrawable.h"

#include <cstdint>

namespace Corvanth
{

// In the order the kinds are tested.
enum class DrawableKind : std::int32_t
{
    Creature,
    FreeStandingEffect,
    FreeStandingLight,
    FixedLightLevel,
    Object,
    ParticleSystem,
    Plant,
    Portal,
    Projectile,
    AnimatedSpriteWithEffects,
    AnimatedSprite,
};

class PlaceholderDrawable final : public SpriteDrawable
{
public:
    PlaceholderDrawable(Sprite* sprite, GameControl2D* view, DrawableKind kind);

    DrawableKind GetKind() const { return m_kind; }
    RectI GetBounds() const override;
    // Creatures: 0 while dead, else 200; objects 50, portals 25, free-standing effects 250;
    // the rest 100.
    std::int32_t GetDrawOrder() const override;
    // Draws nothing; a projectile is drawn 16 keys later than its cell's sprites.
    void Draw(const PointF& position, std::int32_t key) override;

    // What the last draw was given, for the kinds' drawing to come.
    std::int32_t GetLastKey() const { return m_lastKey; }
    std::int32_t GetDrawCount() const { return m_drawCount; }

    std::string_view GetTypeName() const override { return "Corvanth.PlaceholderDrawable"; }
    std::size_t GetSize() const override { return sizeof(PlaceholderDrawable); }

protected:
    ~PlaceholderDrawable() override = default;

private:
    DrawableKind m_kind;
    std::int32_t m_lastKey = 0;
    std::int32_t m_drawCount = 0;
};

// The drawable of the sprite's kind (the first kind in the order above that matches), started; null for a sprite of no drawn kind and for every
// sprite while the view is a map preview.
SpriteDrawable* CreateSpriteDrawable(GameControl2D* view, Sprite* sprite);

} // namespace Corvanth
