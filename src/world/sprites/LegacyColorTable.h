#pragma once
// The tint of a creature or item in the older data files (twelve signed bytes) as the integer
// colour table of the templates, and that table as a renderer colour matrix. Pure values; any
// thread.

#include "platform/math/Matrix4.h"

#include <array>
#include <cstdint>

namespace Corvanth
{

// 3 rows (red, green, blue output) x 4 columns (red, green, blue input, offset), row by row;
// 255 stands for 1.0.
struct LegacyColorTable
{
    std::array<std::int32_t, 12> values{};

    void Clear() { values.fill(0); }
    void SetIdentity();
    std::int32_t& At(int row, int column) { return values[static_cast<std::size_t>(4 * row + column)]; }
    std::int32_t At(int row, int column) const { return values[static_cast<std::size_t>(4 * row + column)]; }
};

// The byte of row r and column c is byte r + 3c.
LegacyColorTable DecodeLegacyColorBytes(const std::uint8_t* bytes);
// The identity with t's rows and columns 0-2 divided by 255, and the offsets of t and u added.
Matrix4 MakeLegacyColorMatrix(const LegacyColorTable& t, const LegacyColorTable& u);

} // namespace Corvanth
