#pragma once
// The sprite space over a given tile map, with an index of the map's bounds: the game's maps,
// the map editor's, inventories and containers. It repeats every tile change of its map. Main
// thread only.

#include "world/GameContracts.h"
#include "MapSprites.h"
#include "SpriteSpace.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class GridSpace : public SpriteSpace
{
public:
    // A null tile map throws the argument-null error.
    explicit GridSpace(TileMap* tileMap);

    // Fixed for the space's life.
    const MapSprites* GetMapSprites() const final { return m_mapSprites; }
    MapSprites* GetMapSprites() final { return m_mapSprites; }
    const TileMap* GetTileMap() const final { return m_tileMap; }
    TileMap* GetTileMap() final { return m_tileMap; }

    // The space's first sprite when it is an item ("Object"), else null.
    Sprite* GetSingleObject() const;

    // In the tile's cell, the first sprite of exactly that type name standing on the tile (x, y
    // and z) that passes the filter; null for a space without index or a tile outside it. A null
    // space or type name throws the argument-null error.
    static Sprite* FindSpriteAt(SpriteSpace* space, const char* typeName, const TilePosition& tile,
                                const SpriteFilter& filter);
    static Sprite* FindSpriteAt(SpriteSpace* space, const char* typeName, const TilePosition& tile);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.GridSpace"; }
    std::size_t GetSize() const override { return sizeof(GridSpace); }

protected:
    ~GridSpace() override = default;

private:
    void OnMapTileChanged(SpaceEventArgs& args);

    TileMapSprites* m_mapSprites = nullptr;
    TileMap* m_tileMap;
};

} // namespace Corvanth
