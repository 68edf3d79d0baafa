#pragma once
// The map view's label texts: one line per tile code of a cell's code list. Any thread.

#include "world/map/TileCodeList.h"

#include <string>

namespace Corvanth
{

class TileCode;

// "Bank", "Guild Hall: 3", "House: 12", "Wall -", "Wall +", "Script: name", "Lighting: R=.. G=..
// B=.. Range=..", "Particles: 4", "Warp: Map=.. X=.. Y=.. Z=..", or "Property Not Implemented"
// (and "Modifier Not Implemented" for an unknown wall modifier).
std::u16string DescribeTileCode(const TileCode& code);
// The descriptions of the list's codes in order, joined with "\n"; empty for none.
std::u16string DescribeTileCodes(const TileCodeRef& codes);

} // namespace Corvanth
