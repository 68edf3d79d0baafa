/*
 * Checks the 4 by 4 matrix arithmetic and the text form in which many of the cases are written.
 * Text lists rows, while the element index runs down the columns: index = 4 * column + row, so
 * element 4 is row 0, column 1. Expected results are worked by hand from numbers that float
 * arithmetic handles exactly or with known rounding. FormatMatrix4 writes values within 0.0001 of
 * an integer as that integer, so Matrix4Equals is used where smaller differences matter.
 */
#include "platform/math/Matrix4.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <string>

namespace Corvanth
{
// Failure messages show matrices in their text form.
void PrintTo(const Matrix4& matrix, std::ostream* stream)
{
    *stream << FormatMatrix4(matrix);
}
} // namespace Corvanth

namespace Corvanth::Testing
{
namespace
{

constexpr const char* kIdentityText = "1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; 0, 0, 0, 1";

// Rows in the text, as a reader writes a matrix.
Matrix4 Rows(const char* text)
{
    return ParseMatrix4(text);
}

TEST(Matrix4Test, MultiplyIsTheProductOfTheSecondOperandTimesTheFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* product; // b·a, worked by hand
    };
    // The first pair tells the two orders apart: b·a has 3 * 2 + 1 * 1 = 7 at row 1, column 1,
    // while a·b would have its 7 at row 0, column 0.
    const Case cases[] = {
        {"1,2,0,0; 0,1,0,0; 0,0,1,0; 0,0,0,1", "1,0,0,0; 3,1,0,0; 0,0,1,0; 0,0,0,1",
         "1, 2, 0, 0; 3, 7, 0, 0; 0, 0, 1, 0; 0, 0, 0, 1"},
        // Translation first, then the scale: the offsets are scaled too.
        {"1,0,0,1; 0,1,0,2; 0,0,1,3; 0,0,0,1", "2,0,0,0; 0,2,0,0; 0,0,2,0; 0,0,0,1",
         "2, 0, 0, 2; 0, 2, 0, 4; 0, 0, 2, 6; 0, 0, 0, 1"},
        {"2,0,0,0; 0,2,0,0; 0,0,2,0; 0,0,0,1", "1,0,0,1; 0,1,0,2; 0,0,1,3; 0,0,0,1",
         "2, 0, 0, 1; 0, 2, 0, 2; 0, 0, 2, 3; 0, 0, 0, 1"},
        {"1,2,3,4; 5,6,7,8; 9,10,11,12; 13,14,15,16", "2,0,1,0; 0,1,0,3; 1,0,0,1; 0,2,1,0",
         "11, 14, 17, 20; 44, 48, 52, 56; 14, 16, 18, 20; 19, 22, 25, 28"},
    };
    for (const Case& c : cases)
    {
        Matrix4 out;
        Matrix4Multiply(out, Rows(c.a), Rows(c.b));
        EXPECT_EQ(FormatMatrix4(out), c.product) << c.a << " by " << c.b;

        // The product may be written over either operand.
        Matrix4 overA = Rows(c.a);
        // Storing elements in the output while the operands are still being read would spoil this
        // result, since output and operand are the same matrix.
        Matrix4Multiply(overA, overA, Rows(c.b));
        EXPECT_TRUE(Matrix4Equals(overA, out));
        Matrix4 overB = Rows(c.b);
        Matrix4Multiply(overB, Rows(c.a), overB);
        EXPECT_TRUE(Matrix4Equals(overB, out));
    }
}

TEST(Matrix4Test, MultiplyByIdentityGivesTheOtherOperandExactly)
{
    // Each result element is one element times 1 plus zeros, which is exact for finite values; an
    // infinity would turn into NaN through infinity * 0.
    Matrix4 other = Rows("0.1, -2.5, 3e-7, 1e30; 7, 0.3333333, -0, 5; 1, 2, 3, 4; -1, -2, -3, 0.2");
    Matrix4 out;
    Matrix4Multiply(out, Matrix4::Identity(), other);
    EXPECT_TRUE(Matrix4Equals(out, other));
    Matrix4Multiply(out, other, Matrix4::Identity());
    EXPECT_TRUE(Matrix4Equals(out, other));
}

TEST(Matrix4Test, MultiplyRoundsEachPartialSumToFloatWithExactProducts)
{
    // Element 0 of the product sums first[k] times second[4k] for k = 0..3, in that order.
    Matrix4 first;
    Matrix4 second;
    // 1e8 + 1 rounds back to 1e8 in float, so the 1 is lost before -1e8 comes.
    first[0] = 1e8f;
    first[1] = 1.0f;
    first[2] = -1e8f;
    second[0] = second[4] = second[8] = 1.0f;
    Matrix4 out;
    // Floats near 1e8 are 8 apart. A running sum in double would keep the 1 and give 1 instead of
    // 0.
    Matrix4Multiply(out, first, second);
    EXPECT_EQ(out[0], 0.0f);

    // (1 + 2^-12)^2 is not a float; added exactly to -(1 + 2^-11) it leaves 2^-24.
    const float x = 1.0f + std::ldexp(1.0f, -12);
    // Clears first[2] and second[8], whose product of -1e8 would otherwise still go into element
    // 0.
    first = Matrix4{};
    second = Matrix4{};
    first[0] = -1.0f;
    first[1] = x;
    second[0] = 1.0f + std::ldexp(1.0f, -11);
    second[4] = x;
    // x * x is 1 + 2^-11 + 2^-24. Rounded to float before the addition, it would lose the 2^-24
    // and the result would be 0.
    Matrix4Multiply(out, first, second);
    EXPECT_EQ(out[0], std::ldexp(1.0f, -24));
}

TEST(Matrix4Test, EqualsIsExactAndNaNNeverEqual)
{
    Matrix4 identity = Matrix4::Identity();
    EXPECT_TRUE(Matrix4Equals(identity, Matrix4::Identity()));
    Matrix4 nearly = identity;
    nearly[4] += 1e-9f;
    // 1e-9 is representable beside 0.
    EXPECT_FALSE(Matrix4Equals(identity, nearly));
    EXPECT_TRUE(Matrix4::IsDiagonal(nearly));
    Matrix4 withNaN = identity;
    withNaN[7] = std::numeric_limits<float>::quiet_NaN();
    // A shortcut that compared addresses or bytes would return true here; the elements have to be
    // compared as floats.
    EXPECT_FALSE(Matrix4Equals(withNaN, withNaN));
    Matrix4 negativeZero = identity;
    negativeZero[1] = -0.0f;
    EXPECT_TRUE(Matrix4Equals(negativeZero, identity));
}

TEST(Matrix4Test, IsDiagonalAllowsAToleranceOffTheDiagonalOnly)
{
    struct Case
    {
        int index;
        float value;
        bool diagonal;
    };
    // The limit of 0.0001 itself passes. Elements 0 and 5 are on the diagonal, so their values do
    // not matter. NaN must fail, so the check has to ask whether the size is within the limit, as
    // asking whether it is above would be false for NaN.
    const Case cases[] = {
        {1, 0.0001f, true},   {1, -0.0001f, true}, {1, 0.00011f, false}, {14, -0.00011f, false},
        {12, 0.00005f, true}, {0, 0.0f, true},     {5, 1e30f, true},     {11, std::nanf(""), false},
    };
    for (const Case& c : cases)
    {
        Matrix4 matrix = Matrix4::Identity();
        matrix[c.index] = c.value;
        EXPECT_EQ(Matrix4::IsDiagonal(matrix), c.diagonal) << c.index << " " << c.value;
    }
    EXPECT_TRUE(Matrix4::IsDiagonal(Matrix4{}));
}

TEST(Matrix4Test, TransposeTranslationAndDivide)
{
    Matrix4 translation = Matrix4::Translation(1.5f, -2.0f, 3.0f);
    EXPECT_EQ(FormatMatrix4(translation), "1, 0, 0, 1.500000; 0, 1, 0, -2; 0, 0, 1, 3; 0, 0, 0, 1");
    EXPECT_EQ(FormatMatrix4(Matrix4::Transpose(translation)),
              "1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; 1.500000, -2, 3, 1");
    // All sixteen elements are divided, including the last, which becomes 0.5.
    EXPECT_EQ(FormatMatrix4(Matrix4::Divide(translation, 2.0f)),
              "0.500000, 0, 0, 0.750000; 0, 0.500000, 0, -1; 0, 0, 0.500000, 1.500000; 0, 0, 0, 0.500000");
}

TEST(Matrix4Test, MinorsCofactorsAndDeterminants)
{
    Matrix4 counting;
    // Each element holds its own index, so the minor shows what was kept: argument 1 drops
    // elements 4 to 7, and argument 2 drops 2, 6, 10 and 14.
    for (int index = 0; index < 16; ++index)
        counting[index] = static_cast<float>(index);
    Matrix3 minor = Matrix4::Minor(counting, 1, 2);
    const float expected[9] = {0, 1, 3, 8, 9, 11, 12, 13, 15};
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(minor.e[index], expected[index]) << index;

    EXPECT_TRUE(Matrix4Equals(Matrix4::Cofactors(Matrix4::Identity()), Matrix4::Identity()));

    struct Case
    {
        const char* rows;
        float determinant;
    };
    // The tridiagonal steps are 3 * 2 - 1 = 5, 4 * 5 - 2 = 18 and 5 * 18 - 5 = 85. The last matrix
    // is triangular, so its 7 and 9 play no part: 3 * 2 * 0.5 * 4 = 12.
    const Case cases[] = {
        {kIdentityText, 1.0f},
        {"2,1,0,0; 1,3,1,0; 0,1,4,1; 0,0,1,5", 85.0f}, // tridiagonal: 2, 5, 18, 85
        {"1,2,3,4; 5,6,7,8; 9,10,11,12; 13,14,15,16", 0.0f},
        {"0,1,0,0; 1,0,0,0; 0,0,1,0; 0,0,0,1", -1.0f},
        {"3,0,0,7; 0,2,0,0; 0,0,0.5,9; 0,0,0,4", 12.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matrix4::Determinant(Rows(c.rows)), c.determinant) << c.rows;
}

TEST(Matrix4Test, InverseTransposeMatchesHandWorkedInverses)
{
    struct Case
    {
        const char* rows;
        const char* inverseTranspose;
    };
    const Case cases[] = {
        // The inverse of a translation moves back; transposed, the offsets sit in the bottom row.
        {"1,0,0,4; 0,1,0,-5; 0,0,1,6; 0,0,0,1", "1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; -4, 5, -6, 1"},
        // Inverse rows (1, -2), (0, 1) and 1/2 on the third diagonal element.
        {"1,2,0,0; 0,1,0,0; 0,0,2,0; 0,0,0,1", "1, 0, 0, 0; -2, 1, 0, 0; 0, 0, 0.500000, 0; 0, 0, 0, 1"},
        {"0,1,0,0; 1,0,0,0; 0,0,4,0; 0,0,0,1", "0, 1, 0, 0; 1, 0, 0, 0; 0, 0, 0.250000, 0; 0, 0, 0, 1"},
    };
    for (const Case& c : cases)
    {
        Matrix4 inverseTranspose = Matrix4::InverseTranspose(Rows(c.rows));
        EXPECT_EQ(FormatMatrix4(inverseTranspose), c.inverseTranspose) << c.rows;
        Matrix4 product;
        // Transposing gives the plain inverse, and the call forms inverse·matrix. The determinants
        // 1, 2 and -4 divide without rounding, so the identity comes out exactly.
        Matrix4Multiply(product, Rows(c.rows), Matrix4::Transpose(inverseTranspose));
        EXPECT_TRUE(Matrix4Equals(product, Matrix4::Identity())) << c.rows;
    }

    Matrix4 translation = Matrix4::Translation(2.0f, 3.0f, 4.0f);
    Matrix4 inverse = Matrix4::InverseTranspose(translation);
    // Translation keeps its offsets in elements 12 to 14; here they are negated and sit in 3, 7
    // and 11.
    EXPECT_EQ(inverse[3], -2.0f);
    EXPECT_EQ(inverse[7], -3.0f);
    EXPECT_EQ(inverse[11], -4.0f);

    // A singular matrix is divided by its zero determinant all the same.
    Matrix4 singular = Matrix4::InverseTranspose(Matrix4{});
    // The cofactors are zero as well, so each element is 0 / 0; the caller gets NaN and no error.
    for (int index = 0; index < 16; ++index)
        EXPECT_TRUE(std::isnan(singular[index])) << index;
}

TEST(Matrix4Test, ParseReadsRowsWithMissingElementsZero)
{
    struct Case
    {
        const char* text;
        const char* rows; // the expected matrix in canonical text
    };
    // A semicolon ends a row early and leaves its other elements zero, so "1;2" puts the 2 at row
    // 1, column 0.
    const Case cases[] = {
        {"1,0,0,0;0,1,0,0;0,0,1,0;0,0,0,1", kIdentityText},
        {"2", "2, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        {"", "0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        {"1;2", "1, 0, 0, 0; 2, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        // A comma after a row's fourth number starts the next row.
        {"1,2,3,4,5,6", "1, 2, 3, 4; 5, 6, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        {"1,2;3", "1, 2, 0, 0; 3, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        // Text after the fourth row is ignored.
        {";;;7;9", "0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 7, 0, 0, 0"},
        // atof: leading spaces skipped, trailing garbage ignored, no number gives 0.
        {"  1.5e1 junk, x, -0.25", "15, 0, -0.250000, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMatrix4(ParseMatrix4(c.text)), c.rows) << c.text;
}

TEST(Matrix4Test, TextFormRoundTripsWhateverTheLocale)
{
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the returned string.
    std::string saved = previous ? previous : "C";
    // German uses a decimal comma, which is the element separator here: an atof that followed the
    // locale would read 0.5 as 0. The test fails where this locale is not installed.
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);

    const char* texts[] = {
        kIdentityText,
        "0.500000, -2, 0, 0; 0, 0.333333, 0, 0; 0, 0, -1.250000, 0; 12, 13, 14, 1",
        "-0.001000, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 1000000",
    };
    for (const char* text : texts)
        EXPECT_EQ(FormatMatrix4(ParseMatrix4(text)), text);

    Matrix4 matrix = Matrix4::Identity();
    matrix[4] = 0.25f;
    matrix[3] = 0.99995f;  // within 0.0001 of 1: written as the integer
    matrix[15] = -0.0f;    // written as 0
    matrix[10] = 0.00005f; // written as 0
    EXPECT_EQ(FormatMatrix4(matrix), "1, 0.250000, 0, 0; 0, 1, 0, 0; 0, 0, 0, 0; 1, 0, 0, 0");
    // The locale belongs to the whole process, so it is put back for later tests. The checks after
    // the switch are EXPECTs, which do not leave the test before this line.
    setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace Corvanth::Testing
