#pragma once
// The compact, offset-chained byte form of map cells: the map file (no header, 512 x 512 cells)
// and, with a 3-byte header and a 16 x 16 window, the map patch the editor uploads; and the
// byte-compressed sector patch the server sends. Main thread, like the grid it fills.

#include "data/stream/MemoryBuffer.h"
#include "data/vfs/VirtualFileSystem.h"
#include "LevelChain.h"
#include "MapGrid.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

// What EncodeCells made: the file image, and how many items of the grid the format could not
// hold (levels past the eighth, ground 2 above level 0, the second and third of a level's ground
// word, wall 1 and codes, codes after the first, bit 15 of ground words), so an editor can warn.
struct MapFileImage
{
    RefPtr<MemoryBuffer> bytes;
    std::uint64_t droppedItems = 0;
};

class MapFile
{
public:
    static constexpr std::uint32_t kSlotSize = 8;
    static constexpr std::uint32_t kEntrySize = 24;
    // A cell keeps at most this many entries: levels 0 to 7 whole and the ground 0 of level 8.
    static constexpr std::uint32_t kMaxEntries = 8;
    static constexpr std::int32_t kMapSize = 512;

    // Ground words on disk keep bits 13-14 of the word in bits 14-15; bit 15 is lost.
    static std::uint16_t GroundToStored(std::uint16_t word);
    static std::uint16_t GroundFromStored(std::uint16_t stored);

    // Reads a file or patch image (headerSize bytes first) of a width x height window at (x0, y0)
    // into the grid. Throws BadImageFormatException for a file shorter than its index or an entry
    // past its end; the cells stored before the fault stay.
    static void DecodeCells(MapGrid& grid, std::uint32_t headerSize, const std::uint8_t* bytes,
                            std::uint64_t length, std::int32_t width, std::int32_t height, std::int32_t x0,
                            std::int32_t y0);
    // The image of the window; a header size above 0 without header bytes throws
    // NullPointerException.
    static MapFileImage EncodeCells(std::uint32_t headerSize, const std::uint8_t* header, const MapGrid& grid,
                                    std::int32_t width, std::int32_t height, std::int32_t x0,
                                    std::int32_t y0);
    static void Read(MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path,
                     std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::int32_t x0,
                     std::int32_t y0);
    // The 512 x 512 window at (x0, y0), replacing the file atomically; a failure throws and leaves
    // the old file. Returns the dropped-item count of the encoding.
    static std::uint64_t Write(const MapGrid& grid, VirtualFileSystem& fileSystem, const std::string& path,
                               std::int32_t x0, std::int32_t y0);

    // Writes one sector patch into the 16 x 16 cells at (x0, y0) and returns true; false, with the
    // grid unchanged, when the stream ends early. Null bytes throw NullPointerException.
    static bool DecodeSector(MapGrid& grid, const std::uint8_t* bytes, std::uint64_t length, std::int32_t x0,
                             std::int32_t y0);

    // The sector patch of the 16 x 16 cells at (x0, y0), as the server sends it: DecodeSector's
    // counterpart, with the drops of the map file's form counted as EncodeCells counts them.
    static MapFileImage EncodeSector(const MapGrid& grid, std::int32_t x0, std::int32_t y0);

    // Builds a cell's levels from its slot's two ground words (stored form) and its entries; at
    // least level 0, up to the highest non-empty one.
    static void DecodeLevels(std::uint16_t slotGround0, std::uint16_t slotGround1,
                             const std::uint8_t* entries, std::uint32_t entryCount, LevelChain& levels);
};

} // namespace Corvanth
