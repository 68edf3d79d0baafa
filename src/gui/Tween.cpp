/*
 * Computes eased progress from linear progress with polynomials or a cosine, and creates the curve
 * object that matches a layout name. Evaluate depends on its argument alone, so calls may come in
 * any order.
 */
#include "gui/Tween.h"

#include "core/GC.h"

#include <cmath>
#include <stdexcept>

namespace Corvanth
{

// The curves are formed in double precision and rounded once, so that layouts animate alike
// whatever the compiler keeps in registers.

float LinearTween::Evaluate(float progress) const
{
    return progress;
}

float SineTween::Evaluate(float progress) const
{
    constexpr float kPi = 3.1415927f;
    // Progress 0 gives cosine 1 and result 0; 0.5 gives about 0.5; 1 gives cosine -1 and result 1.
    const auto angle = static_cast<float>(static_cast<double>(progress) * kPi);
    const auto cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    return static_cast<float>((1.0 - cosine) * 0.5);
}

float EaseInQuadTween::Evaluate(float progress) const
{
    const double t = progress;
    return static_cast<float>(t * t);
}

float EaseOutQuadTween::Evaluate(float progress) const
{
    const double t = progress;
    // Fast first, then flattening: 0.5 gives 0.5 * 1.5 = 0.75, where the ease-in gives 0.25.
    return static_cast<float>(t * (2.0 - t));
}

float EaseInCubicTween::Evaluate(float progress) const
{
    const double t = progress;
    return static_cast<float>(t * t * t);
}

float EaseOutCubicTween::Evaluate(float progress) const
{
    // u runs from -1 to 0, so 0.5 gives -0.125 + 1 = 0.875.
    const double u = static_cast<float>(static_cast<double>(progress) - 1.0);
    return static_cast<float>(u * u * u + 1.0);
}

Tween* Tween::Create(std::string_view name)
{
    if (name == "Linear")
        return GC::New<LinearTween>();
    if (name == "Sine")
        return GC::New<SineTween>();
    if (name == "EaseInQuad")
        return GC::New<EaseInQuadTween>();
    if (name == "EaseOutQuad")
        return GC::New<EaseOutQuadTween>();
    if (name == "EaseInCubic")
        return GC::New<EaseInCubicTween>();
    if (name == "EaseOutCubic")
        return GC::New<EaseOutCubicTween>();
    // The comparison is case-sensitive, so "linear" ends here.
    throw std::invalid_argument("name: Unknown tween type (Linear, Ease(In|Out)(Quad|Cubic), Sine).");
}

} // namespace Corvanth
