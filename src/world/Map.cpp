/*
 * Moves map data between a MapGrid, whole-map files and one-sector patches, and keeps a store of
 * version numbers per map and sector. The cell format itself is left to MapFile; the functions
 * here pick the window and the header and check the arguments. They share no state: the grid, file
 * system and storage come from the caller.
 */
#include "world/Map.h"

#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "core/Text.h"
#include "data/ObjectStorage.h"
#include "data/StorageObject.h"
#include "world/MapFile.h"
#include "world/MapSector.h"

namespace Corvanth
{
namespace
{

// Reports the operation when it took 0.1 s or more, however it ends.
class TimedOperation
{
public:
    explicit TimedOperation(const char* description) : m_scope(description, 0.1) {}
    ~TimedOperation() { m_scope.Report(); }
    TimedOperation(const TimedOperation&) = delete;
    // A copy would report the same operation a second time from its own destructor.
    TimedOperation& operator=(const TimedOperation&) = delete;

private:
    ProfileScope m_scope;
};

} // namespace

void Map::LoadNMMap(MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path)
{
    TimedOperation timing("Map::LoadNMMap");
    // The reset precedes opening the file, so a failed load still loses the old map.
    grid.Reset(0, 0, MapFile::kMapSize, MapFile::kMapSize);
    MapFile::Read(grid, fileSystem, path, 0, MapFile::kMapSize, MapFile::kMapSize, 0, 0);
}

std::uint64_t Map::SaveNMMap(const MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path)
{
    TimedOperation timing("Map::SaveNMMap");
    // The whole image is encoded in memory first, so an encoding failure leaves the existing file
    // untouched.
    return MapFile::Write(grid, fileSystem, path, 0, 0);
}

RefPtr<MemoryBuffer> Map::EncodeNMSectorAsMPTPatch(std::int32_t sector, const MapGrid& grid,
                                                   std::int32_t mapNumber)
{
    TimedOperation timing("Map::EncodeNMSectorAsMPTPatch");
    if (mapNumber < 0 || mapNumber > 255)
        ThrowArgumentOutOfRangeException("mapNumber");
    if (sector < 0 || sector >= MapSector::kCount)
        ThrowArgumentOutOfRangeException("sector");
    // The sector goes low byte first: map 3, sector 517 gives 3, 5, 2.
    const std::uint8_t header[kPatchHeaderSize] = {static_cast<std::uint8_t>(mapNumber),
                                                   static_cast<std::uint8_t>(sector),
                                                   static_cast<std::uint8_t>(sector >> 8)};
    // Entry offsets in the result count from the header's first byte, so decoding needs the same
    // header size.
    return MapFile::EncodeCells(kPatchHeaderSize, header, grid, MapSector::kSize, MapSector::kSize,
                                MapSector::GetLeft(sector), MapSector::GetTop(sector))
        .bytes;
}

StorageObject* Map::LoadPatchVersioning(ObjectStorage* objectStorage)
{
    if (!objectStorage)
        ThrowNullPointerException("objectStorage");
    return objectStorage->GetWithFlags(kVersionStorePath, true);
}

std::string Map::FormatSectorKey(std::int32_t mapNumber, std::int32_t sector)
{
    std::u16string key = u"{Map}:{Sector}";
    ReplacePlaceholderInt(key, u"Map", mapNumber);
    ReplacePlaceholderInt(key, u"Sector", sector);
    return ToUtf8(key);
}

void Map::ClearSectorVersions(ObjectStorage* objectStorage, std::int32_t mapNumber)
{
    // This returns before the storage is looked at, so a null storage throws only for map numbers
    // from 0 up.
    if (mapNumber < 0)
        return;
    StorageObject* versions = LoadPatchVersioning(objectStorage);
    for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
        versions->RemoveInteger(FormatSectorKey(mapNumber, sector));
}

} // namespace Corvanth
