#pragma once
// Route search for one mover inside one sprite space: an A* search with float costs over the
// space's tile map, where the tile map says where a step leads and what it costs and the space
// says which tiles are blocked for the mover. Also the stepper over the tiles of a straight line.
// Callers build a Pathfinder on the stack per request; main thread only.

#include "core/GCObject.h"
#include "TilePosition.h"

#include <cstdint>
#include <list>

namespace Corvanth
{

class Sprite;
class SpriteSpace;

class Pathfinder : public Traceable
{
public:
    // A null mover throws the argument-null error.
    explicit Pathfinder(Sprite* mover);

    // Fills the route with the tiles from the first step after the start to the end point, in
    // walking order; a creature starts from the tile it is stepping to. False, with an empty
    // route, when the space is not the mover's, the start or goal is off the map, or no tile
    // within the accept distance (on the goal's level with sameLevel) was reached within the
    // node limit (closed nodes; open nodes are capped at eight times it).
    bool GetRoute(const TilePosition& goal, SpriteSpace* space, std::list<TilePosition>& route,
                  float stopDistanceSquared, float acceptDistanceSquared, bool sameLevel,
                  std::uint32_t nodeLimit, bool ignoreSprites);
    // GetRoute into a list of its own, on the goal's level and past the sprites.
    bool HasRoute(const TilePosition& goal, SpriteSpace* space, float stopDistanceSquared,
                  float acceptDistanceSquared, std::uint32_t nodeLimit);

    Sprite* GetMover() const { return m_mover; }

    void Trace() override;

private:
    Sprite* m_mover;
};

// Steps over the tiles of a straight line of one level, the shorter axis as late as possible.
class GridLine
{
public:
    void Begin(std::int32_t startX, std::int32_t startY, std::int32_t targetX, std::int32_t targetY);
    // Advances one tile; false on the step that reaches the target (at once for a zero line).
    bool Step();

    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }

private:
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_targetX = 0;
    std::int32_t m_targetY = 0;
    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_stepX = 1;
    std::int32_t m_stepY = 1;
    std::int32_t m_error = 0;
};

} // namespace Corvanth
