/*
 * Subtracts float vectors per component and leaves both operands unchanged.
 */
#include "Vector2f.h"

namespace Corvanth
{

Vector2f Vector2f::Subtract(const Vector2f& a, const Vector2f& b)
{
    return Vector2f{a.x + -b.x, a.y + -b.y};
}

} // namespace Corvanth
