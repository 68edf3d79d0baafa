#pragma once
// Frames of the game view's display tests: saved and read back as PNG (SaveFramePng), and the
// channels of their "rgba32" colours.

#include "media/support/SavedFrameSupport.h"

#include <cstdint>

namespace Corvanth::Testing
{

// One channel (0 red ... 3 alpha) of an "rgba32" colour.
inline std::int32_t Channel(std::uint32_t color, int channel)
{
    return static_cast<std::int32_t>((color >> (8 * channel)) & 0xFFu);
}

} // namespace Corvanth::Testing
