/*
 * Joins three decimal integers with a comma and a space between.
 */
#include "FormatIntTriple.h"

namespace Corvanth
{

std::string FormatIntTriple(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z);
}

} // namespace Corvanth
