/*
 * Does 4 x 4 matrix arithmetic on a flat array and converts matrices to and from text. The inverse
 * transpose is built from Minor through Cofactors and Determinant. Products and the determinant's
 * outer sum go through FloatSum, so the order of their terms affects the rounded result. The text
 * form lists rows while the array holds columns, so parsing and formatting step by 4 within a
 * group.
 */
#include "Matrix4.h"

#include "core/Text.h"
#include "FloatSum.h"
#include "VectorMath.h"

namespace Corvanth
{

float Matrix3::Determinant() const
{
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[3] * (e[1] * e[8] - e[2] * e[7]) +
           e[6] * (e[1] * e[5] - e[2] * e[4]);
}

Matrix4 Matrix4::Identity()
{
    Matrix4 identity;
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    return identity;
}

Matrix4 Matrix4::Translation(float x, float y, float z)
{
    Matrix4 translation = Identity();
    translation[12] = x;
    translation[13] = y;
    translation[14] = z;
    return translation;
}

Matrix4 Matrix4::Transpose(const Matrix4& matrix)
{
    Matrix4 result;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            result[4 * a + b] = matrix[4 * b + a];
    return result;
}

Matrix4 Matrix4::Divide(const Matrix4& matrix, float s)
{
    Matrix4 result;
    for (std::size_t index = 0; index < 16; ++index)
        result[index] = matrix[index] / s;
    return result;
}

bool Matrix4::IsDiagonal(const Matrix4& matrix)
{
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            if (a != b && !IsNearZero(matrix[4 * a + b]))
                return false;
    return true;
}

// Here a drops one run of four consecutive elements and b one place in each remaining run, which
// leaves exactly nine. For a = 0, b = 0 the first element kept is index 5.
Matrix3 Matrix4::Minor(const Matrix4& matrix, int a, int b)
{
    Matrix3 minor;
    std::size_t next = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i == a)
            continue;
        for (int j = 0; j < 4; ++j)
            if (j != b)
                minor.e[next++] = matrix[4 * i + j];
    }
    return minor;
}

Matrix4 Matrix4::Cofactors(const Matrix4& matrix)
{
    Matrix4 result;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
        {
            float minor = Minor(matrix, a, b).Determinant();
            // Signs alternate like a chessboard: a = 1, b = 2 sums to 3, so that minor is negated.
            result[4 * a + b] = (a + b) % 2 == 0 ? minor : -minor;
        }
    return result;
}

float Matrix4::Determinant(const Matrix4& matrix)
{
    FloatSum sum;
    for (int i = 0; i < 4; ++i)
    {
        // Expands along elements 0, 4, 8 and 12, with the same signs Cofactors gives for b = 0.
        float element = matrix[4 * i];
        sum.AddProduct(i % 2 == 0 ? element : -element, Minor(matrix, i, 0).Determinant());
    }
    return sum.Value();
}

Matrix4 Matrix4::InverseTranspose(const Matrix4& matrix)
{
    // The inverse is the transposed cofactors over the determinant, so leaving them untransposed
    // gives its transpose directly. A zero determinant yields infinities or NaNs, not an error.
    return Divide(Cofactors(matrix), Determinant(matrix));
}

void Matrix4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    // Built aside so that out may alias an operand.
    Matrix4 product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Rows of the flat layout are columns of the matrix, which is why this sum forms b·a.
            // Elements 12 to 14 of the product are a's translation carried through b.
            FloatSum sum;
            for (int k = 0; k < 4; ++k)
                sum.AddProduct(a[4 * r + k], b[4 * k + c]);
            product[4 * r + c] = sum.Value();
        }
    out = product;
}

bool Matrix4Equals(const Matrix4& a, const Matrix4& b)
{
    for (std::size_t index = 0; index < 16; ++index)
        if (!(a[index] == b[index]))
            return false;
    return true;
}

Matrix4 ParseMatrix4(std::string_view text)
{
    Matrix4 matrix;
    int group = 0;
    int position = 0;
    std::size_t start = 0;
    while (group < 4)
    {
        std::size_t end = text.find_first_of(",;", start);
        // Without a further separator the rest of the text is the last number, and the loop ends
        // after storing it.
        std::string_view number = text.substr(start, end == text.npos ? text.npos : end - start);
        // The group is the row and the position the column: "1,2;3" puts 1 at index 0, 2 at index
        // 4 and 3 at index 1.
        matrix[4 * position + group] = static_cast<float>(ParseDouble(number));
        if (end == text.npos)
            break;
        // The semicolon is tested first, so position advances only at a comma; the fourth comma in
        // a group acts as a semicolon.
        if (text[end] == ';' || ++position == 4)
        {
            ++group;
            position = 0;
        }
        start = end + 1;
    }
    return matrix;
}

std::string FormatMatrix4(const Matrix4& matrix)
{
    std::string text;
    for (int group = 0; group < 4; ++group)
    {
        if (group > 0)
            text += "; ";
        for (int position = 0; position < 4; ++position)
        {
            if (position > 0)
                text += ", ";
            // Uses the same index rule as ParseMatrix4; the two must change together for the text
            // to read back.
            text += FloatToString(matrix[4 * position + group]);
        }
    }
    return text;
}

} // namespace Corvanth
