#pragma once
// The eleven colours that tell speakers (and the map view's groups) apart. Any thread.

#include "world/particles/ColorF.h"

#include <cstdint>

namespace Corvanth
{

// The colour at |number| mod 11; alpha is 1. Every int has a colour, INT_MIN too.
ColorF IndexPaletteColor(std::int32_t number);

} // namespace Corvanth
