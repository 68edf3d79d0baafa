#pragma once
// A width and a height in logical GUI units, as the layout passes hand them around. A plain
// value; any thread.

namespace Corvanth
{

struct SizeF
{
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const SizeF&) const = default;
};

} // namespace Corvanth
