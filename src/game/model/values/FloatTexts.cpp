/*
 * Joins three floats into text and splits text into up to four, leaving the number syntax to
 * core/Text in both directions.
 */
#include "FloatTexts.h"

#include "core/Text.h"

namespace Corvanth::Model
{

std::string FormatFloatTriple(float first, float second, float third)
{
    return FloatToString(first) + ", " + FloatToString(second) + ", " + FloatToString(third);
}

std::array<float, 4> ParseFloatGroups(std::string_view text)
{
    std::array<float, 4> values = {};
    std::size_t start = 0;
    for (float& value : values)
    {
        // At the last group end is npos and the rest stays 0: "1;2" yields 1, 2, 0, 0.
        const std::size_t end = text.find_first_of(",;", start);
        value =
            static_cast<float>(ParseDouble(text.substr(start, end == text.npos ? text.npos : end - start)));
        if (end == text.npos)
            break;
        start = end + 1;
    }
    return values;
}

} // namespace Corvanth::Model
