/*
 * Answers tile queries from one in-memory grid, m_grid, which a test sizes with Reset and then
 * fills tile by tile with SetLevel. A position without a level is no error: it has no ground and
 * no walls and counts as open above. Blocking has nothing to do with the stored tiles. It depends
 * on the public set blocked alone, while asked keeps the questions for the test to inspect.
 */
#pragma once
// A cell tile map over a MapGrid that answers the ground, wall and open-above queries the way the
// game map does, and blocks exactly the tiles a test names (recording every blocked test). For
// the world tests and benchmarks; link velmor_world.

#include "core/GC.h"
#include "world/map/MapCellLevel.h"
#include "world/map/MapGrid.h"
#include "world/map/TileMap.h"

#include <cstdint>
#include <set>
#include <vector>

namespace Corvanth::Testing
{

class GridTileMap : public CellTileMap
{
public:
    GridTileMap() : CellTileMap(nullptr) {}

    void Reset(const TileRectangle& bounds)
    {
        m_grid.Reset(bounds.left, bounds.top, bounds.right, bounds.bottom);
        AllocateCellInfo();
    }
    // Ground and wall words in memory form: tile number | variant << 13.
    void SetLevel(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ground0,
                  std::uint16_t wall0 = 0, std::uint16_t ground1 = 0, std::uint16_t ground2 = 0)
    {
        MapCellLevel level;
        level.ground[0] = ground0;
        level.ground[1] = ground1;
        level.ground[2] = ground2;
        level.wall[0] = wall0;
        m_grid.SetLevel(level, x, y, z);
    }

    TileRectangle GetBounds() const override
    {
        return {m_grid.GetLeft(), m_grid.GetTop(), m_grid.GetLeft() + m_grid.GetWidth(),
                m_grid.GetTop() + m_grid.GetHeight()};
    }
    const MapGrid* GetGrid() const override { return &m_grid; }
    MapGrid* GetGrid() override { return &m_grid; }
    std::int32_t GetGroundCount(const TilePosition& p) const override
    {
        const MapCellLevel* level = m_grid.GetLevel(p.x, p.y, p.z);
        if (level == nullptr)
            return 0;
        // The highest filled slot sets the count, so ground[2] alone gives 3 even with the lower
        // slots empty. An index below the count can therefore still read a zero word.
        return level->ground[2] ? 3 : level->ground[1] ? 2 : level->ground[0] ? 1 : 0;
    }
    TileWord GetGround(const TilePosition& p, std::int32_t index) const override
    {
        const MapCellLevel* level = m_grid.GetLevel(p.x, p.y, p.z);
        return level ? Word(level->ground[index]) : TileWord{};
    }
    std::int32_t GetWallCount(const TilePosition& p) const override
    {
        const MapCellLevel* level = m_grid.GetLevel(p.x, p.y, p.z);
        if (level == nullptr)
            return 0;
        return level->wall[1] ? 2 : level->wall[0] ? 1 : 0;
    }
    TileWord GetWall(const TilePosition& p, std::int32_t index) const override
    {
        const MapCellLevel* level = m_grid.GetLevel(p.x, p.y, p.z);
        return level ? Word(level->wall[index]) : TileWord{};
    }
    bool IsBlocked(const TilePosition& p, Sprite*) override
    {
        // Repeats are kept, so the list shows the tests in call order; the sprite plays no part.
        asked.push_back(p);
        return blocked.count(p) != 0;
    }
    bool IsOpenAbove(const TilePosition& p) override
    {
        const MapCellLevel* level = m_grid.GetLevel(p.x, p.y, p.z);
        if (level == nullptr)
            return true;
        // The walk starts at the next level, so the tile's own floor and walls do not close it
        // off; a first-slot ground or wall word further along does.
        for (level = level->next; level != nullptr; level = level->next)
        {
            if (level->ground[0] != 0 || level->wall[0] != 0)
                return false;
        }
        return true;
    }
    void Save() override {}
    std::size_t GetSize() const override { return sizeof(GridTileMap); }

    std::vector<TilePosition> asked;
    std::set<TilePosition> blocked;

private:
    // The top three bits are the variant: 0x2005 gives tile 5, variant 1.
    static TileWord Word(std::uint16_t word) { return {word & MapCellLevel::kTileMask, word >> 13}; }

    MapGrid m_grid;
};

} // namespace Corvanth::Testing
