#pragma once
// Conversions and formatting over the engine's two kinds of text: wide text (UTF-16 code units,
// handled one unit at a time, never paired) and narrow byte strings (UTF-8, Latin-1 or ASCII as
// each function says). Stateless apart from the formatting locale; any thread may call it.
// Number parsing and printing never follow LC_NUMERIC: "." is always the decimal point.

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <string_view>

namespace Corvanth
{

// Character and whole-text tests.
bool IsWhiteSpace(char16_t unit);
bool IsWhiteSpaceByte(unsigned char byte);
bool IsAsciiChar(char16_t unit);
bool IsLatin1Char(char16_t unit);
bool IsWhiteSpaceText(std::u16string_view text);
bool IsAsciiText(std::u16string_view text);
bool IsLatin1Text(std::u16string_view text);
bool IsEmailLike(std::u16string_view text);
bool IsValidUtf8(const unsigned char* bytes, std::size_t count);
bool IsValidUtf8(std::string_view bytes);
bool IsNumberText(std::u16string_view text, bool allowFraction, bool allowNegative);
// The pattern (Boost syntax) must match the whole text.
bool RegexMatch(const std::string& text, const std::string& pattern);
bool RegexMatchWide(std::u16string_view text, std::u16string_view pattern);

// Encodings.
std::string ToUtf8(std::u16string_view text);
void ToUtf8Into(std::u16string_view text, std::string& out);
std::u16string FromUtf8(std::string_view bytes);
std::u16string FromUtf8Lenient(std::string_view bytes, bool lenient);
std::u16string DecodeUtf8(const char* bytes, std::size_t count, bool lenient);
std::string ToLatin1(std::u16string_view text);
void ToLatin1Into(std::u16string_view text, std::string& out);
std::u16string FromLatin1(std::string_view bytes);
// The same UTF-8 conversions one byte or unit at a time, without the ASCII block loops: the
// reference the fast ones are checked against (tests, differential fuzzer). Same results.
std::string ToUtf8Plain(std::u16string_view text);
std::u16string DecodeUtf8Plain(const char* bytes, std::size_t count, bool lenient);
bool IsValidUtf8Plain(const unsigned char* bytes, std::size_t count);

// Cleaning, case and splitting.
std::u16string Trim(std::u16string_view text);
std::u16string TrimStart(std::u16string_view text);
std::u16string TrimEnd(std::u16string_view text);
std::string TrimNarrow(std::string_view text);
std::string TrimStartNarrow(std::string_view text);
std::string TrimEndNarrow(std::string_view text);
std::u16string TrimTrailingNuls(std::u16string_view text);
std::u16string SanitizeText(std::u16string_view text, bool mapFullwidth, bool newlineToSpace);
std::u16string ToLowerAscii(std::u16string_view text);
std::u16string ToUpperAscii(std::u16string_view text);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
// Byte comparisons that fold only A-Z, so names compare the same whatever the locale.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool LessIgnoreAsciiCase(std::string_view a, std::string_view b);
std::u16string ToTitleCase(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
bool StripPrefix(std::u16string& text, std::u16string_view prefix);
bool StripPrefix(std::string& text, std::string_view prefix);
bool SplitAtChar(std::u16string_view text, char16_t separator, std::u16string& before, std::u16string& after);
bool SplitAtChar(std::string_view text, char separator, std::string& before, std::string& after);
bool SplitAtChar(std::u16string_view text, std::u16string_view separator, std::u16string& before,
                 std::u16string& after);
bool SplitAtChar(std::string_view text, std::string_view separator, std::string& before, std::string& after);
// Splits at the first character of the text that is in the set; separator is 0 when there is none.
bool SplitAtAny(std::u16string_view text, std::u16string_view set, std::u16string& before,
                std::u16string& after, char16_t& separator);
bool SplitAtAny(std::string_view text, std::string_view set, std::string& before, std::string& after,
                char& separator);
std::size_t CountCharsInSet(std::u16string_view text, std::u16string_view set);
std::size_t CountCharsInSet(std::string_view text, std::string_view set);
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// As ReplaceAll, but occurrences inside an open brace are kept.
std::u16string ReplaceOutsideBraces(std::u16string_view text, std::u16string_view from,
                                    std::u16string_view to);
void RemoveSpaces(std::u16string& text);
void SpacesToThinSpaces(std::u16string& text);
std::string ToIdentifierKey(std::u16string_view text);

// Numbers to text and back.
std::string IntToString(int value);
std::string UIntToString(unsigned value);
std::u16string IntToWString(int value);
std::u16string UIntToWString(unsigned value);
std::u16string Int64ToWString(std::int64_t value);
std::u16string UInt64ToWString(std::uint64_t value);
std::string FloatToString(float value);
std::u16string FloatToWString(float value);
std::string DoubleToString(double value);
std::u16string DoubleToWString(double value);
std::u16string BoolToWString(bool value);
// Written with the user's locale (see SetUserLocale); plain spaces become U+2009.
std::u16string FormatGroupedInteger(std::int64_t value);
std::u16string FormatFixed2(float value);
bool ParseBool(std::u16string_view text);
int ParseInt(std::u16string_view text);
std::int64_t ParseInt64(std::u16string_view text);
double ParseDouble(std::u16string_view text);
float ParseFloatWide(std::u16string_view text);
bool TryParseInt(std::u16string_view text, int& value);
bool TryParseDouble(std::u16string_view text, double& value);
bool TryParseFloat(std::u16string_view text, float& value);
float ParseFloat(std::string_view text);
int ParseInt(std::string_view text);
std::int64_t ParseInt64(std::string_view text);
double ParseDouble(std::string_view text);

// The locale that digit grouping uses; the user's default locale until replaced (tests pin it).
void SetUserLocale(const std::locale& locale);
std::locale GetUserLocale();

// Named placeholders: every "{name}" in the text is replaced by the value.
void ReplacePlaceholder(std::u16string& text, std::u16string_view name, std::u16string_view value);
void ReplacePlaceholderUtf8(std::u16string& text, std::u16string_view name, std::string_view value);
void ReplacePlaceholderLatin1(std::u16string& text, std::u16string_view name, std::string_view value);
void ReplacePlaceholderInt(std::u16string& text, std::u16string_view name, int value);
void ReplacePlaceholderUInt(std::u16string& text, std::u16string_view name, unsigned value);
void ReplacePlaceholderFloat(std::u16string& text, std::u16string_view name, float value);
void ReplacePlaceholderGroupedInt(std::u16string& text, std::u16string_view name, std::int64_t value);

} // namespace Corvanth
