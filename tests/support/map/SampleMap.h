#pragma once
// The sample map "Maps/nm1.map": ground everywhere, a small house with walls, a door and a stair
// up to a second storey, and one tile of every code kind; and its version store. Made at build
// time, never committed.

#include "support/map/MapBytes.h"

namespace Corvanth::Testing
{

// Where the sample's features lie.
struct SampleMapPlaces
{
    static constexpr int kHouseLeft = 100;
    static constexpr int kHouseTop = 100;
    static constexpr int kHouseSize = 6;
    static constexpr int kDoorX = 102;
    static constexpr int kDoorY = 100;
    static constexpr int kStairX = 104;
    static constexpr int kStairY = 104;
    // The codes lie on level 0 of (kCodeX + n, kCodeY), n = 0, 1, ... in the order of kCodes.
    static constexpr int kCodeX = 200;
    static constexpr int kCodeY = 50;
    static constexpr std::uint16_t kWallTile = 1;
    static constexpr std::uint16_t kStairTile = 2;
    static constexpr std::uint16_t kDoorTile = 3;
    static constexpr std::uint16_t kUpperFloorTile = 20;
};

// The codes of the sample, as painted (before the file drops their trailing zero bytes).
const std::vector<std::string>& SampleMapCodes();
ReferenceWindow MakeSampleMap();
// The version store "Maps/Patching/Versioning.Velmor.xml" that goes with it: every sector of
// map 1 at version 1.
std::string MakeSampleVersioning();

} // namespace Corvanth::Testing
