/*
 * Maps the colour bytes of premultiplied pixels through a table with one row of 256 entries per
 * alpha. CorrectChannel is the formula that fills the forward table, and the inverse table is
 * searched out of the forward one. A row goes to one of three kernels chosen by what the CPU
 * supports, and they must agree byte for byte. The AVX-512 kernel computes entries where it can
 * instead of looking them up, using only factors that BuildFactors has checked against the table.
 * The wider kernels hand their leftover pixels to the portable one.
 */
#include "SrgbAlphaCorrection.h"

#include "core/ProfileScope.h"
#include "core/SharedFunctions.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMOR_X86_DISPATCH 1
#endif
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Corvanth
{

namespace
{

// Three bytes past the last entry, so a four-byte gather at any index stays inside.
using Table = std::array<std::uint8_t, 256 * 256 + 4>;

// Opaque pixels and all-zero pixels pass unchanged.
inline bool Passes(std::uint32_t pixel)
{
    // A shortcut that changes no result: in row 255 the factor is 1, so 200 gives 200.255 and
    // truncates to 200, and row 0 maps 0 to 0.
    return pixel == 0 || (pixel >> 24) == 0xFF;
}

inline void MapPixel(const std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* table)
{
    std::uint32_t pixel;
    // The whole pixel is read before anything is written, so source and destination may be the
    // same. The shifts below take alpha as the top byte, which is byte 3 on a little-endian
    // machine.
    std::memcpy(&pixel, source, 4);
    if (!Passes(pixel))
    {
        const std::uint8_t* row = table + (pixel >> 24) * 256;
        pixel = row[pixel & 0xFF] | (std::uint32_t(row[(pixel >> 8) & 0xFF]) << 8) |
                (std::uint32_t(row[(pixel >> 16) & 0xFF]) << 16) | (pixel & 0xFF000000u);
    }
    std::memcpy(destination, &pixel, 4);
}

inline void MapRowPortable(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                           const std::uint8_t* table)
{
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
        // All sixteen mask bytes set means that each of the four pixels is opaque or empty; a mix
        // of the two also counts.
        if (_mm_movemask_epi8(_mm_or_si128(opaque, empty)) == 0xFFFF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), pixels);
            continue;
        }
        for (std::size_t j = i; j < i + 4; ++j)
            MapPixel(source + 4 * j, destination + 4 * j, table);
    }
#endif
    // Up to three pixels are left here, or the whole row without SSE2.
    for (; i < count; ++i)
        MapPixel(source + 4 * i, destination + 4 * i, table);
}

#ifdef VELMOR_X86_DISPATCH
// Eight pixels at a time: each colour byte is looked up with a gather of the table entry at
// alpha x 256 + channel, and lanes that pass keep their pixel.
__attribute__((target("avx2"))) void MapRowAvx2(const std::uint8_t* source, std::uint8_t* destination,
                                                std::size_t count, const std::uint8_t* table)
{
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i rowMask = _mm256_set1_epi32(0xFF00);
    const __m256i zero = _mm256_setzero_si256();
    const int* entries = reinterpret_cast<const int*>(table);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(pixels, alphaMask), alphaMask);
        const __m256i passes = _mm256_or_si256(opaque, _mm256_cmpeq_epi32(pixels, zero));
        if (_mm256_movemask_epi8(passes) == -1)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i), pixels);
            continue;
        }
        // Alpha moves from bits 24-31 to bits 8-15, which is alpha x 256 with a clear low byte, so
        // OR adds the channel. Alpha 128 and red 64 give 32768 + 64 = 32832.
        const __m256i row = _mm256_and_si256(_mm256_srli_epi32(pixels, 16), rowMask);
        const __m256i red = _mm256_or_si256(row, _mm256_and_si256(pixels, byteMask));
        const __m256i green = _mm256_or_si256(row, _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byteMask));
        const __m256i blue = _mm256_or_si256(row, _mm256_and_si256(_mm256_srli_epi32(pixels, 16), byteMask));
        // Scale 1 makes the index a byte offset; the gather reads four bytes per lane, and the
        // mask keeps the first, which is the entry.
        const __m256i newRed = _mm256_and_si256(_mm256_i32gather_epi32(entries, red, 1), byteMask);
        const __m256i newGreen = _mm256_and_si256(_mm256_i32gather_epi32(entries, green, 1), byteMask);
        const __m256i newBlue = _mm256_and_si256(_mm256_i32gather_epi32(entries, blue, 1), byteMask);
        __m256i mapped = _mm256_or_si256(_mm256_and_si256(pixels, alphaMask), newRed);
        mapped = _mm256_or_si256(mapped, _mm256_slli_epi32(newGreen, 8));
        mapped = _mm256_or_si256(mapped, _mm256_slli_epi32(newBlue, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 4 * i),
                            _mm256_blendv_epi8(mapped, pixels, passes));
    }
    MapRowPortable(source + 4 * i, destination + 4 * i, count - i, table);
}
#endif

// Per alpha, the factor that turns a valid premultiplied channel c (c <= alpha) into its table
// entry as truncate(c x factor + kFactorBias) with one rounding; NaN where that does not give
// every entry of the row exactly, so those pixels keep the table.
constexpr float kFactorBias = 0.255f;
using Factors = std::array<float, 256>;

#ifdef VELMOR_X86_DISPATCH
// The zero-masked forms with every lane set, because GCC 12 warns on the plain forms' undefined
// pass-through operand.
constexpr __mmask16 kAll = 0xFFFF;

// Sixteen pixels at a time by arithmetic, one gather for the factors instead of one gather per
// channel; lanes that are invalid premultiplied or have no factor take the table.
__attribute__((target("avx512f,avx512bw,fma"))) void
CorrectRowAvx512(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                 const std::uint8_t* table, const float* factors)
{
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512 bias = _mm512_set1_ps(kFactorBias);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i pixels = _mm512_loadu_si512(source + 4 * i);
        const __m512i alpha = _mm512_maskz_srli_epi32(kAll, pixels, 24);
        const __mmask16 passes =
            _mm512_cmpeq_epi32_mask(alpha, byteMask) | _mm512_testn_epi32_mask(pixels, pixels);
        if (passes == 0xFFFF)
        {
            _mm512_storeu_si512(destination + 4 * i, pixels);
            continue;
        }
        const __m512i red = _mm512_and_si512(pixels, byteMask);
        const __m512i green = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, pixels, 8), byteMask);
        const __m512i blue = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, pixels, 16), byteMask);
        // The factor holds only while no channel exceeds alpha, so comparing the largest of the
        // three is enough for the pixel.
        const __m512i brightest =
            _mm512_maskz_max_epu32(kAll, red, _mm512_maskz_max_epu32(kAll, green, blue));
        // Lanes that pass are masked out of the gather: they read no memory and get factor 0.
        const __m512 factor =
            _mm512_mask_i32gather_ps(_mm512_setzero_ps(), static_cast<__mmask16>(~passes), alpha, factors, 4);
        // A number compared with itself is ordered unless it is NaN, so this also drops lanes
        // whose alpha has no factor.
        const __mmask16 fast =
            _mm512_cmple_epu32_mask(brightest, alpha) & _mm512_cmp_ps_mask(factor, factor, _CMP_ORD_Q);
        // The fused multiply-add rounds once, as fmaf does in BuildFactors; a separate multiply
        // and add could give a result that was not checked there.
        const __m512i newRed = _mm512_maskz_cvttps_epi32(
            kAll, _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll, red), factor, bias));
        const __m512i newGreen = _mm512_maskz_cvttps_epi32(
            kAll, _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll, green), factor, bias));
        const __m512i newBlue = _mm512_maskz_cvttps_epi32(
            kAll, _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll, blue), factor, bias));
        __m512i mapped = _mm512_or_si512(_mm512_and_si512(pixels, alphaMask), newRed);
        mapped = _mm512_or_si512(mapped, _mm512_maskz_slli_epi32(kAll, newGreen, 8));
        mapped = _mm512_or_si512(mapped, _mm512_maskz_slli_epi32(kAll, newBlue, 16));
        // Slow lanes may receive meaningless bytes here and are rewritten just below.
        _mm512_storeu_si512(destination + 4 * i, _mm512_mask_blend_epi32(passes, mapped, pixels));
        // The source may be the destination, so slow lanes map from the register's copy.
        __mmask16 slow = static_cast<__mmask16>(~passes & ~fast);
        if (slow != 0)
        {
            alignas(64) std::uint8_t lanes[64];
            _mm512_store_si512(lanes, pixels);
            // Clearing the lowest set bit steps to the next slow lane: 0101 handles lane 0, then
            // lane 2.
            for (; slow != 0; slow = static_cast<__mmask16>(slow & (slow - 1)))
            {
                const int lane = __builtin_ctz(slow);
                MapPixel(lanes + 4 * lane, destination + 4 * (i + lane), table);
            }
        }
    }
    MapRowPortable(source + 4 * i, destination + 4 * i, count - i, table);
}
#endif

using RowMapper = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t, const std::uint8_t*);

RowMapper ChooseRowMapper()
{
#ifdef VELMOR_X86_DISPATCH
    // MapRowAvx2 contains instructions that a CPU without AVX2 cannot execute, so it may be
    // returned only after this test.
    if (__builtin_cpu_supports("avx2"))
        return MapRowAvx2;
#endif
    return MapRowPortable;
}

inline void MapRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                   const std::uint8_t* table)
{
    static const RowMapper mapper = ChooseRowMapper();
    mapper(source, destination, count, table);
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

Factors BuildFactors(const std::uint8_t* table)
{
    Factors factors;
    // Alpha 0 would raise 0 to a negative power, which is infinite, so its pixels go to the table.
    factors[0] = std::nanf("");
    for (int a = 1; a < 256; ++a)
    {
        // The branch of CorrectChannel for channels up to alpha, in byte units: dividing and
        // multiplying by 255 cancel out, and its 0.001 becomes the bias 0.255. For alpha 128 the
        // factor is about 1.4564, and channel 64 gives 93.21 + 0.255, truncated to 93.
        const float factor = PowFloat(static_cast<float>(a) / 255.0f, 1.0f / 2.2f - 1.0f);
        bool exact = true;
        for (int c = 0; c <= a && exact; ++c)
            exact =
                static_cast<int>(std::fmaf(static_cast<float>(c), factor, kFactorBias)) == table[a * 256 + c];
        factors[a] = exact ? factor : std::nanf("");
    }
    return factors;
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
            int bestDistance = 256;
            for (int c = 0; c < 256 && bestDistance != 0; ++c)
            {
                const int distance = std::abs(row[c] - value);
                // Strictly smaller keeps the lowest channel on a tie. In row 128, channel 65 gives
                // 94 and 66 gives 96, so 95 is one away from both and maps to 65.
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

// Works on fractions of 1. Up to alpha, the straight colour c / a is taken to linear light,
// multiplied by a and encoded again, which shortens to c x a^(1/2.2 - 1). Above alpha, where the
// pixel is not validly premultiplied, the excess c - a is decoded and added to a before encoding;
// with alpha 0 that returns the channel itself.
std::uint8_t SrgbAlphaCorrection::CorrectChannel(std::uint8_t channel, std::uint8_t alpha)
{
    const float a = static_cast<float>(alpha) / 255.0f;
    const float c = static_cast<float>(channel) / 255.0f;
    float value;
    // The test of c for 0 matters when alpha is 0 too: zero times the infinite power would be NaN.
    if (a >= c)
        value = c == 0.0f ? 0.0f : c * PowFloat(a, 1.0f / 2.2f - 1.0f);
    else
        value = PowFloat(PowFloat(c - a, 2.2f) + a, 1.0f / 2.2f);
    value = std::clamp(value, 0.0f, 1.0f);
    // The cast truncates, so 0.001 is added to lift results that rounding left just under a whole
    // number; the minimum keeps 1.001 x 255 within a byte.
    return static_cast<std::uint8_t>(std::min(255.0f, (value + 0.001f) * 255.0f));
}

const std::uint8_t* SrgbAlphaCorrection::GetTable()
{
    // Built by the first call; the returned pointer stays valid until the program ends.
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
    MapPixel(pixel, pixel, GetTable());
}

void SrgbAlphaCorrection::CorrectRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count)
{
#ifdef VELMOR_X86_DISPATCH
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("fma");
    if (wide)
    {
        static const Factors factors = BuildFactors(GetTable());
        CorrectRowAvx512(source, destination, count, GetTable(), factors.data());
        return;
    }
#endif
    MapRow(source, destination, count, GetTable());
}

void SrgbAlphaCorrection::UncorrectRow(std::uint8_t* pixels, std::size_t count)
{
    // Goes past the AVX-512 kernel, whose factors fit only the forward table.
    MapRow(pixels, pixels, count, GetInverseTable());
}

} // namespace Corvanth
