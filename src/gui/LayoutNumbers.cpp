/*
 * Turns attribute text into numbers with from_chars, and reports success through the return value.
 * Each reader first deals with the sign, then demands that parsing ends exactly at the end of the
 * text. The output is written only on success, so a caller can preset a default.
 */
#include "gui/LayoutNumbers.h"

#include <charconv>
#include <limits>

namespace Corvanth
{

namespace
{

// from_chars refuses a leading "+", which the number readers of layouts accept.
std::string_view SkipPlus(std::string_view text)
{
    // "+5" becomes "5". A lone "+" and texts such as "+-5" stay whole, so that from_chars refuses
    // them.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

bool TryParseLayoutInt(std::string_view text, std::int32_t& value)
{
    text = SkipPlus(text);
    std::int32_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // "12px" fails because parsing stops at the "p", before the end.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool TryParseLayoutUnsigned(std::string_view text, std::uint32_t& value)
{
    bool negative = false;
    // from_chars takes no minus for unsigned types, so it is removed by hand; a second sign, as in
    // "-+5", is then refused.
    if (!text.empty() && text.front() == '-')
    {
        negative = true;
        text.remove_prefix(1);
    }
    else
        text = SkipPlus(text);
    std::uint32_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    // "-1" gives 0 - 1, which wraps to 4294967295.
    value = negative ? 0u - parsed : parsed;
    return true;
}

bool TryParseLayoutFloat(std::string_view text, float& value)
{
    if (text.empty())
        return false;
    const char last = text.back();
    if (last == '+' || last == '-' || last == 'e' || last == 'E')
        return false;
    text = SkipPlus(text);
    float parsed = 0.0f;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // A number too large for a float, such as "1e50", sets an error code and is refused.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace Corvanth
