/*
 * Describes pixels by four channel masks and converts colors to and from them. FromName looks up a
 * stock description and passes it to FromMasks, which validates the masks and asks the registry
 * for the one shared format of that description. The constructor turns each mask into a shift and
 * a loss, the number of low bits an 8-bit channel gives up, and the pack and unpack methods work
 * from those. Colors hold red in the lowest byte, then green, blue and alpha.
 */
#include "PixelFormat.h"

#include "core/Exceptions.h"

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace Corvanth
{

// The process-wide map from a format description to its shared format. Entries are never
// removed, so the formats it hands out stay valid on every thread.
class PixelFormatRegistry
{
public:
    static RefPtr<PixelFormat> Find(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                                    std::uint32_t alphaMask, std::uint32_t bitsPerPixel, bool openGl,
                                    ColorSpace colorSpace)
    {
        static std::mutex lock;
        static std::map<Key, RefPtr<PixelFormat>> formats;
        // Every property takes part in the key, so formats that differ only in color space or the
        // OpenGL flag stay separate objects.
        const Key key{redMask, greenMask, blueMask, alphaMask, bitsPerPixel, openGl, colorSpace};
        // Held over both the search and the insertion, so two threads asking for the same new
        // description get the same object.
        std::lock_guard guard(lock);
        auto found = formats.find(key);
        if (found != formats.end())
            return found->second;
        RefPtr<PixelFormat> format(
            new PixelFormat(redMask, greenMask, blueMask, alphaMask, openGl, colorSpace, bitsPerPixel));
        formats.emplace(key, format);
        return format;
    }

private:
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool,
                           ColorSpace>;
};

namespace
{

struct StockFormat
{
    const char* name;
    std::uint32_t bits;
    // In the order red, green, blue, alpha; 0 means the channel is absent.
    std::uint32_t masks[4];
    bool openGl;
    ColorSpace colorSpace;
};

// Rows may describe the same format: "rgb32" and "rgbx32" have equal values and so yield one
// shared object.
constexpr StockFormat kStockFormats[] = {
    {"gl-rgba8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, ColorSpace::Unspecified},
    {"gl-srgba8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, ColorSpace::Srgb},
    {"gl-lrgba8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, ColorSpace::Linear},
    {"rgba32", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, false, ColorSpace::Unspecified},
    {"rgb32", 32, {0xFF, 0xFF00, 0xFF0000, 0}, false, ColorSpace::Unspecified},
    {"rgbx32", 32, {0xFF, 0xFF00, 0xFF0000, 0}, false, ColorSpace::Unspecified},
    {"bgr32", 32, {0xFF0000, 0xFF00, 0xFF, 0}, false, ColorSpace::Unspecified},
    {"rgb24", 24, {0xFF, 0xFF00, 0xFF0000, 0}, false, ColorSpace::Unspecified},
    {"bgr24", 24, {0xFF0000, 0xFF00, 0xFF, 0}, false, ColorSpace::Unspecified},
    {"rgb16-565", 16, {0xF800, 0x7E0, 0x1F, 0}, false, ColorSpace::Unspecified},
    {"rgb16-555", 16, {0x7C00, 0x3E0, 0x1F, 0}, false, ColorSpace::Unspecified},
};

} // namespace

PixelFormat::PixelFormat(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                         std::uint32_t alphaMask, bool openGl, ColorSpace colorSpace,
                         std::uint32_t bitsPerPixel)
    : m_masks{redMask, greenMask, blueMask, alphaMask}, m_bytesPerPixel(bitsPerPixel / 8), m_openGl(openGl),
      m_colorSpace(colorSpace)
{
    // Finds the lowest run of ones in each mask. For 0x7E0 the shift is 5 and the width 6, so the
    // loss is 2. An empty mask ends with shift 32, width 0 and loss 8. The loss stays in 0 to 8
    // only because FromMasks refuses wider runs.
    for (int c = 0; c < 4; ++c)
    {
        const std::uint32_t mask = m_masks[c];
        std::uint32_t shift = 0;
        while (shift < 32 && ((mask >> shift) & 1) == 0)
            ++shift;
        std::uint32_t width = 0;
        while (shift + width < 32 && ((mask >> (shift + width)) & 1) != 0)
            ++width;
        m_shifts[c] = shift;
        m_losses[c] = 8 - width;
    }
}

RefPtr<PixelFormat> PixelFormat::FromName(const char* name)
{
    if (!name)
        ThrowNullPointerException("##variable");
    // The comparison is exact and case-sensitive; a name that matches no row falls through to the
    // exception.
    for (const StockFormat& stock : kStockFormats)
    {
        if (std::strcmp(stock.name, name) == 0)
            return FromMasks(stock.masks[0], stock.masks[1], stock.masks[2], stock.masks[3], stock.openGl,
                             stock.colorSpace, stock.bits);
    }
    throw std::invalid_argument("format: Unrecognized stock format.");
}

RefPtr<PixelFormat> PixelFormat::FromMasks(std::uint32_t redMask, std::uint32_t greenMask,
                                           std::uint32_t blueMask, std::uint32_t alphaMask, bool openGl,
                                           ColorSpace colorSpace, std::uint32_t bitsPerPixel)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("bpp: Must be 8, 16, 24, or 32.");
    // A wider channel would make the loss negative; masks may come from bitmap headers.
    for (std::uint32_t mask : {redMask, greenMask, blueMask, alphaMask})
    {
        // An absent channel is allowed, and must be skipped because __builtin_ctz is undefined for
        // 0.
        if (mask == 0)
            continue;
        // Moves the lowest run down to bit 0, where nine ones in a row mean it is too wide: 0xF800
        // becomes 0x1F and passes, 0x3FE becomes 0x1FF and throws.
        const std::uint32_t run = mask >> __builtin_ctz(mask);
        if ((run & 0x1FF) == 0x1FF)
            throw std::invalid_argument("mask: Channels wider than 8 bits are not supported.");
    }
    return PixelFormatRegistry::Find(redMask, greenMask, blueMask, alphaMask, bitsPerPixel, openGl,
                                     colorSpace);
}

std::size_t PixelFormat::GetSize() const
{
    return sizeof(*this);
}

// Compares only how the bits lie in memory: "rgba32" and "gl-rgba8" have the same layout, yet
// Equals tells them apart by the OpenGL flag.
bool PixelFormat::HasSameLayout(const PixelFormat& other) const
{
    return std::memcmp(m_masks, other.m_masks, sizeof(m_masks)) == 0 &&
           m_bytesPerPixel == other.m_bytesPerPixel;
}

bool PixelFormat::Equals(const PixelFormat& other) const
{
    return HasSameLayout(other) && m_openGl == other.m_openGl && m_colorSpace == other.m_colorSpace;
}

// Packs with the low bits cut off. In "rgb16-565", 0xFF0080FF gives red 255 >> 3 = 31 and green
// 128 >> 2 = 32, so the pixel is 0xF800 | 0x400 = 0xFC00.
std::uint32_t PixelFormat::PackColor(std::uint32_t color) const
{
    const std::uint32_t alpha = color >> 24;
    // Without an alpha channel, pixel 0 stands for transparent, which is how UnpackColor reads it
    // back.
    if (!HasAlpha() && alpha == 0)
        return 0;
    std::uint64_t pixel = 0;
    for (int c = 0; c < 4; ++c)
    {
        const std::uint32_t value = (color >> (8 * c)) & 0xFF;
        std::uint32_t packed = value >> m_losses[c];
        // A faint channel is raised to the smallest step instead of vanishing: red 3 with loss 3
        // would become 0 and is stored as 1.
        if (packed == 0 && value != 0)
            packed = 1;
        // A zero mask has shift 32: its channel drops out of the 32-bit pixel.
        pixel |= static_cast<std::uint64_t>(packed) << m_shifts[c];
    }
    return static_cast<std::uint32_t>(pixel);
}

// Plain truncation, without PackColor's raising of faint channels or its shortcut for transparent
// colors: red 3 with loss 3 becomes 0.
std::uint32_t PixelFormat::PackColorRaw(std::uint32_t color) const
{
    std::uint64_t pixel = 0;
    for (int c = 0; c < 4; ++c)
        pixel |= static_cast<std::uint64_t>(((color >> (8 * c)) & 0xFF) >> m_losses[c]) << m_shifts[c];
    return static_cast<std::uint32_t>(pixel);
}

// Shifts each channel back up and leaves the lost bits zero, so 0xFC00 in "rgb16-565" returns red
// 31 << 3 = 248, not 255. The 64-bit step keeps the shift by 32 of an empty mask defined. Without
// an alpha channel, a nonzero pixel counts as opaque.
std::uint32_t PixelFormat::UnpackColor(std::uint32_t pixel) const
{
    std::uint32_t color = 0;
    for (int c = 0; c < 3; ++c)
        color |= (static_cast<std::uint32_t>((static_cast<std::uint64_t>(pixel & m_masks[c]) >> m_shifts[c])
                                             << m_losses[c]) &
                  0xFF)
                 << (8 * c);
    std::uint32_t alpha;
    if (HasAlpha())
        alpha = static_cast<std::uint32_t>((static_cast<std::uint64_t>(pixel & m_masks[3]) >> m_shifts[3])
                                           << m_losses[3]) &
                0xFF;
    else
        alpha = pixel != 0 ? 255 : 0;
    return color | (alpha << 24);
}

// Uses the bit positions of "rgb16-565" without needing a format object. Alpha has no room in the
// 16 bits, so it is handed back separately at full precision.
std::uint16_t PixelFormat::PackRgb565(std::uint32_t color, std::uint8_t& alpha)
{
    alpha = static_cast<std::uint8_t>(color >> 24);
    const std::uint32_t red = color & 0xFF;
    const std::uint32_t green = (color >> 8) & 0xFF;
    const std::uint32_t blue = (color >> 16) & 0xFF;
    return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

} // namespace Corvanth
