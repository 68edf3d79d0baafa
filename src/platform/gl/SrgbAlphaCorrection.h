#pragma once
// Corrects premultiplied colours for a window that blends in linear light: a colour
// premultiplied in gamma form becomes the gamma form of the colour premultiplied in linear form,
// through a 256 x 256 table indexed [alpha][channel]. Tables are built once, on first use, on the
// thread that owns the OpenGL context, and read-only afterwards.

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class SrgbAlphaCorrection
{
public:
    SrgbAlphaCorrection() = delete;

    // The table, built on first use.
    static const std::uint8_t* GetTable();
    // The way back: for each alpha, the smallest channel whose correction gives the value (the
    // nearest one for values that no channel gives), so that a corrected pixel read back and
    // corrected again is unchanged.
    static const std::uint8_t* GetInverseTable();

    static std::uint8_t CorrectChannel(std::uint8_t channel, std::uint8_t alpha);
    // Bytes 0-2 of a pixel whose alpha is byte 3; opaque pixels and all-zero pixels stay.
    static void CorrectPixel(std::uint8_t* pixel);

    // count pixels of four bytes from source to destination (which may be the same).
    static void CorrectRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count);
    static void UncorrectRow(std::uint8_t* pixels, std::size_t count);
};

} // namespace Corvanth
