/*
 * Float power through the double-precision pow, and a suffix test that compares bytes.
 */
#include "core/SharedFunctions.h"

#include <cmath>

namespace Corvanth
{

float PowFloat(float base, float exponent)
{
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

bool StringEndsWith(std::string_view text, std::string_view suffix)
{
    // The subtraction below would wrap around for a suffix longer than the text.
    if (text.size() < suffix.size())
        return false;
    return text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace Corvanth
