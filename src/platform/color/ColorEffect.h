#pragma once
// Colour-effect texts ("Sepia", "Hue: 30", "Colorize: 1, 0.5, 0.5", several joined by "*", or a
// raw matrix) to colour matrices and back. Never fails: unknown words read as raw matrices and bad
// numbers as 0. Any thread, except the ForContext forms, which read the main thread's context.

#include "platform/math/Matrix4.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class ColorEffect
{
public:
    // The product of the terms' matrices, the last term acting first on the colour; the empty
    // text is the identity. toLinear converts "Colorize: " factors to linear form.
    static void Parse(Matrix4& out, std::string_view text, bool toLinear);
    static void ParseForContext(Matrix4& out, std::string_view text);

    // The shortest text that names the matrix (UTF-8); the identity is the empty text. fromLinear
    // converts "Colorize: " factors back to gamma form.
    static void Describe(const Matrix4& matrix, std::string& out, bool fromLinear);
    static void DescribeTo(bool fromLinear, const Matrix4& matrix, std::string& out);
    static void DescribeForContext(std::string& out, const Matrix4& matrix);
};

} // namespace Corvanth
