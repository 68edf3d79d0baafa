#pragma once
// Margin and padding texts of layouts and scripts: "4", "1,2,3,4", "_,X,_,DECORATION_MARGIN_L".

#include "gui/Thickness.h"

#include <string_view>

namespace Corvanth
{

// Splits at ","; one value sets all four sides, four set top, right, bottom and left, "_" keeps a
// side. A value is a whole decimal number or "X" (5), "DECORATION_MARGIN_L" or
// "DECORATION_MARGIN_R" (6). Any other count or a bad value throws BadImageFormatException
// "Invalid margin: " + text and leaves the thickness as it was.
void ParseMargin(std::string_view text, Thickness& thickness);

} // namespace Corvanth
