/*
 * Builds each gamma table on the first request for it and serves look-ups from then on. The tables
 * are function-local statics, so threads that ask at the same moment wait for a single
 * construction. ToStandard turns a linear value into an index of the second table.
 */
#include "GammaTables.h"

#include "core/ProfileScope.h"
#include "core/SharedFunctions.h"

#include <array>

namespace Corvanth
{

namespace
{

struct LinearTable
{
    std::array<float, 256> entries;
    LinearTable()
    {
        ProfileScope profile("linear from standard gamma", 0.01);
        for (int i = 0; i < 256; ++i)
            entries[i] = PowFloat(static_cast<float>(i * 0.003921568859368563), 2.2f);
        profile.Report();
    }
};

struct StandardTable
{
    std::array<std::uint8_t, GammaTables::kLinearSteps + 1> entries;
    StandardTable()
    {
        ProfileScope profile("standard from linear gamma", 0.01);
        for (std::uint32_t i = 0; i <= GammaTables::kLinearSteps; ++i)
        {
            // The factor is 1 / 65536, so entry 32768 stands for 0.5; its power is about 0.73, and
            // 255 times that is stored as 186.
            const float x = static_cast<float>(i * 1.52587890625e-05);
            float v;
            if (x <= 0.0f)
                v = 0.0f;
            else if (x >= 1.0f)
                v = 1.0f;
            else
                v = PowFloat(x, 0.45454544f);
            entries[i] = static_cast<std::uint8_t>(v * 255.0);
        }
        profile.Report();
    }
};

} // namespace

const float* GammaTables::GetLinearFromStandard()
{
    static const LinearTable table;
    return table.entries.data();
}

const std::uint8_t* GammaTables::GetStandardFromLinear()
{
    static const StandardTable table;
    return table.entries.data();
}

std::uint8_t GammaTables::ToStandard(float linear)
{
    // Both comparisons are false for a NaN, which therefore takes entry 0 like zero and negative
    // values.
    const double scaled = linear * 65536.0;
    std::uint32_t index = 0;
    if (scaled >= kLinearSteps)
        index = kLinearSteps;
    else if (scaled > 0)
        index = static_cast<std::uint32_t>(scaled);
    return GetStandardFromLinear()[index];
}

} // namespace Corvanth
