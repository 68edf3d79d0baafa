#pragma once
// The value forms of PC3 members, all little-endian: short strings (a 16-bit byte count, then the
// bytes as they are), 16-bit pairs and quads and sparse matrices. Any thread, on its own stream.

#include "data/stream/Stream.h"
#include "platform/math/Matrix4.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

struct PC3Stream
{
    static std::string ReadShortString(Stream& stream);
    static void ReadUInt16Pair(Stream& stream, std::uint16_t& first, std::uint16_t& second);
    static void ReadUInt16Quad(Stream& stream, std::uint16_t& first, std::uint16_t& second,
                               std::uint16_t& third, std::uint16_t& fourth);
    // A 16-bit mask, then one float per set bit in increasing order; bit 4c + r is row r, column
    // c, and clear bits keep the identity's value.
    static Matrix4 ReadSparseMatrix(Stream& stream);
};

} // namespace Corvanth
