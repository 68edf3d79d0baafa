/*
 * Builds a 512 x 512 map in memory by painting in layers where later writes replace earlier ones:
 * the ground, then the house, then the door and stair, and last the codes. The house and code
 * steps write into level 0, so the ground loop must first have added that level to each cell. The
 * version text is built on its own and shares no state with the map.
 */
#include "support/map/SampleMap.h"

#include <string>

namespace Corvanth::Testing
{

const std::vector<std::string>& SampleMapCodes()
{
    using namespace std::string_literals;
    // The s suffix takes the length from the literal, so "y\x00" stays two bytes; a string built
    // from a plain char pointer would end before the zero.
    static const std::vector<std::string> codes = {"G\x01"s, "H\x01"s, "x\x01"s, "y\x00"s, "sPS12"s,
                                                   "sXPZAAAA10"s, "s%3"s,
                                                   // A warp to (300, 200) on level 0 of map 1.
                                                   "W\x2C\x01\xC8\x00\x01\x00"s, "B\x00"s};
    return codes;
}

ReferenceWindow MakeSampleMap()
{
    using P = SampleMapPlaces;
    ReferenceWindow map(512, 512);
    for (int x = 0; x < 512; ++x)
    {
        for (int y = 0; y < 512; ++y)
        {
            ReferenceLevel ground;
            // Three grass tiles (2, 3 and 4) in patches, a road along y = 256 and a pond of tile
            // 999. The corner patch is ground 1, which is no ground: nothing is drawn there.
            const int patch = (x / 8 + y / 8) % 3;
            const bool corner = x < 8 && y < 8;
            // Cell (8, 0) has patch 1 and gets tile 2, (16, 0) has patch 2 and gets 3, and (24, 0)
            // has patch 0 and gets 4.
            ground.ground[0] = static_cast<std::uint16_t>(corner ? 1 : patch == 0 ? 4 : 1 + patch);
            if (y == 256)
                ground.ground[0] = 500 | (1 << 13);
            const int dx = x - 300;
            const int dy = y - 300;
            if (dx * dx + dy * dy < 100)
                ground.ground[0] = 999;
            map.At(x, y).push_back(ground);
        }
    }

    for (int x = P::kHouseLeft; x < P::kHouseLeft + P::kHouseSize; ++x)
    {
        for (int y = P::kHouseTop; y < P::kHouseTop + P::kHouseSize; ++y)
        {
            ReferenceCell& cell = map.At(x, y);
            cell[0].ground[0] = 40;
            const bool edge = x == P::kHouseLeft || y == P::kHouseTop ||
                              x == P::kHouseLeft + P::kHouseSize - 1 || y == P::kHouseTop + P::kHouseSize - 1;
            if (edge)
                cell[0].wall[0] = P::kWallTile | (edge && x == P::kHouseLeft ? 1 << 13 : 0);
            ReferenceLevel upper;
            upper.ground[0] = P::kUpperFloorTile;
            cell.push_back(upper);
        }
    }
    // The door lies in the wall row y = 100, so this must follow the loop, which would put the
    // wall tile back.
    map.At(P::kDoorX, P::kDoorY)[0].wall[0] = P::kDoorTile;
    map.At(P::kStairX, P::kStairY)[0].wall[0] = P::kStairTile;

    const std::vector<std::string>& codes = SampleMapCodes();
    for (std::size_t n = 0; n < codes.size(); ++n)
        map.At(P::kCodeX + static_cast<int>(n), P::kCodeY)[0].code = codes[n];
    return map;
}

std::string MakeSampleVersioning()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>\n  <Integers>\n";
    // Keys run from 1:0 to 1:1023: sectors of 16 x 16 tiles make 32 a side, and 32 x 32 = 1024.
    for (int sector = 0; sector < 1024; ++sector)
        text += "    <Integer Key=\"1:" + std::to_string(sector) + "\" Value=\"1\" />\n";
    return text + "  </Integers>\n</Object>\n";
}

} // namespace Corvanth::Testing
