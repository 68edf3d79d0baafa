/*
 * Copies, clears and compares the words and codes of one cell level; none of these functions
 * touches the link to the next level.
 */
#include "world/MapCellLevel.h"

namespace Corvanth
{

void MapCellLevel::Copy(const MapCellLevel& other)
{
    for (int i = 0; i < 3; ++i)
        ground[i] = other.ground[i];
    wall[0] = other.wall[0];
    wall[1] = other.wall[1];
    codes = other.codes;
}

void MapCellLevel::Empty()
{
    ground[0] = ground[1] = ground[2] = 0;
    wall[0] = wall[1] = 0;
    codes.Reset();
}

bool MapCellLevel::IsEmpty() const
{
    // Whole words are tested, so variant bits without a tile, such as 0x2000, make a level
    // non-empty.
    return ground[0] == 0 && ground[1] == 0 && ground[2] == 0 && wall[0] == 0 && wall[1] == 0 && !codes;
}

bool MapCellLevel::Equals(const MapCellLevel& a, const MapCellLevel& b)
{
    return a.ground[0] == b.ground[0] && a.ground[1] == b.ground[1] && a.ground[2] == b.ground[2] &&
           a.wall[0] == b.wall[0] && a.wall[1] == b.wall[1] && a.codes == b.codes;
}

} // namespace Corvanth
