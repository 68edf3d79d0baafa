/*
 * Remaps the colour bytes of 32-bit pixels through tables of 256 rows, one per alpha value, and
 * keeps alpha itself. The forward table comes from a 2.2 power formula; the inverse is found by
 * searching the forward one, so it needs that table first. Both are built on first use and then
 * shared. Single pixels and rows go through the same row mapper.
 */
#include "platform/SrgbAlphaCorrection.h"

#include "core/ProfileScope.h"
#include "core/SharedFunctions.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Corvanth
{

namespace
{

using Table = std::array<std::uint8_t, 256 * 256>;

// Opaque pixels and all-zero pixels pass unchanged.
inline bool Passes(std::uint32_t pixel)
{
    return pixel == 0 || (pixel >> 24) == 0xFF;
}

// The whole pixel is read before anything is written, so source and destination may be the same
// address. memcpy also spares the caller any alignment duty.
inline void MapPixel(const std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* table)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, source, 4);
    if (!Passes(pixel))
    {
        const std::uint8_t* row = table + (pixel >> 24) * 256;
        pixel = row[pixel & 0xFF] | (std::uint32_t(row[(pixel >> 8) & 0xFF]) << 8) |
                (std::uint32_t(row[(pixel >> 16) & 0xFF]) << 16) | (pixel & 0xFF000000u);
    }
    std::memcpy(destination, &pixel, 4);
}

inline void MapRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                   const std::uint8_t* table)
{
    // The index carries over from the vector loop to the last loop: with SSE2, 10 pixels make two
    // groups of four, then pixels 8 and 9 singly.
    std::size_t i = 0;
#ifdef __SSE2__
    // Runs of opaque or empty pixels, the bulk of most pictures, are copied four at a time.
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(pixels, alphaMask), alphaMask);
        const __m128i empty = _mm_cmpeq_epi32(pixels, zero);
        // All sixteen mask bits are set only if all four pixels pass; one other pixel sends the
        // group through the lookup.
        if (_mm_movemask_epi8(_mm_or_si128(opaque, empty)) == 0xFFFF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), pixels);
            continue;
        }
        for (std::size_t j = i; j < i + 4; ++j)
            MapPixel(source + 4 * j, destination + 4 * j, table);
    }
#endif
    for (; i < count; ++i)
        MapPixel(source + 4 * i, destination + 4 * i, table);
}

Table BuildForward()
{
    ProfileScope profile("sRGB alpha correction table generation", 0.01);
    Table table{};
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            table[a * 256 + c] = SrgbAlphaCorrection::CorrectChannel(static_cast<std::uint8_t>(c),
                                                                     static_cast<std::uint8_t>(a));
    profile.Report();
    return table;
}

Table BuildInverse(const std::uint8_t* forward)
{
    Table inverse{};
    for (int a = 0; a < 256; ++a)
    {
        const std::uint8_t* row = forward + a * 256;
        for (int value = 0; value < 256; ++value)
        {
            int best = 0;
            // Larger than any distance between two bytes, so the first channel is always taken.
            // The strict comparison below then keeps the lowest channel among equally near ones.
            int bestDistance = 256;
            for (int c = 0; c < 256 && bestDistance != 0; ++c)
            {
                const int distance = std::abs(row[c] - value);
                if (distance < bestDistance)
                {
                    best = c;
                    bestDistance = distance;
                }
            }
            inverse[a * 256 + value] = static_cast<std::uint8_t>(best);
        }
    }
    return inverse;
}

} // namespace

// Channel 64 at alpha 64 takes the first branch: 0.251 times 0.251 to the power -0.545 is about
// 0.5335, which becomes byte 136.
std::uint8_t SrgbAlphaCorrection::CorrectChannel(std::uint8_t channel, std::uint8_t alpha)
{
    const float a = static_cast<float>(alpha) / 255.0f;
    const float c = static_cast<float>(channel) / 255.0f;
    float value;
    // Zero is answered apart because at alpha 0 the negative power would be infinite, and zero
    // times that is NaN. The other branch has c above a, so its power base stays positive.
    if (a >= c)
        value = c == 0.0f ? 0.0f : c * PowFloat(a, 1.0f / 2.2f - 1.0f);
    else
        value = PowFloat(PowFloat(c - a, 2.2f) + a, 1.0f / 2.2f);
    value = std::clamp(value, 0.0f, 1.0f);
    // The 0.001 adds about a quarter of a byte step, so a value just under a whole number does not
    // truncate to the byte below.
    return static_cast<std::uint8_t>(std::min(255.0f, (value + 0.001f) * 255.0f));
}

const std::uint8_t* SrgbAlphaCorrection::GetTable()
{
    static const Table table = BuildForward();
    return table.data();
}

const std::uint8_t* SrgbAlphaCorrection::GetInverseTable()
{
    static const Table inverse = BuildInverse(GetTable());
    return inverse.data();
}

void SrgbAlphaCorrection::CorrectPixel(std::uint8_t* pixel)
{
    MapRow(pixel, pixel, 1, GetTable());
}

void SrgbAlphaCorrection::CorrectRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count)
{
    MapRow(source, destination, count, GetTable());
}

// Channels above their alpha are squeezed into fewer bytes by the forward table, so this brings
// back a near channel, not necessarily the one that went in.
void SrgbAlphaCorrection::UncorrectRow(std::uint8_t* pixels, std::size_t count)
{
    MapRow(pixels, pixels, count, GetInverseTable());
}

} // namespace Corvanth
