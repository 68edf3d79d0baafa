#pragma once
// A colour of four floats (red, green, blue, alpha), as particles and lights keep them.

namespace Corvanth
{

struct ColorF
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    bool operator==(const ColorF&) const = default;
};

} // namespace Corvanth
