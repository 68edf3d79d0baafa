#pragma once
// An axis-aligned box as minX, maxX, minY, maxY, minZ, maxZ. A plain value; any thread.

namespace Corvanth
{

struct Box
{
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;

    bool operator==(const Box&) const = default;
};

} // namespace Corvanth
