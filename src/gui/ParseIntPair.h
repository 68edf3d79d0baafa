#pragma once
// Reads "x,y" integer pairs from settings and layout texts (a cursor's hot spot, a location).

#include "platform/math/PointI.h"

#include <string>
#include <string_view>

namespace Corvanth
{

// Integers separated by ","; ";" ends the group. Missing or non-numeric parts read as 0.
PointI ParseIntPair(std::string_view text);
// "x, y" in decimal: the form ParseIntPair reads back.
std::string FormatIntPair(const PointI& pair);

} // namespace Corvanth
