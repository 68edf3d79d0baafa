/*
 * Composes the PC3 value forms from the basic stream reads, strictly in stored order, so each call
 * leaves the stream just behind its value.
 */
#include "PC3Stream.h"

namespace Corvanth
{

std::string PC3Stream::ReadShortString(Stream& stream)
{
    return Stream::ReadString(stream, Stream::ReadUInt16(stream));
}

void PC3Stream::ReadUInt16Pair(Stream& stream, std::uint16_t& first, std::uint16_t& second)
{
    first = Stream::ReadUInt16(stream);
    second = Stream::ReadUInt16(stream);
}

void PC3Stream::ReadUInt16Quad(Stream& stream, std::uint16_t& first, std::uint16_t& second,
                               std::uint16_t& third, std::uint16_t& fourth)
{
    ReadUInt16Pair(stream, first, second);
    ReadUInt16Pair(stream, third, fourth);
}

Matrix4 PC3Stream::ReadSparseMatrix(Stream& stream)
{
    Matrix4 matrix = Matrix4::Identity();
    // A mask of 0x3000 has bits 12 and 13 set, so two floats follow, for rows 0 and 1 of column 3.
    const std::uint16_t mask = Stream::ReadUInt16(stream);
    for (std::size_t bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            matrix[bit] = Stream::ReadFloat(stream);
    return matrix;
}

} // namespace Corvanth
