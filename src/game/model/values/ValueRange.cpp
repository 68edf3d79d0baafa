/*
 * Turns a range into text and back; both formatters share JoinRange and the parser splits on the
 * same separator, so the written and the read form stay in step.
 */
#include "game/model/values/ValueRange.h"

#include "core/Text.h"

namespace Corvanth::Model
{

namespace
{

constexpr std::string_view kSeparator = " to ";

float ReadLeadingNumber(std::string_view text)
{
    return static_cast<float>(ParseDouble(text));
}

std::string JoinRange(const std::string& minimum, const std::string& maximum)
{
    std::string text = minimum;
    text += kSeparator;
    text += maximum;
    return text;
}

} // namespace

ValueRange ParseValueRange(std::string_view text)
{
    // Only the first separator splits: "2 to 7 to 9" gives 2 and, since the number reader stops at
    // the second separator, 7.
    const std::size_t separator = text.find(kSeparator);
    if (separator == std::string_view::npos)
    {
        const float value = ReadLeadingNumber(text);
        return {value, value};
    }
    return {ReadLeadingNumber(text.substr(0, separator)),
            ReadLeadingNumber(text.substr(separator + kSeparator.size()))};
}

std::string FormatValueRange(const ValueRange& range)
{
    // Compared as doubles, so a NaN end counts as unequal.
    if (static_cast<double>(range.minimum) == static_cast<double>(range.maximum))
        return FloatToString(range.minimum);
    return JoinRange(FloatToString(range.minimum), FloatToString(range.maximum));
}

namespace LegacyImport
{

std::string FormatRange(std::int32_t minimum, std::int32_t maximum)
{
    // Equal ends shrink to one number, 5 and 5 to "5", which ParseValueRange reads back as both
    // ends.
    if (minimum == maximum)
        return IntToString(minimum);
    return JoinRange(IntToString(minimum), IntToString(maximum));
}

} // namespace LegacyImport

} // namespace Corvanth::Model
