#pragma once
// Strict number reading for layout attributes and margin texts: the whole text must be the number,
// with no blanks, whatever the locale. Plain functions; any thread.

#include <cstdint>
#include <string_view>

namespace Corvanth
{

// An optional sign and decimal digits within the signed 32-bit range.
bool TryParseLayoutInt(std::string_view text, std::int32_t& value);
// An optional sign and decimal digits; a leading "-" negates modulo 2^32.
bool TryParseLayoutUnsigned(std::string_view text, std::uint32_t& value);
// A decimal floating-point text with an optional sign; a text ending in a sign or an exponent
// letter is refused.
bool TryParseLayoutFloat(std::string_view text, float& value);

} // namespace Corvanth
