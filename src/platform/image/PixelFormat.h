#pragma once
// How the bits of one pixel hold red, green, blue and alpha. Formats are interned: asking twice
// for the same description gives the same object, which lives as long as the process. Immutable,
// so any thread may share one; lookups and insertions are serialised inside.

#include "core/RefCounted.h"

#include <cstdint>

namespace Corvanth
{

enum class ColorSpace : std::uint8_t
{
    Unspecified = 0,
    Srgb = 1,
    Linear = 2,
};

// Channel indexes of the mask, loss and shift accessors.
enum class Channel : int
{
    Red = 0,
    Green = 1,
    Blue = 2,
    Alpha = 3,
};

class PixelFormat : public RefCounted
{
public:
    // A stock format ("rgba32", "rgb16-565", "gl-srgba8", ...), compared case-sensitively; an
    // unknown name throws "format: Unrecognized stock format.".
    static RefPtr<PixelFormat> FromName(const char* name);
    // The shared format of that description, created on first use. Bits per pixel other than 8,
    // 16, 24 or 32 throw "bpp: Must be 8, 16, 24, or 32."; a channel mask more than 8 bits wide
    // throws "mask: Channels wider than 8 bits are not supported.".
    static RefPtr<PixelFormat> FromMasks(std::uint32_t redMask, std::uint32_t greenMask,
                                         std::uint32_t blueMask, std::uint32_t alphaMask, bool openGl,
                                         ColorSpace colorSpace, std::uint32_t bitsPerPixel);

    std::size_t GetSize() const override;

    std::uint32_t GetMask(int channel) const { return m_masks[channel]; }
    std::uint32_t GetLoss(int channel) const { return m_losses[channel]; }
    std::uint32_t GetShift(int channel) const { return m_shifts[channel]; }
    std::uint32_t GetMask(Channel channel) const { return m_masks[static_cast<int>(channel)]; }
    std::uint32_t GetLoss(Channel channel) const { return m_losses[static_cast<int>(channel)]; }
    std::uint32_t GetShift(Channel channel) const { return m_shifts[static_cast<int>(channel)]; }
    int GetChannelCount() const { return 4; }
    std::uint32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    std::uint32_t GetBitsPerPixel() const { return m_bytesPerPixel * 8; }
    bool HasAlpha() const { return m_masks[3] != 0; }
    bool IsOpenGl() const { return m_openGl; }
    ColorSpace GetColorSpace() const { return m_colorSpace; }

    // Masks, pixel size, OpenGL flag and colour space all equal.
    bool Equals(const PixelFormat& other) const;
    bool NotEquals(const PixelFormat& other) const { return !Equals(other); }
    bool HasSameLayout(const PixelFormat& other) const;

    // Colours are 32-bit with red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. A non-zero
    // channel never packs to zero; a transparent colour packs to the zero pixel when the format
    // has no alpha.
    std::uint32_t PackColor(std::uint32_t color) const;
    // Plain shifts, without the two rules above.
    std::uint32_t PackColorRaw(std::uint32_t color) const;
    // Without an alpha channel the zero pixel is transparent and every other pixel opaque.
    std::uint32_t UnpackColor(std::uint32_t pixel) const;

    // Red's top 5 bits in 11-15, green's top 6 in 5-10, blue's top 5 in 0-4; alpha handed back.
    static std::uint16_t PackRgb565(std::uint32_t color, std::uint8_t& alpha);

private:
    friend class PixelFormatRegistry;
    PixelFormat(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                std::uint32_t alphaMask, bool openGl, ColorSpace colorSpace, std::uint32_t bitsPerPixel);

    std::uint32_t m_masks[4];
    std::uint32_t m_losses[4];
    std::uint32_t m_shifts[4];
    std::uint32_t m_bytesPerPixel;
    bool m_openGl;
    ColorSpace m_colorSpace;
};

} // namespace Corvanth
