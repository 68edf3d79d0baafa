#pragma once
// The per-tile index of a sprite space: a rectangle of cells, each listing the sprites whose
// current tile lies there (on any level), and a flat list of every sprite it holds in order of
// entry. Only Update changes it, as sprites move and leave. Main thread only.

#include "core/Event.h"
#include "world/GameContracts.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteListing.h"
#include "world/map/TileMap.h"
#include "TilePosition.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvanth
{

class Sprite;
class SpriteManager;

class MapSprites : public SpriteListing
{
public:
    static constexpr const char* kManagerMismatch =
        "The SpriteManager used by a MapSprites must be that of the first sprite added.";

    // Moves the sprite between cells when this index receives it, drops it when another index
    // (or none) does. A sprite entering a cell with a manager other than the index's throws
    // std::out_of_range kManagerMismatch before anything changes.
    void Update(Sprite* sprite, const TilePosition& oldTile, const TilePosition& newTile,
                SpriteListing* receiver) override;

    // A copy of the flat list, in order of entry.
    std::vector<Sprite*> GetAllSprites() const;
    std::size_t GetSpriteCount() const { return m_byEntry.size(); }
    bool Lists(Sprite* sprite) const { return m_entries.count(sprite) != 0; }
    // The cell's sprites in the order they entered it; empty for a cell without a list or a tile
    // outside the bounds. The range lasts until the cell changes.
    std::span<Sprite* const> GetCell(const TilePosition& tile) const { return GetCell(tile.x, tile.y); }
    std::span<Sprite* const> GetCell(std::int32_t x, std::int32_t y) const
    {
        if (!ContainsTile(x, y))
            return {};
        const std::uint32_t list = *m_grid.CellAt(x, y);
        if (list == 0)
            return {};
        const std::vector<Sprite*>& sprites = m_lists[list - 1];
        return {sprites.data(), sprites.size()};
    }

    const TileRectangle& GetBounds() const { return m_bounds; }
    bool ContainsRect(const TileRectangle& rectangle) const;
    bool ContainsRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) const
    {
        return ContainsRect({left, top, right, bottom});
    }
    bool ContainsTile(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(m_bounds.left) < m_width &&
               static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(m_bounds.top) < m_height;
    }
    bool ContainsTile(const TilePosition& tile) const { return ContainsTile(tile.x, tile.y); }

    // Whether a blocking sprite other than the ignored one stands on the tile at its level.
    bool IsBlocked(const TilePosition& tile, const Sprite* ignored) const
    {
        if (!ContainsTile(tile.x, tile.y))
            return false;
        const std::uint32_t list = *m_grid.CellAt(tile.x, tile.y);
        return list != 0 && IsBlockedIn(m_lists[list - 1], tile.z, ignored);
    }

    // The manager of the first sprite put into a cell; null until then.
    SpriteManager* GetManager() const { return m_manager; }

    Event<MapSprites, SpriteEventArgs>& SpriteAdded() { return m_spriteAdded; }
    Event<MapSprites, SpriteEventArgs>& SpriteRemoved() { return m_spriteRemoved; }

    virtual void OnSpriteAdded(SpriteEventArgs& args);
    virtual void OnSpriteRemoved(SpriteEventArgs& args);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.MapSprites"; }
    std::size_t GetSize() const override { return sizeof(MapSprites); }
    std::size_t GetExternalSize() const override;

protected:
    MapSprites() = default;
    ~MapSprites() override;

    // Covers the rectangle with empty cells; a grid of the same rectangle keeps its array.
    void SetGrid(const TileRectangle& bounds);

private:
    static bool IsBlockedIn(const std::vector<Sprite*>& sprites, std::int32_t z, const Sprite* ignored);
    // Throws kManagerMismatch when the sprite may not enter a cell of this index.
    void CheckManager(const Sprite* sprite) const;
    void PutIntoCell(Sprite* sprite, const TilePosition& tile);
    void TakeOutOfCell(Sprite* sprite, const TilePosition& tile);

    Event<MapSprites, SpriteEventArgs> m_spriteAdded;
    Event<MapSprites, SpriteEventArgs> m_spriteRemoved;
    SpriteManager* m_manager = nullptr;
    TileRectangle m_bounds;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    // Per cell 0 (no list) or 1 + the index of its list; the lists never move once made, so a
    // cell's range stays valid while other cells gain lists.
    Array2D<std::uint32_t> m_grid;
    std::deque<std::vector<Sprite*>> m_lists;
    // The flat list, and where each sprite stands in it.
    std::list<Sprite*> m_byEntry;
    std::unordered_map<Sprite*, std::list<Sprite*>::iterator> m_entries;
};

// The index sized to a tile map's bounds; every grid space owns one.
class TileMapSprites : public MapSprites
{
public:
    // A null tile map throws the argument-null error.
    explicit TileMapSprites(TileMap* tileMap);

    // Resizes the grid to the bounds (kept when unchanged), every cell without a list.
    void Init(const TileRectangle& bounds);

    std::string_view GetTypeName() const override { return "Corvanth.TileMapSprites"; }
    std::size_t GetSize() const override { return sizeof(TileMapSprites); }

protected:
    ~TileMapSprites() override = default;
};

} // namespace Corvanth
