#pragma once
// The process-wide gamma tables (power law, exponent 2.2) that turn the downsampler's power
// functions into look-ups. Each is built once on first use, on whichever thread asks first, and
// read-only afterwards.

#include <cstdint>

namespace Corvanth
{

class GammaTables
{
public:
    GammaTables() = delete;

    static constexpr std::uint32_t kLinearSteps = 65536;

    // 256 floats: entry i is (i / 255) to the power 2.2.
    static const float* GetLinearFromStandard();
    // kLinearSteps + 1 bytes: entry i is 255 x (i / kLinearSteps) to the power 1 / 2.2, truncated.
    static const std::uint8_t* GetStandardFromLinear();

    static float ToLinear(std::uint8_t value) { return GetLinearFromStandard()[value]; }
    // Values outside [0, 1] give the table's end entries.
    static std::uint8_t ToStandard(float linear);
};

} // namespace Corvanth
