/*
 * Compares the text case-sensitively with each name in turn; an empty or misspelt name reaches the
 * throw.
 */
#include "TextAlignment.h"

#include <stdexcept>

namespace Corvanth
{

TextAlignment::Type TextAlignment::Parse(std::string_view s)
{
    if (s == "Left")
        return Left;
    if (s == "Center")
        return Center;
    if (s == "Right")
        return Right;
    throw std::invalid_argument("s: Unrecognized alignment type.");
}

} // namespace Corvanth
