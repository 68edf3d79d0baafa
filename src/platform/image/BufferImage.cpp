/*
 * Converts rows of 16, 24 and 32-bit pixels to and from 32-bit colours that hold red in the lowest
 * byte, then green, blue and alpha. BufferImage::Create picks a subclass by pixel size; its
 * constructor checks the depths, turns the PixelFormat into a Layout and compares the masks with
 * the stock layouts to set a RowKind. Reading and writing switch on that kind once per call and
 * then loop over Load and Unpack, or Pack and Store. CopyTo and ConvertTo build on this and go
 * through colours when the layouts differ.
 */
#include "BufferImage.h"

#include "core/Exceptions.h"
#include "ImageAlphaHitTest.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <stdexcept>

namespace Corvanth
{

namespace
{

// A format's channels as plain numbers, so that a loop over a stock layout known at compile time
// folds its shifts into constants and vectorises.
struct Layout
{
    // Indexed by channel in the order red, green, blue, alpha, so channel c is the byte at bit 8 *
    // c of a colour.
    std::uint32_t masks[4];
    std::uint32_t shifts[4];
    // Low bits dropped when an 8-bit channel is packed, such as 3 for a 5-bit field.
    std::uint32_t losses[4];
    bool hasAlpha;
};

// Finds each mask's lowest set bit and the length of the run of ones from there: 0x7E0 gives shift
// 5 and width 6, so loss 2. An empty mask gives shift 32, width 0 and loss 8. A run of more than 8
// ones would make the unsigned loss wrap, so a channel must not be wider than that.
constexpr Layout MakeLayout(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
{
    Layout layout{{red, green, blue, alpha}, {}, {}, alpha != 0};
    for (int c = 0; c < 4; ++c)
    {
        std::uint32_t shift = 0;
        while (shift < 32 && ((layout.masks[c] >> shift) & 1) == 0)
            ++shift;
        std::uint32_t width = 0;
        while (shift + width < 32 && ((layout.masks[c] >> (shift + width)) & 1) != 0)
            ++width;
        layout.shifts[c] = shift;
        layout.losses[c] = 8 - width;
    }
    return layout;
}

Layout LayoutOf(const PixelFormat& format)
{
    Layout layout{};
    for (int c = 0; c < 4; ++c)
    {
        layout.masks[c] = format.GetMask(c);
        layout.shifts[c] = format.GetShift(c);
        layout.losses[c] = format.GetLoss(c);
    }
    layout.hasAlpha = format.HasAlpha();
    return layout;
}

constexpr Layout kRgba = MakeLayout(0xFF, 0xFF00, 0xFF0000, 0xFF000000);
constexpr Layout kRgbx = MakeLayout(0xFF, 0xFF00, 0xFF0000, 0);
constexpr Layout kBgrx = MakeLayout(0xFF0000, 0xFF00, 0xFF, 0);
constexpr Layout kRgb565 = MakeLayout(0xF800, 0x7E0, 0x1F, 0);
constexpr Layout kRgb555 = MakeLayout(0x7C00, 0x3E0, 0x1F, 0);

// The masks are enough, since the shifts, losses and hasAlpha of a stock layout are derived from
// them.
bool SameMasks(const Layout& a, const Layout& b)
{
    return std::memcmp(a.masks, b.masks, sizeof(a.masks)) == 0;
}

// The rules of PixelFormat::PackColor and UnpackColor, written without branches.
[[gnu::always_inline]] inline std::uint32_t Pack(const Layout& l, std::uint32_t color)
{
    // 64 bits wide because an absent channel of a stock layout has shift 32: its bit lands above
    // the low half and the cast below drops it, where shifting a 32-bit value by 32 would be
    // undefined.
    std::uint64_t pixel = 0;
    for (int c = 0; c < 4; ++c)
    {
        const std::uint32_t value = (color >> (8 * c)) & 0xFF;
        std::uint32_t packed = value >> l.losses[c];
        // Lifts a non-zero channel that the shift reduced to zero back to 1: with loss 3, a value
        // of 5 gives 0 and then 1, while 200 gives 25. A dark colour thus does not turn into pixel
        // 0, which reads as transparent in a layout without alpha.
        packed =
            packed > static_cast<std::uint32_t>(value != 0) ? packed : static_cast<std::uint32_t>(value != 0);
        pixel |= static_cast<std::uint64_t>(packed) << l.shifts[c];
    }
    const auto result = static_cast<std::uint32_t>(pixel);
    if (l.hasAlpha)
        return result;
    // With no alpha field to hold it, transparency is stored as pixel 0, whatever the other
    // channels of the colour were.
    return (color >> 24) != 0 ? result : 0;
}

[[gnu::always_inline]] inline std::uint32_t Unpack(const Layout& l, std::uint32_t pixel)
{
    // Each field returns to the top of its byte with zeros below it, so a 5-bit 31 reads as 248
    // and not 255. The 64-bit shift again covers the absent channel with shift 32, which yields 0.
    std::uint32_t color = 0;
    for (int c = 0; c < 4; ++c)
        color |= (static_cast<std::uint32_t>((static_cast<std::uint64_t>(pixel & l.masks[c]) >> l.shifts[c])
                                             << l.losses[c]) &
                  0xFF)
                 << (8 * c);
    if (l.hasAlpha)
        return color;
    // The alpha byte is made up from the whole pixel: 0 reads as colour 0, anything else as
    // opaque. Bits outside the masks count in this test too.
    return (color & 0xFFFFFF) | (pixel != 0 ? 0xFF000000u : 0);
}

template <std::uint32_t Bytes>
[[gnu::always_inline]] inline std::uint32_t Load(const std::uint8_t* p)
{
    if constexpr (Bytes == 2)
    {
        std::uint16_t v;
        // memcpy reads from any address, so a row need not be aligned to the pixel size.
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (Bytes == 3)
    {
        // The lowest byte comes first, whatever the byte order of the machine, and the 24-bit
        // masks apply to the value built this way.
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    else
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <std::uint32_t Bytes>
[[gnu::always_inline]] inline void Store(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (Bytes == 2)
    {
        const auto narrow = static_cast<std::uint16_t>(v);
        std::memcpy(p, &narrow, 2);
    }
    else if constexpr (Bytes == 3)
    {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    }
    else
    {
        std::memcpy(p, &v, 4);
    }
}

template <std::uint32_t Bytes>
[[gnu::always_inline]] inline void ReadRow(const Layout& l, const std::uint8_t* source, std::uint32_t* colors,
                                           std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        colors[i] = Unpack(l, Load<Bytes>(source + Bytes * i));
}

template <std::uint32_t Bytes>
[[gnu::always_inline]] inline void WriteRow(const Layout& l, std::uint8_t* destination,
                                            const std::uint32_t* colors, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Store<Bytes>(destination + Bytes * i, Pack(l, colors[i]));
}

// Packs colours into a 16-bit layout without alpha whose channels sit at the given shifts with
// the given losses, eight at a time in 16-bit lanes; the same rules as Pack.
template <std::uint32_t RedShift, std::uint32_t RedLoss, std::uint32_t GreenShift, std::uint32_t GreenLoss,
          std::uint32_t BlueShift, std::uint32_t BlueLoss>
void WriteRow16(const Layout& l, std::uint8_t* destination, const std::uint32_t* colors, std::size_t count)
{
    // Counts the pixels already packed. The scalar call at the end goes on from here with the last
    // 0 to 7, or with the whole row where SSE2 is absent.
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i byteMask = _mm_set1_epi16(0xFF);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    // A non-zero channel never packs to zero: max(value >> loss, min(value, 1)).
    auto channel = [&](__m128i value, int loss)
    { return _mm_max_epi16(_mm_srl_epi16(value, _mm_cvtsi32_si128(loss)), _mm_min_epi16(value, one)); };
    for (; i + 8 <= count; i += 8)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i + 4));
        // Low and high halves of each colour, sign-extended so that the saturating pack is exact.
        const __m128i redGreen = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                                 _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        const __m128i blueAlpha = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
        // Red is the low byte of its lane and green the high one. The logical shift for green
        // brings in zeros even when the lane's top bit is set, so no sign bits leak into the
        // channel.
        const __m128i red = channel(_mm_and_si128(redGreen, byteMask), RedLoss);
        const __m128i green = channel(_mm_srli_epi16(redGreen, 8), GreenLoss);
        const __m128i blue = channel(_mm_and_si128(blueAlpha, byteMask), BlueLoss);
        // Lanes whose alpha is 0 become all ones here, and the and-not at the store clears their
        // pixels to 0, as Pack does for a layout without alpha.
        const __m128i transparent = _mm_cmpeq_epi16(_mm_srli_epi16(blueAlpha, 8), zero);
        // With the 5-6-5 shifts, red 255, green 128 and blue 8 become 31, 32 and 1, and combine to
        // 0xF800 | 0x400 | 1 = 0xFC01.
        const __m128i pixel =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, RedShift), _mm_slli_epi16(green, GreenShift)),
                         _mm_slli_epi16(blue, BlueShift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * i),
                         _mm_andnot_si128(transparent, pixel));
    }
#endif
    WriteRow<2>(l, destination + 2 * i, colors + i, count - i);
}

template <std::uint32_t Bytes>
void FillRow(std::uint8_t* destination, std::uint32_t pixel, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Store<Bytes>(destination + Bytes * i, pixel);
}

// Sets a bit for each raw pixel that is not 0 and clears none, so the mask must start out clear.
// Nothing is unpacked: in a format with alpha, a pixel with alpha 0 but other bits set is marked
// as well.
template <std::uint32_t Bytes>
void MaskRow(const std::uint8_t* source, ImageAlphaHitTest& mask, std::uint32_t firstX, std::uint32_t y,
             std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (Load<Bytes>(source + Bytes * i) != 0)
            mask.SetBit(firstX + static_cast<std::uint32_t>(i), y);
}

// Which row loop a form runs: one of the stock layouts, or the general one.
enum class RowKind
{
    General,
    Rgba,
    Rgbx,
    Bgrx,
    Rgb565,
    Rgb555,
};

// Fixes the byte count of the row loops at compile time. m_layout holds the layout of the actual
// format; a stock kind only swaps in a constant with the same masks, so a format that matches none
// still works through the general loop.
template <std::uint32_t Bytes>
class SizedBufferImage : public BufferImage
{
public:
    SizedBufferImage(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
        : BufferImage(buffer, format), m_layout(LayoutOf(*format))
    {
        // The masks are compared per pixel size because the same ones can occur at two sizes:
        // kRgbx fits both 3 and 4 bytes. Without a match m_kind stays General.
        if constexpr (Bytes == 4)
        {
            if (SameMasks(m_layout, kRgba))
                m_kind = RowKind::Rgba;
            else if (SameMasks(m_layout, kRgbx))
                m_kind = RowKind::Rgbx;
            else if (SameMasks(m_layout, kBgrx))
                m_kind = RowKind::Bgrx;
        }
        else if constexpr (Bytes == 3)
        {
            if (SameMasks(m_layout, kRgbx))
                m_kind = RowKind::Rgbx;
            else if (SameMasks(m_layout, kBgrx))
                m_kind = RowKind::Bgrx;
        }
        else
        {
            if (SameMasks(m_layout, kRgb565))
                m_kind = RowKind::Rgb565;
            else if (SameMasks(m_layout, kRgb555))
                m_kind = RowKind::Rgb555;
        }
    }

    std::size_t GetSize() const override { return sizeof(*this); }

    void EndianSwap(bool swap) override
    {
        // Three-byte pixels are loaded and stored byte by byte in a fixed order, so there is
        // nothing to swap.
        if constexpr (Bytes != 3)
            ImageBuffer::EndianSwap(*GetBuffer(), swap);
    }

    void Fill(std::uint8_t* destination, std::uint32_t color, std::size_t count) override
    {
        // The colour is packed once and the same pixel is then stored count times.
        FillRow<Bytes>(destination, Pack(m_layout, color), count);
    }

    void ReadPixels(const std::uint8_t* source, std::uint32_t* colors, std::size_t count) const override
    {
        switch (m_kind)
        {
        case RowKind::Rgba:
            // Pixels of this layout are colours bit for bit, so a copy replaces the loop. The test
            // keeps an empty row's pointers, which may be null, away from memcpy, which requires
            // valid ones even for zero bytes.
            if (count != 0)
                std::memcpy(colors, source, count * 4);
            return;
        case RowKind::Rgbx:
            return ReadRow<Bytes>(kRgbx, source, colors, count);
        case RowKind::Bgrx:
            return ReadRow<Bytes>(kBgrx, source, colors, count);
        case RowKind::Rgb565:
            return ReadRow<Bytes>(kRgb565, source, colors, count);
        case RowKind::Rgb555:
            return ReadRow<Bytes>(kRgb555, source, colors, count);
        case RowKind::General:
            break;
        }
        ReadRow<Bytes>(m_layout, source, colors, count);
    }

    void WritePixels(std::uint8_t* destination, const std::uint32_t* colors, std::size_t count) override
    {
        switch (m_kind)
        {
        case RowKind::Rgba:
            if (count != 0)
                std::memcpy(destination, colors, count * 4);
            return;
        case RowKind::Rgbx:
            return WriteRow<Bytes>(kRgbx, destination, colors, count);
        case RowKind::Bgrx:
            return WriteRow<Bytes>(kBgrx, destination, colors, count);
        case RowKind::Rgb565:
            // The switch is compiled for all three byte counts, but WriteRow16 stores two bytes
            // per pixel. The other sizes never get this kind from the constructor, and if
            // constexpr keeps the call out of them.
            if constexpr (Bytes == 2)
                return WriteRow16<11, 3, 5, 2, 0, 3>(kRgb565, destination, colors, count);
            break;
        case RowKind::Rgb555:
            if constexpr (Bytes == 2)
                return WriteRow16<10, 3, 5, 3, 0, 3>(kRgb555, destination, colors, count);
            break;
        case RowKind::General:
            break;
        }
        WriteRow<Bytes>(m_layout, destination, colors, count);
    }

    void WriteMask(const std::uint8_t* source, ImageAlphaHitTest& mask, std::uint32_t firstX, std::uint32_t y,
                   std::size_t count) const override
    {
        MaskRow<Bytes>(source, mask, firstX, y, count);
    }

private:
    Layout m_layout;
    RowKind m_kind = RowKind::General;
};

// Both depths must match the form: the row loops step by its byte count, so a buffer with smaller
// pixels would be overrun.
void CheckDepths(const ImageBuffer& buffer, const PixelFormat& format, std::uint32_t bits,
                 const char* bufferText, const char* formatText)
{
    if (buffer.GetBitsPerPixel() != bits)
        throw std::invalid_argument(bufferText);
    if (format.GetBitsPerPixel() != bits)
        throw std::invalid_argument(formatText);
}

class BufferImage16 final : public SizedBufferImage<2>
{
public:
    BufferImage16(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
        : SizedBufferImage(Checked(buffer, format), format)
    {
    }

private:
    // Called from the constructor's initialiser list, so that the depths are tested before the
    // base classes are built; it hands the same buffer on.
    static const RefPtr<ImageBuffer>& Checked(const RefPtr<ImageBuffer>& buffer,
                                              const RefPtr<PixelFormat>& format)
    {
        CheckDepths(*buffer, *format, 16, "buffer: Wrong number of bits per pixel.",
                    "format: Wrong number of bits per pixel.");
        return buffer;
    }
};

class BufferImage24 final : public SizedBufferImage<3>
{
public:
    BufferImage24(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
        : SizedBufferImage(Checked(buffer, format), format)
    {
    }

private:
    static const RefPtr<ImageBuffer>& Checked(const RefPtr<ImageBuffer>& buffer,
                                              const RefPtr<PixelFormat>& format)
    {
        CheckDepths(*buffer, *format, 24, "buffer: Pixels must be 24 bits each.",
                    "format: Pixels must be 24 bits each.");
        return buffer;
    }
};

class BufferImage32 final : public SizedBufferImage<4>
{
public:
    BufferImage32(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
        : SizedBufferImage(Checked(buffer, format), format)
    {
    }

private:
    static const RefPtr<ImageBuffer>& Checked(const RefPtr<ImageBuffer>& buffer,
                                              const RefPtr<PixelFormat>& format)
    {
        CheckDepths(*buffer, *format, 32, "buffer: Wrong number of bits per pixel.",
                    "format: Wrong number of bits per pixel.");
        return buffer;
    }
};

} // namespace

BufferImage::BufferImage(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
    : FormattedImage(buffer), m_format(format)
{
    if (!m_format)
        ThrowNullPointerException("##variable");
}

RefPtr<BufferImage> BufferImage::Create(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format)
{
    // Null has to be caught here, because the forms dereference both arguments in Checked before
    // BufferImage's constructor tests the format.
    if (!buffer || !format)
        ThrowNullPointerException("##variable");
    switch (format->GetBitsPerPixel())
    {
    case 16:
        return RefPtr<BufferImage>(new BufferImage16(buffer, format));
    case 24:
        return RefPtr<BufferImage>(new BufferImage24(buffer, format));
    case 32:
        return RefPtr<BufferImage>(new BufferImage32(buffer, format));
    default:
        throw std::invalid_argument("Format must be 16, 24, or 32 bits.");
    }
}

std::size_t BufferImage::GetSize() const
{
    return sizeof(*this);
}

void BufferImage::CopyTo(BufferImage* target)
{
    if (!target)
        ThrowNullPointerException("##variable");
    // Checked before either path, since the direct copy and the region copy both take this image's
    // full size.
    if (target->GetWidth() != GetWidth() || target->GetHeight() != GetHeight())
        throw std::invalid_argument("target: Dimensions must be identical.");
    if (m_format->HasSameLayout(*target->m_format))
        ImageBuffer::CopyTo(*GetBuffer(), target->GetBuffer().Get(), false);
    else
        CopyRegionTo(0, 0, GetWidth(), GetHeight(), target, 0, 0);
}

RefPtr<BufferImage> BufferImage::ConvertTo(const RefPtr<PixelFormat>& format)
{
    if (!format)
        ThrowNullPointerException("##variable");
    const std::uint32_t bits = format->GetBitsPerPixel();
    if (bits != 16 && bits != 24 && bits != 32)
        throw std::invalid_argument("Format must be 16, 24, or 32 bits.");
    // An equal format shares instead of copying: the caller then holds this very image, and writes
    // through the result change it.
    if (m_format->Equals(*format))
        return RefPtr<BufferImage>(this);
    // The new image has this one's size, so CopyTo's dimension check holds and the copy overwrites
    // all of its pixels.
    RefPtr<BufferImage> converted = FormattedImage::Create(GetWidth(), GetHeight(), format);
    CopyTo(converted.Get());
    return converted;
}

} // namespace Corvanth
