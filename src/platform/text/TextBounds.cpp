/*
 * Answers, line by line, how wide text may run and how far it is indented. The base supplies zero
 * indents and turns the measures into device pixels through its virtual getters, so a derived
 * class changes the result by overriding those alone.
 */
#include "TextBounds.h"

#include "core/GC.h"
#include "platform/window/DpiScale.h"

#include <stdexcept>

namespace Corvanth
{

float TextBounds::LeftIndent(std::size_t) const
{
    return 0.0f;
}

float TextBounds::RightIndent(std::size_t) const
{
    return 0.0f;
}

TextLinePixels TextBounds::GetPixelMeasures(std::size_t line, const DpiScale& scale) const
{
    const float width = Width(line);
    const float left = LeftIndent(line);
    const float right = RightIndent(line);
    // The difference in double, narrowed to a float before it is scaled.
    const auto inner = static_cast<float>(static_cast<double>(width) - left - right);
    // Each value is rounded on its own, so the parts need not add up: at scale 1, width 10 with
    // indents of 2.5 gives 5, 3 and 3.
    return TextLinePixels{scale.ToDeviceRounded(inner), scale.ToDeviceRounded(left),
                          scale.ToDeviceRounded(width), scale.ToDeviceRounded(right)};
}

FixedWidthTextBounds::FixedWidthTextBounds(float width) : m_width(width)
{
    // The negated test also rejects NaN, which fails every ordering comparison.
    if (!(width > 0.0f))
        throw std::out_of_range("width: Must be positive.");
}

FixedWidthTextBounds* FixedWidthTextBounds::Create(float width)
{
    return GC::New<FixedWidthTextBounds>(width);
}

float FixedWidthTextBounds::Width(std::size_t) const
{
    return m_width;
}

IndentedTextBounds::IndentedTextBounds(float width, float leftIndent, float rightIndent)
    : FixedWidthTextBounds(width), m_leftIndent(leftIndent), m_rightIndent(rightIndent)
{
    if (!(leftIndent >= 0.0f))
        throw std::out_of_range("leftIndent: Must not be negative.");
    if (!(rightIndent >= 0.0f))
        throw std::out_of_range("rightIndent: Must not be negative.");
    // A total equal to the width is allowed and leaves later lines an inner width of 0.
    if (static_cast<double>(leftIndent) + rightIndent > width)
        throw std::out_of_range("leftIndent, rightIndent: Total indentation must not exceed width.");
}

IndentedTextBounds* IndentedTextBounds::Create(float width, float leftIndent, float rightIndent)
{
    return GC::New<IndentedTextBounds>(width, leftIndent, rightIndent);
}

float IndentedTextBounds::LeftIndent(std::size_t line) const
{
    return line == 0 ? 0.0f : m_leftIndent;
}

float IndentedTextBounds::RightIndent(std::size_t line) const
{
    return line == 0 ? 0.0f : m_rightIndent;
}

} // namespace Corvanth
