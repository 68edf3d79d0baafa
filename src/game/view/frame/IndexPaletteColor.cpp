/*
 * Maps any integer to one of eleven fixed colours by the remainder of its magnitude, so equal
 * numbers get equal colours.
 */
#include "IndexPaletteColor.h"

#include <array>
#include <cstdlib>

namespace Corvanth
{

ColorF IndexPaletteColor(std::int32_t number)
{
    static constexpr std::array<ColorF, 11> kPalette{{{0.75f, 0.75f, 1.0f, 1.0f},
                                                      {1.0f, 0.0f, 0.0f, 1.0f},
                                                      {0.0f, 1.0f, 0.0f, 1.0f},
                                                      {0.0f, 0.75f, 1.0f, 1.0f},
                                                      {0.75f, 0.0f, 1.0f, 1.0f},
                                                      {1.0f, 1.0f, 0.0f, 1.0f},
                                                      {1.0f, 0.627f, 0.0f, 1.0f},
                                                      {0.0f, 0.75f, 0.75f, 1.0f},
                                                      {0.5f, 1.0f, 1.0f, 1.0f},
                                                      {1.0f, 1.0f, 1.0f, 1.0f},
                                                      {0.75f, 0.5f, 1.0f, 1.0f}}};
    // In 64 bits: the magnitude of the most negative int does not fit in an int.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(number));
    // The remainder is 0 to 10 and must match the table's size. 25 gives entry 3, -1 and 1 both
    // give entry 1, and the most negative int, 2147483648 in magnitude, gives entry 2.
    return kPalette[static_cast<std::size_t>(magnitude % 11)];
}

} // namespace Corvanth
