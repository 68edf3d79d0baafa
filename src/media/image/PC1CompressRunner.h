#pragma once
// The run-length token stream of PC1 pictures and PC2 image sections: 16-bit words whose top three
// bits give the kind and low 13 bits a count, colours as RGB565 and coverage as 8-bit alpha.
// Stateless between calls; any thread, on buffers that thread has locked.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Corvanth
{

class ImageAlphaHitTest;

namespace PC1
{

class CompressRunner
{
public:
    // Token kinds (top three bits) and the largest count a token holds.
    static constexpr std::uint16_t kEndOfImage = 0x0000;
    static constexpr std::uint16_t kOpaqueRun = 0x4000;
    static constexpr std::uint16_t kTranslucentRun = 0x6000;
    static constexpr std::uint16_t kTransparentRun = 0x8000;
    static constexpr std::uint16_t kAlphaRun = 0xA000;
    static constexpr std::uint16_t kEndOfRow = 0xC000;
    static constexpr std::uint16_t kKindMask = 0xE000;
    static constexpr std::uint16_t kMaxCount = 0x1FFF;

    // Appends the tokens of a width x height block of "rgba32" pixels whose rows lie pitch bytes
    // apart; the array is reserved for the worst case once, so it does not grow while encoding.
    static void Compress(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                         std::ptrdiff_t pitch, std::vector<std::uint16_t>& tokens);

    // Decodes little-endian token words into "rgba32" pixels: destination receives stream pixel
    // (left, top), rows pitch bytes apart, and every pixel of [left, right) x [top, bottom) is
    // written. With a mask, each opaque pixel sets the bit at (x + originX - left, y + originY -
    // top); bits outside the mask are skipped. An odd trailing byte is not a word. Throws
    // BadImageFormatException "Unrecognized PC2 token while decoding." for kinds 0x2000 and 0xE000,
    // and "PC1 is incomplete." when a token or its payload would lie past the words given, so a
    // stream cut short never leaves a pixel unwritten without failing.
    static void Decompress(std::span<const std::uint8_t> tokens, std::uint8_t* destination,
                           std::ptrdiff_t pitch, ImageAlphaHitTest* mask, std::int32_t originX,
                           std::int32_t originY, std::int32_t left, std::int32_t right, std::int32_t top,
                           std::int32_t bottom);

    // The token words Compress may need at most for a width x height block.
    static std::uint64_t WorstCaseTokenCount(std::uint32_t width, std::uint32_t height);

    // RGB565 of an "rgba32" pixel, and back with each channel at the top of its byte.
    static std::uint16_t ToColorWord(std::uint32_t pixel)
    {
        return static_cast<std::uint16_t>(((pixel & 0xF8) << 8) | ((pixel >> 5) & 0x7E0) |
                                          ((pixel >> 19) & 0x1F));
    }
    static std::uint32_t FromColorWord(std::uint16_t color)
    {
        return (std::uint32_t(color >> 11) << 3) | (std::uint32_t((color >> 5) & 63) << 10) |
               (std::uint32_t(color & 31) << 19);
    }
};

} // namespace PC1
} // namespace Corvanth
