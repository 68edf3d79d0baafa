#pragma once
// An independent reader and writer of the map-file bytes (index of 8-byte slots, chained 24-byte
// level entries, optional header) and of the compact sector patch, kept apart from the client's
// own map code so that each checks the other. Plain data, no engine types; test code only.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// One cell level: words in memory form (bits 0-12 tile, 13-15 variant) and its one code.
struct ReferenceLevel
{
    std::uint16_t ground[3] = {};
    std::uint16_t wall[2] = {};
    std::string code;

    bool IsEmpty() const;
    friend bool operator==(const ReferenceLevel& a, const ReferenceLevel& b);
};

using ReferenceCell = std::vector<ReferenceLevel>;

// A window of cells, column by column: cell (i, j) at index i * height + j.
struct ReferenceWindow
{
    ReferenceWindow() = default;
    ReferenceWindow(int width, int height);

    ReferenceCell& At(int i, int j) { return cells[static_cast<std::size_t>(i) * height + j]; }
    const ReferenceCell& At(int i, int j) const { return cells[static_cast<std::size_t>(i) * height + j]; }

    int width = 0;
    int height = 0;
    std::vector<ReferenceCell> cells;
};

// The decoding faults, with the texts the client uses.
struct MapBytesError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The file form of the window after the header bytes.
std::vector<std::uint8_t> EncodeMapBytes(const ReferenceWindow& window,
                                         const std::vector<std::uint8_t>& header = {});
// Cells as stored: levels up to the highest non-empty one, at least level 0 for every cell.
ReferenceWindow DecodeMapBytes(const std::uint8_t* bytes, std::size_t length, std::size_t headerSize,
                               int width, int height);
// The sector-patch stream of a 16 x 16 window, repeating slots and entries where it can.
std::vector<std::uint8_t> EncodeSectorPatch(const ReferenceWindow& sector);
// The patches of the 1,024 sectors of a 512 x 512 map, in sector order.
std::vector<std::vector<std::uint8_t>> EncodeAllSectorPatches(const ReferenceWindow& map);
// Reads a sector-patch stream into a 16 x 16 window, byte by byte; false, window untouched, when
// the stream ends early.
bool DecodeSectorPatch(const std::uint8_t* bytes, std::size_t length, ReferenceWindow& sector);

} // namespace Corvanth::Testing
