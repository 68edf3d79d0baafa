#pragma once
// Passes the sprites that lie too far from the own player to be kept: in the player's space, not
// the player, not kept by flag, not a player, particle system or projectile, and more than 53
// columns or at least 53 rows away. Main thread only.

#include "world/GameContracts.h"

namespace Corvanth
{

class Sprite;

class FarSpriteFilter final : public SpriteFilter
{
public:
    // The flag bit that keeps a sprite however far it is.
    static constexpr std::uint32_t kKeepFlag = 8;

    // A null player passes nothing.
    explicit FarSpriteFilter(Sprite* player) : SpriteFilter(true), m_player(player) {}

    bool Matches(Sprite* sprite) const override;

private:
    Sprite* m_player;
};

} // namespace Corvanth
