/*
 * Flies by adding velocity times time step to an offset within the current tile and carrying whole
 * tiles into the tile position. Animate then either refreshes the placement or moves the sprite to
 * the new tile. OnTileChanged tests an entered tile and starts the destroy animation if it is
 * blocked; while destroying, Animate no longer moves the projectile.
 */
#include "Projectile.h"

#include "media/art/ArtDatabase.h"
#include "world/spaces/SpriteSpace.h"

#include <cmath>

namespace Corvanth
{

namespace
{

constexpr float kQuarterTile = 0.25f;
constexpr float kForcedHeight = 0.125f;
constexpr float kForcedLead = 0.625f;
constexpr float kDegreesPerRadian = 57.295647f;

// Moves the offset back into (-0.25, 0.25] on the side the flight goes, carrying whole tiles.
void CarryTiles(float& offset, float step, std::int32_t& tile)
{
    // An offset of 0.3 with a positive step becomes -0.7 one tile further on. The test of the step
    // keeps that -0.7 from being carried back on the next refresh.
    while (offset < -kQuarterTile && step < 0.0f)
    {
        offset += 1.0f;
        --tile;
    }
    while (offset > kQuarterTile && step > 0.0f)
    {
        offset -= 1.0f;
        ++tile;
    }
}

} // namespace

Projectile::Projectile()
{
    SetFlags(kFlag);
}

void Projectile::PlayCreateAnimation(std::int32_t artId)
{
    if (GetStateNameField().empty())
        SetAnimation(ArtDatabase::GetEntry(artId).filename, kCreateState);
}

Vector3f Projectile::GetGroundOffset()
{
    return m_offset;
}

void Projectile::MoveTo(const TilePosition& position, SpriteLocation* space, MoveMode mode, bool force)
{
    SetPosition(position, space, mode, force);
    // An unforced move keeps the offset, which Animate has already carried over for the new tile.
    if (!force)
        return;
    m_offset = {0.0f, 0.0f, kForcedHeight};
    const float speed =
        std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y + m_velocity.z * m_velocity.z);
    // Avoids dividing by zero; a projectile at rest gets only the raised height.
    if (speed > 0.001f)
    {
        m_offset.x += m_velocity.x / speed * kForcedLead;
        m_offset.y += m_velocity.y / speed * kForcedLead;
        m_offset.z += m_velocity.z / speed * kForcedLead;
    }
}

void Projectile::OnTileChanged(const TilePosition&, const TilePosition& newTile, bool force)
{
    auto* space = dynamic_cast<SpriteSpace*>(GetSpace());
    // A forced placement is not tested, so it may start on a blocked tile.
    if (force || space == nullptr)
        return;
    if (space->IsBlocked(this, newTile, false))
        PlayDestroyAnimation();
}

void Projectile::Animate(float timeStep)
{
    AnimatedSpriteWithEffects::Animate(timeStep);
    if (IsDestroying())
        return;
    const Vector3f step{m_velocity.x * timeStep, m_velocity.y * timeStep, m_velocity.z * timeStep};
    m_offset.x += step.x;
    m_offset.y += step.y;
    m_offset.z += step.z;
    TilePosition tile = GetCurrentTile();
    CarryTiles(m_offset.x, step.x, tile.x);
    CarryTiles(m_offset.y, step.y, tile.y);
    CarryTiles(m_offset.z, step.z, tile.z);
    if (tile == GetCurrentTile())
        UpdatePlacement();
    else
        SetPosition(tile, GetSpace(), MoveMode::Place, false);
}

float Projectile::GetFacingAngle() const
{
    // In degrees: flight along negative y gives 0, along negative x 90 and along positive x -90.
    return std::atan2(-m_velocity.x, -m_velocity.y) * kDegreesPerRadian;
}

} // namespace Corvanth
