#pragma once
// Texts of float groups in game data: light colours with or without alpha. Pure functions; any
// thread. Numbers never follow LC_NUMERIC.

#include <array>
#include <string>
#include <string_view>

namespace Corvanth::Model
{

// The three numbers, each written by FloatToString, joined by ", ".
std::string FormatFloatTriple(float first, float second, float third);

// Up to four numbers separated by "," or ";", each read as ParseFloatTriple reads its numbers
// (leading white space skipped, trailing garbage ignored, no number gives 0); missing ones are 0
// and text after the fourth is ignored.
std::array<float, 4> ParseFloatGroups(std::string_view text);

} // namespace Corvanth::Model
