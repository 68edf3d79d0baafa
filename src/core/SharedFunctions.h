#pragma once
// Small free functions that several subsystems share. Stateless; any thread.

#include <string_view>

namespace Corvanth
{

// The power computed in double precision, returned as float.
float PowFloat(float base, float exponent);

// True when the last bytes of the text equal the suffix byte for byte (an empty suffix: true).
bool StringEndsWith(std::string_view text, std::string_view suffix);

} // namespace Corvanth
