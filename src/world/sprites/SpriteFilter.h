#pragma once
// Predicates over sprites for the queries and removals of the sprite manager, the spaces, the game
// view and the game session. Plain objects built on the stack by their users; main thread only.

#include <cstdint>

namespace Corvanth
{

class Sprite;

// A sprite passes when Matches gives the expected answer.
class SpriteFilter
{
public:
    explicit SpriteFilter(bool expected = true) : m_expected(expected) {}
    virtual ~SpriteFilter() = default;

    virtual bool Matches(Sprite* sprite) const = 0;
    bool Accepts(Sprite* sprite) const { return Matches(sprite) == m_expected; }
    bool GetExpected() const { return m_expected; }

private:
    bool m_expected;
};

class AnySpriteFilter final : public SpriteFilter
{
public:
    bool Matches(Sprite*) const override { return true; }
};

// Every sprite but a dead creature.
class AliveCreatureFilter final : public SpriteFilter
{
public:
    bool Matches(Sprite* sprite) const override;
};

// Passes the sprites that lie on a known map other than the given one: a sprite without a space,
// in a space without a tile map or on a tile map without a number (-1) matches the fallback and
// so does not pass.
class SpaceIdFilter final : public SpriteFilter
{
public:
    explicit SpaceIdFilter(std::int32_t mapId) : SpriteFilter(false), m_mapId(mapId) {}

    bool Matches(Sprite* sprite) const override;

private:
    std::int32_t m_mapId;
    bool m_fallback = true;
};

// By whether the sprite's space lists its sprites: kind 0 for a sprite outside any space or in a
// space without a sprite index, 1 for a space with one.
class SpaceKindFilter final : public SpriteFilter
{
public:
    explicit SpaceKindFilter(std::int32_t value) : m_value(value) {}

    bool Matches(Sprite* sprite) const override;

private:
    std::int32_t m_value;
};

// Exactly the given sprite passes, or exactly every other one.
class SingleSpriteFilter final : public SpriteFilter
{
public:
    SingleSpriteFilter(Sprite* sprite, bool expected) : SpriteFilter(expected), m_sprite(sprite) {}

    bool Matches(Sprite* sprite) const override { return sprite == m_sprite; }

private:
    Sprite* m_sprite;
};

} // namespace Corvanth
