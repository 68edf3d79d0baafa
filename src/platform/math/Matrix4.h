#pragma once
// A 4 x 4 float matrix in OpenGL column order: element k at index k, index 4c + r holding row r,
// column c. Used for the projection and model-view stacks and for colour matrices. A plain value;
// any thread.

#include <array>
#include <string>
#include <string_view>

namespace Corvanth
{

// A 3 x 3 minor, elements e0 to e8.
struct Matrix3
{
    std::array<float, 9> e{};

    // e0·(e4·e8 - e5·e7) - e3·(e1·e8 - e2·e7) + e6·(e1·e5 - e2·e4).
    float Determinant() const;
};

struct Matrix4
{
    std::array<float, 16> m{};

    float& operator[](std::size_t index) { return m[index]; }
    float operator[](std::size_t index) const { return m[index]; }

    static Matrix4 Identity();
    // The identity with x, y, z at indices 12, 13, 14.
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 Transpose(const Matrix4& matrix);
    static Matrix4 Divide(const Matrix4& matrix, float s);
    // True when every element off the main diagonal lies in [-0.0001, 0.0001]; the diagonal is not
    // examined.
    static bool IsDiagonal(const Matrix4& matrix);
    // The elements whose index 4i + j has i != a and j != b, in increasing i, then j.
    static Matrix3 Minor(const Matrix4& matrix, int a, int b);
    // Element 4a + b is (-1)^(a+b) times the determinant of Minor(a, b); not transposed.
    static Matrix4 Cofactors(const Matrix4& matrix);
    static float Determinant(const Matrix4& matrix);
    // The transpose of the inverse: the cofactors divided by the determinant, also when it is 0.
    static Matrix4 InverseTranspose(const Matrix4& matrix);
};

// out = the mathematical product b·a (a acts first on a column vector); each element accumulated
// term by term in float. out may be a or b.
void Matrix4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);

// All 16 elements exactly equal (a NaN element makes the matrices unequal).
bool Matrix4Equals(const Matrix4& a, const Matrix4& b);

// Up to four groups separated by ";" (the rows), each of up to four numbers separated by ",";
// missing elements are 0, not the identity. A comma after the fourth number of a group starts the
// next group; text after the fourth group is ignored. Numbers are read as atof reads them in the
// C locale.
Matrix4 ParseMatrix4(std::string_view text);

// The four rows joined by "; ", each row's values joined by ", ", each value the nearest integer
// when within 0.0001 of it, otherwise six decimals. ParseMatrix4 reads it back.
std::string FormatMatrix4(const Matrix4& matrix);

} // namespace Corvanth
