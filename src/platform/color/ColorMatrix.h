#pragma once
// The named colour matrices and the tests that classify diagonal ones. A colour matrix acts on a
// premultiplied (R, G, B, A) column vector: R' = m[0] R + m[4] G + m[8] B + m[12] A, and so on.
// Pure functions; any thread, except the ForContext form, which reads the main thread's context.

#include "platform/math/Matrix4.h"

#include <span>

namespace Corvanth
{

// A (row, column) position of a matrix element.
struct MatrixPosition
{
    int row = 0;
    int column = 0;
};

class ColorMatrix
{
public:
    // Diagonal v, v, v, v.
    static Matrix4 UniformScale(float v);
    // Diagonal v, v, v, 0.
    static Matrix4 RgbScaleZeroAlpha(float v);
    // Diagonal r, g, b, 1; with toLinear each factor becomes 0 when not above 0, else its 2.2 power.
    static Matrix4 Scale(float r, float g, float b, bool toLinear);
    // Scale with toLinear when the window uses sRGB.
    static Matrix4 ScaleForContext(float r, float g, float b);
    // Diagonal 0, 0, 0, v.
    static Matrix4 Shadow(float v);
    // Diagonal 1 - 2v (alpha 1) and v added per unit of alpha to each colour channel.
    static Matrix4 Invert(float v);
    static Matrix4 Grayscale();
    static Matrix4 Sepia();
    // a · identity + (1 - a) · Grayscale; the alpha row stays (0, 0, 0, 1).
    static Matrix4 Saturate(float a);
    // (1 - a) · identity + a · Sepia.
    static Matrix4 Age(float a);
    // A hue turn by h degrees with saturation s and value v.
    static Matrix4 Hsv(float h, float s, float v);
    static Matrix4 Hue(float h);

    static bool IsUniformScale(const Matrix4& matrix);
    static bool IsRgbScale(const Matrix4& matrix);
    static bool IsBlackDiagonal(const Matrix4& matrix);
    static bool IsRgbScaleZeroAlpha(const Matrix4& matrix);
    // Every non-zero element lies at one of the positions; a position (-1, -1) ends the list.
    static bool HasOnlyPositions(const Matrix4& matrix, std::span<const MatrixPosition> positions);
};

} // namespace Corvanth
