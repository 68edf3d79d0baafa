/*
 * Compares two map level records field by field.
 */
#include "MapCellLevel.h"

namespace Corvanth
{

bool MapCellLevel::Equals(const MapCellLevel& a, const MapCellLevel& b)
{
    // next is left out, so levels from different chains can be equal.
    return a.ground[0] == b.ground[0] && a.ground[1] == b.ground[1] && a.ground[2] == b.ground[2] &&
           a.wall[0] == b.wall[0] && a.wall[1] == b.wall[1] && a.codes == b.codes;
}

} // namespace Corvanth
