/*
 * Checks the text form of colour effects in both directions: a text is parsed into a 4x4 matrix,
 * and the matrix is described again as text. The description depends on the matrix values and not
 * on the words they came from, so different texts can share one description. Small helpers parse,
 * describe and apply matrices, and the expected colours are worked out by hand from the
 * coefficients. Factors may pass through a 2.2 power on the way in and its reverse on the way out.
 * The last test covers the predicates that sort matrices by shape.
 */
#include "platform/color/ColorEffect.h"

#include "platform/color/ColorMatrix.h"
#include "platform/gl/GLContext.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>

namespace Corvanth::Testing
{
namespace
{

using Vector4 = std::array<double, 4>;

// R' = m[0] R + m[4] G + m[8] B + m[12] A, and so on for each row.
Vector4 Apply(const Matrix4& m, const Vector4& c)
{
    // The braces zero the sums that the loop adds to. The fourth column is multiplied by c[3], the
    // alpha, so an offset of 1 adds the colour's own alpha and not a full 1.
    Vector4 out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row] += m[4 * column + row] * c[column];
    return out;
}

Matrix4 Parsed(const char* text, bool toLinear = false)
{
    Matrix4 matrix;
    ColorEffect::Parse(matrix, text, toLinear);
    return matrix;
}

std::string Described(const Matrix4& matrix, bool fromLinear = false)
{
    // Starting with a non-empty text exposes a Describe that appends to its output or returns
    // without writing it.
    std::string text = "previous";
    ColorEffect::Describe(matrix, text, fromLinear);
    return text;
}

TEST(ColorEffectTest, TextsParseAndDescribeInPairs)
{
    struct Case
    {
        const char* text;
        bool linear;
        const char* description;
    };
    // Several rows show that the values decide the name. Additive: 0 leaves only zeros and reads
    // as Shadow: 0, and Saturate: 0 equals Grayscale. In "Shadow: 1*Colorize: 1, 0, 0" the
    // colorize acts first, then the shadow clears red, green and blue and keeps alpha, so only
    // Shadow: 1 remains.
    const Case cases[] = {
        {"", false, ""},
        {"Black", false, "Shadow: 1"},
        {"Sepia", false, "Sepia"},
        {"Grayscale", false, "Grayscale"},
        {"  Sepia\t", false, "Sepia"},
        {"Shadow: 0.5", false, "Shadow: 0.500000"},
        {"Additive: 0.5", false, "Additive: 0.500000"},
        {"Additive: 0", false, "Shadow: 0"},
        {"Alpha Blend: 0.5", false, "Alpha Blend: 0.500000"},
        {"Alpha Blend: 1", false, ""},
        {"Invert: 1", false, "Invert: 1"},
        {"Invert: 0.25", false, "Invert: 0.250000"},
        {"Invert: 0", false, ""},
        {"Colorize: 1, 0.5, 0", false, "Colorize: 1, 0.500000, 0"},
        {"Colorize: 1;0.5", false, "Colorize: 1, 0.500000, 0"},
        {"Colorize: 0.5, 0.5, 0.5", true, "Colorize: 0.500000, 0.500000, 0.500000"},
        {"Colorize: 1, 1, 1", false, ""},
        {"Saturate: 1", false, ""},
        {"Saturate: 0", false, "Grayscale"},
        {"Age: 0", false, ""},
        {"Age: 1", false, "Sepia"},
        {"Shadow: 1*Colorize: 1, 0, 0", false, "Shadow: 1"},
        // Kept as art relies on it: the trailing empty term is the zero matrix.
        {"Sepia*", false, "Shadow: 0"},
        {"   ", false, "Shadow: 0"},
        {"sepia", false, "Shadow: 0"},
        // Kept as art relies on it: a hue turn of 0 takes a thousandth of red and green from blue.
        {"Hue: 0", false, "1, 0, 0, 0; 0, 1, 0, 0; -0.001000, -0.001000, 1, 0; 0, 0, 0, 1"},
        {"HSV: 0, 0, 1", false,
         "0.299000, 0.587000, 0.114000, 0; 0.299000, 0.587000, 0.114000, 0; 0.299000, 0.587000, 0.114000, 0; "
         "0, 0, 0, 1"},
        {"1,0,0,0;0,1,0,0;0,0,1,0;0,0,0,1", false, ""},
        {"2", false, "2, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0"},
        // The last term acts first: colorize, then invert with the offsets unscaled.
        {"Invert: 1*Colorize: 0.5, 1, 1", false, "-0.500000, 0, 0, 1; 0, -1, 0, 1; 0, 0, -1, 1; 0, 0, 0, 1"},
        {"Alpha Blend: 0.5*Shadow: 1", false, "Shadow: 0.500000"},
    };
    for (const Case& c : cases)
    {
        Matrix4 matrix = Parsed(c.text, c.linear);
        // The same flag goes to parsing and describing so that the two conversions cancel: with it
        // set, 0.5 is stored as about 0.2176 and described as 0.5 again.
        EXPECT_EQ(Described(matrix, c.linear), c.description) << '"' << c.text << '"';
        // Every description reads back as the same matrix (to six decimals).
        Matrix4 again = Parsed(Described(matrix, c.linear).c_str(), c.linear);
        for (int index = 0; index < 16; ++index)
            EXPECT_NEAR(again[index], matrix[index], 1e-6f) << '"' << c.text << "\" at " << index;
    }
}

TEST(ColorEffectTest, JoinedTermsApplyTheLastFirst)
{
    // "Sepia*Grayscale": grey first, then sepia-toned.
    const Vector4 colour{0.8, 0.4, 0.1, 1.0};
    // The nested calls spell out the order without any matrix product, so a product taken the
    // wrong way round in Parse cannot also hide in the expected value.
    Vector4 expected = Apply(ColorMatrix::Sepia(), Apply(ColorMatrix::Grayscale(), colour));
    Vector4 actual = Apply(Parsed("Sepia * Grayscale"), colour);
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(actual[index], expected[index], 1e-6) << index;
    // The other order is a different colour.
    Vector4 reversed = Apply(Parsed("Grayscale*Sepia"), colour);
    // Proves that the order matters for this colour. Grey first gives a red of about 0.674, while
    // sepia first gives about 0.582, well over the 0.01 asked for.
    EXPECT_GT(std::fabs(reversed[0] - actual[0]), 0.01);
}

TEST(ColorEffectTest, NamedMatricesActOnPremultipliedColours)
{
    // No channel exceeds the alpha of 0.8, as a premultiplied colour requires. An alpha below 1
    // also separates an offset scaled by alpha from a constant one.
    const Vector4 colour{0.6, 0.3, 0.2, 0.8};
    struct Case
    {
        const char* text;
        Vector4 expected;
    };
    // Worked for red: Invert gives 0.8 - 0.6 = 0.2. The grey is about 0.3844, so Saturate: 0.5
    // gives 0.3 + 0.1922 = 0.4922. Shadow scales only alpha, 0.8 to 0.4, whereas Additive scales
    // the channels and clears alpha.
    const Case cases[] = {
        {"Invert: 1", {0.2, 0.5, 0.6, 0.8}}, // alpha - colour
        {"Shadow: 0.5", {0, 0, 0, 0.4}},
        {"Additive: 0.5", {0.3, 0.15, 0.1, 0}},
        {"Alpha Blend: 0.5", {0.3, 0.15, 0.1, 0.4}},
        {"Grayscale",
         {0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2, 0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2,
          0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2, 0.8}},
        {"Sepia",
         {0.393 * 0.6 + 0.769 * 0.3 + 0.189 * 0.2, 0.349 * 0.6 + 0.686 * 0.3 + 0.168 * 0.2,
          0.272 * 0.6 + 0.534 * 0.3 + 0.131 * 0.2, 0.8}},
        {"Saturate: 0.5",
         {0.5 * 0.6 + 0.5 * (0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2),
          0.5 * 0.3 + 0.5 * (0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2),
          0.5 * 0.2 + 0.5 * (0.3086 * 0.6 + 0.6094 * 0.3 + 0.082 * 0.2), 0.8}},
    };
    for (const Case& c : cases)
    {
        Vector4 actual = Apply(Parsed(c.text), colour);
        for (int index = 0; index < 4; ++index)
            EXPECT_NEAR(actual[index], c.expected[index], 1e-6) << c.text << " " << index;
    }
}

TEST(ColorEffectTest, HueTurnsByDegrees)
{
    // A turn of 180 degrees: C = -1, S = 0 (to float precision).
    Matrix4 half = Parsed("Hue: 180");
    // Index 0 is row 0, column 0. Its cosine weight is 0.701, so C = -1 gives 0.299 - 0.701 =
    // -0.402.
    EXPECT_NEAR(half[0], 0.299 - 0.701, 1e-6);
    EXPECT_NEAR(half[4], 0.587 + 0.587, 1e-6);
    // The weight here is 0.300 and not 0.299. At a turn of 0 the sum is therefore 0.299 - 0.300 =
    // -0.001, the small blue-row term that the "Hue: 0" description shows.
    EXPECT_NEAR(half[2], 0.299 + 0.300, 1e-6);
    EXPECT_NEAR(half[10], 0.114 - 0.886, 1e-6);
    // HSV with value 0.5 and saturation 0.5 at 90 degrees: C = 0, S = 0.25.
    Matrix4 hsv = Parsed("HSV: 90; 0.5, 0.5");
    // Value scales the grey part by 0.5, and value times saturation times the sine gives 0.25:
    // 0.1495 + 0.042 = 0.1915. The text mixes ";" and "," because either one separates numbers.
    EXPECT_NEAR(hsv[0], 0.299 * 0.5 + 0.168 * 0.25, 1e-6);
    EXPECT_NEAR(hsv[6], 0.587 * 0.5 - 1.05 * 0.25, 1e-6);
    EXPECT_NEAR(hsv[9], 0.114 * 0.5 + 0.292 * 0.25, 1e-6);
    // A plain hue turn is the HSV form with saturation and value both 1.
    EXPECT_TRUE(Matrix4Equals(ColorMatrix::Hue(37), ColorMatrix::Hsv(37, 1, 1)));
}

TEST(ColorEffectTest, ColorizeConvertsFactorsForSrgb)
{
    // The three factors cover a normal value, zero and a negative one. A negative base has no real
    // 2.2 power, so -1 has to become 0 instead of NaN.
    Matrix4 linear = Parsed("Colorize: 0.5, 0, -1", true);
    EXPECT_FLOAT_EQ(linear[0], std::pow(0.5f, 2.2f));
    EXPECT_NEAR(linear[0], 0.2176, 1e-4);
    EXPECT_EQ(linear[5], 0.0f);
    EXPECT_EQ(linear[10], 0.0f);
    // There is a lower limit only: 2 to the power 2.2 is about 4.59 and is stored as it is.
    EXPECT_EQ(Parsed("Colorize: 2, 1, 1", true)[0], std::pow(2.0f, 2.2f)); // not clamped at 1
    // Without a context the context forms take the gamma path.
    ASSERT_FALSE(GLContext::IsUsingSrgb());
    Matrix4 plain;
    ColorEffect::ParseForContext(plain, "Colorize: 0.5, 0.5, 0.5");
    EXPECT_EQ(plain[0], 0.5f);
    std::string text;
    ColorEffect::DescribeForContext(text, plain);
    EXPECT_EQ(text, "Colorize: 0.500000, 0.500000, 0.500000");
    // Given true, describing undoes the power, so the stored 0.2176 prints as 0.5. The text still
    // holds the previous description, which must be replaced.
    ColorEffect::DescribeTo(true, linear, text);
    EXPECT_EQ(text, "Colorize: 0.500000, 0, 0");
    EXPECT_TRUE(
        Matrix4Equals(ColorMatrix::ScaleForContext(0.5f, 1, 1), ColorMatrix::Scale(0.5f, 1, 1, false)));
}

TEST(ColorEffectTest, NumbersIgnoreTheLocale)
{
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    std::string saved = previous ? previous : "C";
    // Needs the French locale installed on the machine. Its decimal mark is a comma, which would
    // change how locale-aware number functions read and print.
    ASSERT_NE(setlocale(LC_NUMERIC, "fr_FR.UTF-8"), nullptr);
    EXPECT_EQ(Parsed("Alpha Blend: 0.25")[0], 0.25f);
    // The comma ends the first number even under this locale, so the factor is 0 and not 0.25.
    EXPECT_EQ(Parsed("Alpha Blend: 0,25")[0], 0.0f);
    EXPECT_EQ(Described(Parsed("Shadow: 0.75")), "Shadow: 0.750000");
    // The locale belongs to the whole process, so it must be put back for the tests that follow.
    // The checks above are non-fatal so that this line is still reached when one fails.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ColorMatrixTest, PredicatesClassifyDiagonals)
{
    struct Case
    {
        Matrix4 matrix;
        bool uniform, rgbScale, black, rgbScaleZeroAlpha;
    };
    // The stray 0.0001 sits in row 0, column 1. It is small enough to be ignored, so the matrix
    // must still count as a uniform scale.
    Matrix4 nearlyDiagonal = ColorMatrix::UniformScale(0.5f);
    nearlyDiagonal[4] = 0.0001f;
    // The classes can overlap. Scale(0, 0, 0) is both an RGB scale and black, because its alpha
    // stays 1. RgbScaleZeroAlpha(0) is all zeros, so it counts as uniform and black but no longer
    // as an RGB scale with zero alpha. The identity counts as uniform only.
    const Case cases[] = {
        {Matrix4::Identity(), true, false, false, false},
        {ColorMatrix::UniformScale(0.5f), true, false, false, false},
        {ColorMatrix::Scale(0.5f, 1, 1, false), false, true, false, false},
        {ColorMatrix::Scale(0, 0, 0, false), false, true, true, false},
        {ColorMatrix::Shadow(0.5f), false, false, true, false},
        {ColorMatrix::RgbScaleZeroAlpha(0.5f), false, false, false, true},
        {ColorMatrix::RgbScaleZeroAlpha(0.0f), true, false, true, false},
        {ColorMatrix::Invert(1), false, false, false, false},
        {nearlyDiagonal, true, false, false, false},
        {ColorMatrix::Grayscale(), false, false, false, false},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(ColorMatrix::IsUniformScale(c.matrix), c.uniform) << row;
        EXPECT_EQ(ColorMatrix::IsRgbScale(c.matrix), c.rgbScale) << row;
        EXPECT_EQ(ColorMatrix::IsBlackDiagonal(c.matrix), c.black) << row;
        EXPECT_EQ(ColorMatrix::IsRgbScaleZeroAlpha(c.matrix), c.rgbScaleZeroAlpha) << row;
        ++row;
    }

    // Each entry is a row and a column, and (-1, -1) ends the list early. The (1, 0) entry stands
    // behind that end on purpose, so it must not permit anything.
    const MatrixPosition diagonalAndOffsets[] = {{0, 0}, {1, 1}, {2, 2},   {3, 3}, {0, 3},
                                                 {1, 3}, {2, 3}, {-1, -1}, {1, 0}};
    EXPECT_TRUE(ColorMatrix::HasOnlyPositions(ColorMatrix::Invert(0.5f), diagonalAndOffsets));
    // Positions after the (-1, -1) end are not read.
    EXPECT_FALSE(ColorMatrix::HasOnlyPositions(ColorMatrix::Grayscale(), diagonalAndOffsets));
    Matrix4 belowDiagonal = Matrix4::Identity();
    belowDiagonal[1] = 0.5f; // row 1, column 0
    EXPECT_FALSE(ColorMatrix::HasOnlyPositions(belowDiagonal, diagonalAndOffsets));
    // No end marker comes before (1, 0) here, so the matrix refused just above is now accepted.
    const MatrixPosition withRowOneColumnZero[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {1, 0}};
    EXPECT_TRUE(ColorMatrix::HasOnlyPositions(belowDiagonal, withRowOneColumnZero));
}

} // namespace
} // namespace Corvanth::Testing
