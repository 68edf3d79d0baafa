#pragma once
// The game map's file and patch operations: loading and saving "Maps/nm{Map}.map", the MPT patch
// of one sector for the editor's upload, and the per-sector version store. Main thread.

#include "data/MemoryBuffer.h"
#include "data/VirtualFileSystem.h"
#include "world/MapGrid.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class ObjectStorage;
class StorageObject;

class Map
{
public:
    static constexpr const char* kVersionStorePath = "Maps/Patching/Versioning.Velmor.xml";
    static constexpr std::uint32_t kPatchHeaderSize = 3;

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
};

} // namespace Corvanth
