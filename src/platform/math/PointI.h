#pragma once
// A point in whole device pixels. A plain value; any thread.

namespace Corvanth
{

struct PointI
{
    int x = 0;
    int y = 0;

    bool operator==(const PointI&) const = default;
};

} // namespace Corvanth
