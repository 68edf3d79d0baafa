#pragma once
// The game map: a cell tile map whose cells come from the map file "Maps/nm{Map}.map", with its
// blocked test, the fixed sprites its tile codes make, and its load, save and reset; and the
// file and patch operations on map grids: loading and saving a grid, the MPT patch of one sector
// for the editor's upload, and the per-sector version store. Main thread.

#include "data/stream/MemoryBuffer.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "MapGrid.h"
#include "TileMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class ObjectStorage;
class StorageObject;

class Map : public CellTileMap
{
public:
    static constexpr const char* kVersionStorePath = "Maps/Patching/Versioning.Velmor.xml";
    static constexpr std::uint32_t kPatchHeaderSize = 3;

    // Bounds (0, 0, 0, 0), no source, an empty grid.
    explicit Map(ObjectStorage* storage);

    // Reads the source's file into a 512 x 512 grid; false, with the cells read before the fault
    // kept and the map's sector versions cleared, when the file is missing or corrupt. A null
    // source throws the argument-null error after the previous source is released.
    bool Load(const RefPtr<Path>& source);
    // Writes the grid to the source, replacing the file atomically; without a source the
    // argument-null error. Write failures pass through and leave the old file.
    void Save() override;
    // The source becomes the map's source, then Save; false when anything failed.
    bool SaveToSource(const RefPtr<Path>& source);
    // Detaches the map from its file and gives it an empty grid of the rectangle.
    void Reset(const TileRectangle& rectangle);
    const RefPtr<Path>& GetSource() const { return m_source; }

    TileRectangle GetBounds() const override { return m_bounds; }
    const MapGrid* GetGrid() const override { return &m_grid; }
    MapGrid* GetGrid() override { return &m_grid; }
    std::int32_t GetGroundCount(const TilePosition& position) const override;
    TileWord GetGround(const TilePosition& position, std::int32_t index) const override;
    std::int32_t GetWallCount(const TilePosition& position) const override;
    TileWord GetWall(const TilePosition& position, std::int32_t index) const override;
    // Levels outside 0 to 7 are blocked, tiles outside the map free. A wall-modifier code decides
    // at once; with a viewer, guild-hall, house and reputation codes may block; then a wall 0
    // blocks unless it is a stair or walk-through, a door unless it is opening.
    bool IsBlocked(const TilePosition& position, Sprite* viewer) override;
    bool IsOpenAbove(const TilePosition& position) override;
    // The highest level whose ground 0 is a tile above 1 or whose wall 0 is set; 0 for none.
    std::int32_t GetTopSolidLevel(const TilePosition& position) override;
    bool IsOpenAboveSolid(const TilePosition& position) override;
    // Light levels ("s%"), lights ("sXP") and legacy particle systems ("sPS") of the levels whose
    // mask bit is set, bound to the space's manager, expiring, placed on the tile.
    void CreateMapSprites(SpriteLocation* space, std::int32_t x, std::int32_t y,
                          std::uint32_t levelMask) override;

    std::string_view GetTypeName() const override { return "Corvanth.Map"; }
    std::size_t GetSize() const override { return sizeof(Map); }
    std::size_t GetExternalSize() const override;

    // Resets the grid to (0, 0, 512, 512) and reads the file into it; a failure leaves the cells
    // read before it.
    static void LoadNMMap(MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path);
    // Writes the 512 x 512 cells from (0, 0), replacing the file atomically; returns how many
    // items the file format could not hold.
    static std::uint64_t SaveNMMap(const MapGrid& grid, VirtualFileSystem& fileSystem,
                                   const std::string& path);

    // The header (map number, sector number) and the map-file form of the sector's 16 x 16 cells.
    // A map number outside 0 to 255 throws "mapNumber: Value out of range." (its low byte would
    // name another map); a sector outside 0 to 1023 throws "sector: Value out of range.".
    static RefPtr<MemoryBuffer> EncodeNMSectorAsMPTPatch(std::int32_t sector, const MapGrid& grid,
                                                         std::int32_t mapNumber);

    // The version store, created empty when missing; a null storage throws NullPointerException.
    static StorageObject* LoadPatchVersioning(ObjectStorage* objectStorage);
    // "{Map}:{Sector}", for example "3:517".
    static std::string FormatSectorKey(std::int32_t mapNumber, std::int32_t sector);
    // Removes the version of every sector of the map, so that all are fetched again; nothing for
    // a negative map number.
    static void ClearSectorVersions(ObjectStorage* objectStorage, std::int32_t mapNumber);

protected:
    ~Map() override;

    // The level's blocked test in the kind's parts of its cell information, so that the test
    // reads the level only where guild-hall, house or reputation codes ask about the viewer in a
    // way the record cannot hold, and asks only doors for their state.
    void ComputeKindInfo(const TilePosition& position, CellInfo& info) const override;

private:
    // Beside CellInfo::kNeverBlocked and kAlwaysBlocked: guild-hall, house or reputation codes,
    // for which the test asks the viewer. None of the three: a door, whose answer follows its
    // state.
    static constexpr std::uint8_t kViewerCodes = 64;
    // With kViewerCodes, in the kind's bits of sink: the level's one viewer code before any wall
    // modifier (0 when it has more, or a stair, or a door decides after it), with its value in
    // floorHeight, and the answer for a viewer that passes it.
    static constexpr std::uint8_t kViewerRuleShift = 5;
    static constexpr std::uint8_t kViewerRuleMask = 3 << kViewerRuleShift;
    static constexpr std::uint8_t kBlockedAfterRule = 128;

    // The test where the record does not answer for every viewer; out of line, so that the
    // common test saves no registers.
    [[gnu::noinline]] bool IsBlockedByCodesOrDoor(std::int32_t x, std::int32_t y, std::int32_t z,
                                                  Sprite* viewer, CellInfo info);
    // The test on the level's codes and wall.
    bool IsBlockedByLevel(const TilePosition& position, Sprite* viewer, CellInfo info);
    bool IsBlockedByWall(const TilePosition& position, CellInfo info);
    // The answer of a level whose record holds its one viewer code.
    static bool IsBlockedByRule(Sprite* viewer, CellInfo info);

    TileRectangle m_bounds;
    RefPtr<Path> m_source;
    MapGrid m_grid;
};

} // namespace Corvanth
