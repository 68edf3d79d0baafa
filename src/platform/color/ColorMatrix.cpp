/*
 * Builds colour matrices and recognises simple ones. Elements are stored column by column, so
 * (row, column) is at 4 * column + row. One helper fills the diagonal, the other the upper-left 3
 * by 3 block inside an identity, which leaves alpha alone; Saturate and Age blend such results
 * element by element. The tests compare floats exactly, so a value that is merely close does not
 * match.
 */
#include "ColorMatrix.h"

#include "Color.h"
#include "platform/gl/GLContext.h"

#include <cmath>

namespace Corvanth
{

namespace
{

Matrix4 Diagonal(float r, float g, float b, float a)
{
    // The twelve elements off the diagonal keep what a default-constructed matrix holds.
    Matrix4 matrix;
    matrix[0] = r;
    matrix[5] = g;
    matrix[10] = b;
    matrix[15] = a;
    return matrix;
}

// Columns R, G, B of the first three rows, in row order.
Matrix4 FromRows(const float (&rows)[3][3])
{
    Matrix4 matrix = Matrix4::Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[4 * column + row] = rows[row][column];
    return matrix;
}

} // namespace

Matrix4 ColorMatrix::UniformScale(float v)
{
    return Diagonal(v, v, v, v);
}

Matrix4 ColorMatrix::RgbScaleZeroAlpha(float v)
{
    return Diagonal(v, v, v, 0.0f);
}

Matrix4 ColorMatrix::Scale(float r, float g, float b, bool toLinear)
{
    // Factors above 1 are kept so that they can brighten: 2 becomes about 4.59.
    if (toLinear)
        return Diagonal(ToLinearClamped(r, true), ToLinearClamped(g, true), ToLinearClamped(b, true), 1.0f);
    return Diagonal(r, g, b, 1.0f);
}

Matrix4 ColorMatrix::ScaleForContext(float r, float g, float b)
{
    return Scale(r, g, b, GLContext::IsUsingSrgb());
}

Matrix4 ColorMatrix::Shadow(float v)
{
    return Diagonal(0.0f, 0.0f, 0.0f, v);
}

Matrix4 ColorMatrix::Invert(float v)
{
    // v = 1 gives scale -1 and R' = A - R, a full inversion of a premultiplied channel; v = 0.5
    // gives scale 0 and a flat half of alpha. As the offset is multiplied by alpha, fully
    // transparent pixels stay empty.
    const float scale = 1.0f - 2.0f * v;
    Matrix4 matrix = Diagonal(scale, scale, scale, 1.0f);
    matrix[12] = matrix[13] = matrix[14] = v;
    return matrix;
}

// The weights add up to 1, so white stays white and grey keeps its level.
Matrix4 ColorMatrix::Grayscale()
{
    const float rows[3][3] = {
        {0.3086f, 0.6094f, 0.082f},
        {0.3086f, 0.6094f, 0.082f},
        {0.3086f, 0.6094f, 0.082f},
    };
    return FromRows(rows);
}

// The rows add up to 1.351, 1.203 and 0.937, so white exceeds 1 in red and green and falls short
// in blue.
Matrix4 ColorMatrix::Sepia()
{
    const float rows[3][3] = {
        {0.393f, 0.769f, 0.189f},
        {0.349f, 0.686f, 0.168f},
        {0.272f, 0.534f, 0.131f},
    };
    return FromRows(rows);
}

Matrix4 ColorMatrix::Saturate(float a)
{
    const Matrix4 identity = Matrix4::Identity();
    const Matrix4 grey = Grayscale();
    Matrix4 matrix;
    // Values of a above 1 push away from grey: at 2 the red row is about 1.6914, -0.6094, -0.082.
    for (std::size_t index = 0; index < 16; ++index)
        matrix[index] = a * identity[index] + (1.0f - a) * grey[index];
    // Set outright because a + (1 - a) can miss 1 by rounding, which would alter alpha slightly.
    matrix[3] = matrix[7] = matrix[11] = 0.0f;
    matrix[15] = 1.0f;
    return matrix;
}

// At 0 and 1 the blend gives exactly the identity and exactly Sepia.
Matrix4 ColorMatrix::Age(float a)
{
    const Matrix4 identity = Matrix4::Identity();
    const Matrix4 sepia = Sepia();
    Matrix4 matrix;
    for (std::size_t index = 0; index < 16; ++index)
        matrix[index] = (1.0f - a) * identity[index] + a * sepia[index];
    return matrix;
}

// v scales the grey part, while c and n carry the hue turn and scale with both s and v. With s = 0
// each row is the same grey weighting. With h = 0 and s = v = 1 the first row is 1, 0, 0, but the
// third is about -0.001, -0.001, 1, so a zero turn is not quite the identity.
Matrix4 ColorMatrix::Hsv(float h, float s, float v)
{
    const float angle = static_cast<float>(h * 3.141592653589793 / 180.0);
    const float c = s * v * std::cos(angle);
    const float n = s * v * std::sin(angle);
    // Row 2 uses 0.300 and 0.588 where the other rows use 0.299 and 0.587; art is made with it.
    const float rows[3][3] = {
        {0.299f * v + 0.701f * c + 0.168f * n, 0.587f * v - 0.587f * c + 0.330f * n,
         0.114f * v - 0.114f * c - 0.497f * n},
        {0.299f * v - 0.299f * c - 0.328f * n, 0.587f * v + 0.413f * c + 0.035f * n,
         0.114f * v - 0.114f * c + 0.292f * n},
        {0.299f * v - 0.300f * c + 1.25f * n, 0.587f * v - 0.588f * c - 1.05f * n,
         0.114f * v + 0.886f * c - 0.203f * n},
    };
    return FromRows(rows);
}

Matrix4 ColorMatrix::Hue(float h)
{
    return Hsv(h, 1.0f, 1.0f);
}

bool ColorMatrix::IsUniformScale(const Matrix4& matrix)
{
    return Matrix4::IsDiagonal(matrix) && matrix[0] == matrix[5] && matrix[5] == matrix[10] &&
           matrix[10] == matrix[15];
}

// The identity is excluded, as it scales nothing.
bool ColorMatrix::IsRgbScale(const Matrix4& matrix)
{
    return Matrix4::IsDiagonal(matrix) && matrix[15] == 1.0f &&
           !(matrix[0] == 1.0f && matrix[5] == 1.0f && matrix[10] == 1.0f);
}

// Alpha is not tested, so the all-zero matrix and any Shadow match too.
bool ColorMatrix::IsBlackDiagonal(const Matrix4& matrix)
{
    return Matrix4::IsDiagonal(matrix) && matrix[0] == 0.0f && matrix[5] == 0.0f && matrix[10] == 0.0f;
}

bool ColorMatrix::IsRgbScaleZeroAlpha(const Matrix4& matrix)
{
    return Matrix4::IsDiagonal(matrix) && matrix[0] != 0.0f && matrix[0] == matrix[5] &&
           matrix[5] == matrix[10] && matrix[15] == 0.0f;
}

// Listed positions may hold zero; they only say where other values are allowed. Positions outside
// the matrix are ignored, and an empty list accepts just the zero matrix.
bool ColorMatrix::HasOnlyPositions(const Matrix4& matrix, std::span<const MatrixPosition> positions)
{
    bool listed[16] = {};
    for (const MatrixPosition& position : positions)
    {
        if (position.row == -1 && position.column == -1)
            break;
        if (position.row >= 0 && position.row < 4 && position.column >= 0 && position.column < 4)
            listed[4 * position.column + position.row] = true;
    }
    for (std::size_t index = 0; index < 16; ++index)
        if (matrix[index] != 0.0f && !listed[index])
            return false;
    return true;
}

} // namespace Corvanth
