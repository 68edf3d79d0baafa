#pragma once

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{

// "rgba32": red in bits 0-7, alpha in 24-31.
inline std::uint32_t Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Pixels read back from llvmpipe may round each channel differently from our own arithmetic.
inline testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = (actual >> shift) & 0xFF;
        const int e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > 2)
            return testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return testing::AssertionSuccess();
}

} // namespace Corvanth::Testing
