#include "core/Vector3f.h"

#include <cmath>

namespace Corvanth
{

namespace
{

float RoundComponent(float value)
{
    // The sum is formed in double and brought back to float before the floor or ceiling; stored
    // results depend on that order (0.49999997 rounds to 1).
    if (value > 0.0f)
        return std::floor(static_cast<float>(static_cast<double>(value) + 0.5));
    return std::ceil(static_cast<float>(static_cast<double>(value) - 0.5));
}

} // namespace

Vector3f Vector3f::Round(const Vector3f& vector)
{
    return Vector3f{RoundComponent(vector.x), RoundComponent(vector.y), RoundComponent(vector.z)};
}

} // namespace Corvanth
