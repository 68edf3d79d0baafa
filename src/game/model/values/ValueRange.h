#pragma once
// A range of game values (an item's damage of one kind) and its text form, "2 to 7", or one
// number when both ends are equal. Numbers are read and written with "." whatever the locale.
// Plain values; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth::Model
{

// The ends are kept as given: a minimum above the maximum stays so.
struct ValueRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;

    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// The text before the first " to " is the minimum and the text after it the maximum, each read
// as its longest leading number (0 when there is none); without " to " both ends are the text.
ValueRange ParseValueRange(std::string_view text);
// Each end as FloatToString writes it.
std::string FormatValueRange(const ValueRange& range);

namespace LegacyImport
{

// The whole-number form that the data converters write.
std::string FormatRange(std::int32_t minimum, std::int32_t maximum);

} // namespace LegacyImport

} // namespace Corvanth::Model
