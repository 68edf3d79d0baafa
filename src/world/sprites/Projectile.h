#pragma once
// Something flying over the map (an arrow, a bolt): it moves by its velocity every refresh, keeps
// its position inside the current tile as an offset, and plays "destroy" when it enters a tile
// that is blocked for it. Main thread only.

#include "core/Vector3f.h"
#include "EffectHost.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class Projectile : public AnimatedSpriteWithEffects
{
public:
    // What this bit means is the views' business.
    static constexpr std::uint32_t kFlag = 2;

    Projectile();

    // In tiles per second.
    void SetVelocity(const Vector3f& velocity) { m_velocity = velocity; }
    const Vector3f& GetVelocity() const { return m_velocity; }
    const Vector3f& GetOffset() const { return m_offset; }
    // Plays the art of the id from "create" unless a state was already chosen.
    void PlayCreateAnimation(std::int32_t artId);

    Vector3f GetGroundOffset() override;
    bool IsProjectile() const override { return true; }
    // A forced placement starts an eighth of a tile up and 0.625 tiles along the flight.
    void MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force) override;
    using Sprite::MoveTo;
    // Hits (plays "destroy") on a tile blocked for the projectile.
    void OnTileChanged(const TilePosition& oldTile, const TilePosition& newTile, bool force) override;
    // The own player and effects, then one step of flight unless destroying.
    void Animate(float timeStep) override;
    // Faces along the flight.
    float GetFacingAngle() const override;

    std::string_view GetTypeName() const override { return "Projectile"; }
    std::size_t GetSize() const override { return sizeof(Projectile); }

protected:
    ~Projectile() override = default;

private:
    Vector3f m_velocity;
    Vector3f m_offset;
};

} // namespace Corvanth
