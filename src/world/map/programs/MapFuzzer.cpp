// libFuzzer target of the map readers: whole map files and small windows through DecodeCells,
// and sector patches through DecodeSector. Neither may crash, read out of bounds or hang.
#include "world/map/MapFile.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace Corvanth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MapGrid grid;
    constexpr std::size_t kMapIndex = 512 * 512 * 8;
    try
    {
        if (size >= kMapIndex)
        {
            grid.Reset(0, 0, 512, 512);
            MapFile::DecodeCells(grid, 0, data, size, 512, 512, 0, 0);
            return 0;
        }
        grid.Reset(-8, -8, 24, 24);
        MapFile::DecodeSector(grid, data, size, 0, 0);
        if (size >= 2)
        {
            // A small window, partly outside the grid: header size, width and height from the
            // first two bytes.
            const std::uint32_t header = data[0] & 3;
            const std::int32_t width = 1 + (data[0] >> 2) % 20;
            const std::int32_t height = 1 + data[1] % 20;
            MapFile::DecodeCells(grid, header, data, size, width, height, -4, 10);
        }
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
