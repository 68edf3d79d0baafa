#pragma once
// An integer 3-vector. A plain value; any thread.

#include <cstdint>

namespace Corvanth
{

struct Vector3i
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    Vector3i() = default;
    Vector3i(std::int32_t x, std::int32_t y, std::int32_t z) : x(x), y(y), z(z) {}
    // Every component set to value.
    explicit Vector3i(std::int32_t value) : x(value), y(value), z(value) {}

    bool operator==(const Vector3i&) const = default;
};

} // namespace Corvanth
