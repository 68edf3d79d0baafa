/*
 * Turns effect texts into 4 by 4 colour matrices and back. Parsing splits the text at "*", trims
 * each term, picks a matrix by its leading word and multiplies it onto a running product.
 * Describing tests a matrix against the named constants, then the diagonal shapes, then the invert
 * shape, and falls back to raw numbers. The context forms only supply the sRGB flag from the
 * OpenGL context.
 */
#include "ColorEffect.h"

#include "core/Text.h"
#include "Color.h"
#include "ColorMatrix.h"
#include "platform/gl/GLContext.h"
#include "platform/math/VectorMath.h"

#include <cmath>

namespace Corvanth
{

namespace
{

// The term's matrix, by the first rule that matches; prefixes compare exactly, case included.
Matrix4 ParseTerm(std::string_view term, bool toLinear)
{
    std::string_view rest;
    // A match also leaves the text after the prefix in rest, which number() reads; number() is
    // therefore meaningful only after a successful match.
    auto startsWith = [&term, &rest](std::string_view prefix)
    {
        if (!term.starts_with(prefix))
            return false;
        rest = term.substr(prefix.size());
        return true;
    };
    auto number = [&rest] { return static_cast<float>(ParseDouble(rest)); };

    if (startsWith("Additive: "))
        return ColorMatrix::RgbScaleZeroAlpha(number());
    if (startsWith("Age: "))
        return ColorMatrix::Age(number());
    if (startsWith("Alpha Blend: "))
        return ColorMatrix::UniformScale(number());
    if (startsWith("Colorize: "))
    {
        Vector3f factors = ParseFloatTriple(rest);
        return ColorMatrix::Scale(factors.x, factors.y, factors.z, toLinear);
    }
    if (term == "Grayscale")
        return ColorMatrix::Grayscale();
    if (startsWith("Hue: "))
        return ColorMatrix::Hsv(number(), 1.0f, 1.0f);
    if (startsWith("HSV: "))
    {
        Vector3f hsv = ParseFloatTriple(rest);
        return ColorMatrix::Hsv(hsv.x, hsv.y, hsv.z);
    }
    if (startsWith("Saturate: "))
        return ColorMatrix::Saturate(number());
    if (term == "Sepia")
        return ColorMatrix::Sepia();
    // Zero stays zero in linear form, so the context's sRGB state does not change this matrix.
    if (term == "Black")
        return ColorMatrix::ScaleForContext(0.0f, 0.0f, 0.0f);
    if (startsWith("Invert: "))
        return ColorMatrix::Invert(number());
    if (startsWith("Shadow: "))
        return ColorMatrix::Shadow(number());
    // Anything else, an empty term included, is a raw matrix (the all-zero one when empty).
    return ParseMatrix4(term);
}

std::string WithValue(std::u16string text, float value)
{
    ReplacePlaceholderFloat(text, u"Value", value);
    return ToUtf8(text);
}

} // namespace

void ColorEffect::Parse(Matrix4& out, std::string_view text, bool toLinear)
{
    Matrix4 result = Matrix4::Identity();
    // Without this test the empty text would count as one empty term, and its zero matrix would
    // replace the identity.
    if (!text.empty())
    {
        // Every "*" separates, so empty terms are kept ("Sepia*" multiplies by the zero matrix).
        std::size_t start = 0;
        while (true)
        {
            std::size_t end = text.find('*', start);
            std::string_view term = text.substr(start, end == text.npos ? text.npos : end - start);
            Matrix4 effect = ParseTerm(TrimNarrow(term), toLinear);
            Matrix4Multiply(result, effect, result);
            if (end == text.npos)
                break;
            start = end + 1;
        }
    }
    // Written only once the whole product is ready, so the caller never sees a partial one.
    out = result;
}

void ColorEffect::ParseForContext(Matrix4& out, std::string_view text)
{
    Parse(out, text, GLContext::IsUsingSrgb());
}

// Effects are not remembered, only recognised: "Saturate: 0" comes back as "Grayscale" and "Age:
// 1" as "Sepia", because their matrices coincide.
void ColorEffect::Describe(const Matrix4& matrix, std::string& out, bool fromLinear)
{
    if (Matrix4Equals(matrix, ColorMatrix::Grayscale()))
    {
        out = "Grayscale";
        return;
    }
    if (Matrix4Equals(matrix, ColorMatrix::Sepia()))
    {
        out = "Sepia";
        return;
    }
    if (Matrix4::IsDiagonal(matrix))
    {
        const float d0 = matrix[0];
        const float d1 = matrix[5];
        const float d2 = matrix[10];
        const float d3 = matrix[15];
        const bool sameColor = d0 == d1 && d1 == d2;
        // The order of these tests decides shared shapes. Diagonal 2, 2, 2, 0 is "Additive: 2",
        // but all zeros is "Shadow: 0" because d0 must be non-zero here. Black with alpha 1 is
        // "Shadow: 1", four times 0.5 is "Alpha Blend: 0.5", and 1, 0.5, 0.5, 1 is a "Colorize".
        if (d0 != 0.0f && sameColor && d3 == 0.0f)
            out = WithValue(u"Additive: {Value}", d0);
        else if (sameColor && d0 == 0.0f)
            out = WithValue(u"Shadow: {Value}", d3);
        else if (d3 != 1.0f)
            out = sameColor && d2 == d3 ? WithValue(u"Alpha Blend: {Value}", d3) : FormatMatrix4(matrix);
        else if (sameColor && d0 == 1.0f)
            out.clear();
        else
        {
            // Values above 1 are allowed through, as they are when parsing, so a brightening
            // factor survives the round trip.
            auto factor = [fromLinear](float value)
            { return fromLinear ? ToGammaClamped(value, true) : value; };
            std::u16string text = u"Colorize: {R}, {G}, {B}";
            ReplacePlaceholderFloat(text, u"R", factor(d0));
            ReplacePlaceholderFloat(text, u"G", factor(d1));
            ReplacePlaceholderFloat(text, u"B", factor(d2));
            out = ToUtf8(text);
        }
        return;
    }
    // The diagonal plus the alpha column of the three colour rows, which are elements 12, 13 and
    // 14.
    static constexpr MatrixPosition kInvertPositions[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 3}, {1, 3}, {2, 3},
    };
    // An invert by v has scale 1 - 2v and offset v, so scale plus twice the offset must be 1: for
    // v = 0.25, 0.5 + 0.5. The tolerance absorbs float rounding. An offset of 0 is diagonal and
    // was handled above.
    if (ColorMatrix::HasOnlyPositions(matrix, kInvertPositions) && matrix[0] == matrix[5] &&
        matrix[5] == matrix[10] && matrix[12] == matrix[13] && matrix[13] == matrix[14] &&
        matrix[15] == 1.0f && std::fabs(1.0f - (matrix[0] + 2.0f * matrix[12])) < kPlaneEpsilon)
    {
        out = WithValue(u"Invert: {Value}", matrix[12]);
        return;
    }
    // Partial ages, hue turns and most products end here; ParseTerm reads such text through its
    // raw matrix fallback.
    out = FormatMatrix4(matrix);
}

void ColorEffect::DescribeTo(bool fromLinear, const Matrix4& matrix, std::string& out)
{
    Describe(matrix, out, fromLinear);
}

void ColorEffect::DescribeForContext(std::string& out, const Matrix4& matrix)
{
    Describe(matrix, out, GLContext::IsUsingSrgb());
}

} // namespace Corvanth
