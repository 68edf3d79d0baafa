#pragma once
// Passes the sprites that lie on a known map other than the given one; sprites in no space, or
// in a space without a map number, do not pass. Main thread only.

#include "world/GameContracts.h"

#include <cstdint>

namespace Corvanth
{

class OtherMapFilter final : public SpriteFilter
{
public:
    explicit OtherMapFilter(std::int32_t map) : SpriteFilter(true), m_map(map) {}

    bool Matches(Sprite* sprite) const override;

private:
    std::int32_t m_map;
};

} // namespace Corvanth
