/*
 * Converts text between UTF-16, UTF-8 and Latin-1, and parses, formats, trims, splits and replaces
 * it. The UTF-8 conversions choose at run time between AVX-512 blocks and smaller blocks, and
 * leave what a block cannot take to EncodeUnit and DecodeSequence, which define the result. Narrow
 * and wide overloads mostly share one template in the unnamed namespace. Parsing of fractions is
 * tied to the "C" locale, while the grouped and two-decimal formats use a replaceable user locale,
 * the one piece of changeable shared state, kept under its own lock.
 */
#include "core/Text.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <sstream>

#if defined(__x86_64__)
#include <immintrin.h>
// The AVX-512 functions are compiled in on x86-64 whatever the build's target flags, and used only
// after a check of the running processor.
#define VELMOR_X86_DISPATCH 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvanth
{

namespace
{

// Stands in for the plain space in numbers formatted for the user; RemoveSpaces takes it out again
// before parsing.
constexpr char16_t kThinSpace = 0x2009;

// Bjoern Hoehrmann's UTF-8 automaton: 256 byte classes, then transitions in multiples of 12.
constexpr unsigned char kUtf8Automaton[] = {
    // byte classes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,   //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,   //
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   //
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, //
    // transitions
    0, 12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
    12, 0, 12, 12, 12, 12, 12, 0, 12, 0, 12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12,    //
    12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12, //
    12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12, 12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12, //
    12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,                                                 //
};
// The validators stop as soon as the automaton reaches this state.
constexpr unsigned kUtf8Reject = 12;

// The conversions skip ASCII runs a block at a time: 16 bytes or units with SSE2, else a
// 64-bit word (8 bytes or 4 units). In between, well-formed two- and three-byte forms take a
// branch-free step and everything else the same one-at-a-time step as the plain conversions
// (the ...Plain functions, which the tests and the differential fuzzer compare against).
static_assert(std::endian::native == std::endian::little, "the word loads assume little-endian order");

// The top bit of each of eight bytes; a byte is ASCII exactly when its top bit is clear.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// ASCII units in a row after which encoding goes on a block at a time.
constexpr std::size_t kAsciiRunForBlocks = 4;

// Leading ASCII bytes of the next block of bytes; 0 when fewer than 8 bytes are left.
[[gnu::always_inline]] inline std::size_t AsciiPrefix(const unsigned char* bytes, std::size_t available)
{
#if defined(__SSE2__)
    if (available >= 16)
    {
        // Bit k of the mask is the top bit of byte k, so the trailing zeros count the leading
        // ASCII bytes: a mask of 0x0008 gives 3.
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
        return mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    if (available >= 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        word &= kHighBits;
        // The lowest bit left belongs to the first byte that is not ASCII. For byte 3 that is bit
        // 31, and 31 / 8 = 3.
        return word == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(word)) / 8;
    }
    return 0;
}

// As AsciiPrefix, also widening the block into units at out; the whole block is written, so
// out needs room for as many units as the block has bytes.
[[gnu::always_inline]] inline std::size_t WidenAsciiPrefix(const unsigned char* bytes, std::size_t available,
                                                           char16_t* out)
{
#if defined(__SSE2__)
    if (available >= 16)
    {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        // Interleaving with zero bytes makes each byte a little-endian unit. Units written past
        // the returned count are not decoded text; the caller overwrites them or cuts them off.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, _mm_setzero_si128()));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(block));
        return mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    if (available >= 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        // Byte k of the word is the k-th byte of the text, given the little-endian load.
        for (std::size_t k = 0; k < 8; ++k)
            out[k] = static_cast<char16_t>((word >> (8 * k)) & 0xFF);
        word &= kHighBits;
        return word == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(word)) / 8;
    }
    return 0;
}

// Leading ASCII units of the next block of units (16, else 4; 0 when fewer than 4 are left),
// narrowed into bytes at out; the whole block is written, so out needs room for as many bytes as
// the block has units.
[[gnu::always_inline]] inline std::size_t NarrowAsciiPrefix(const char16_t* units, std::size_t available,
                                                            char* out)
{
#if defined(__SSE2__)
    if (available >= 16)
    {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
        // The saturating pack leaves units below 0x80 as they are. What it makes of larger units
        // lies past the returned count and is overwritten or cut off later.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
        // 0xFFFF where a unit is ASCII, one byte per unit after packing.
        __m128i asciiLow = _mm_cmpeq_epi16(_mm_srli_epi16(low, 7), _mm_setzero_si128());
        __m128i asciiHigh = _mm_cmpeq_epi16(_mm_srli_epi16(high, 7), _mm_setzero_si128());
        // The packed comparison has a set bit for each ASCII unit; inverted, its lowest set bit
        // marks the first unit that is not ASCII.
        auto mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(asciiLow, asciiHigh))) & 0xFFFF;
        return mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    if (available >= 4)
    {
        std::uint64_t word;
        std::memcpy(&word, units, sizeof word);
        // Little-endian: unit k sits in bits 16k..16k+15.
        auto packed = static_cast<std::uint32_t>((word & 0xFF) | ((word >> 8) & 0xFF00) |
                                                 ((word >> 16) & 0xFF0000) | ((word >> 24) & 0xFF000000));
        std::memcpy(out, &packed, sizeof packed);
        // Keeps bits 7 to 15 of each unit, which are all zero for ASCII. If unit 2 is the first
        // other one, the lowest bit left is between 39 and 47, and dividing by 16 gives 2.
        word &= 0xFF80FF80FF80FF80ull;
        return word == 0 ? 4 : static_cast<std::size_t>(std::countr_zero(word)) / 16;
    }
    return 0;
}

// Writes one unit as UTF-8 and returns the byte count. Surrogates are encoded one by one, so a
// pair becomes two three-byte sequences.
[[gnu::always_inline]] inline std::size_t EncodeUnit(char16_t unit, char* out)
{
    if (unit < 0x80)
    {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800)
    {
        // Five bits go into the lead byte and six into the next: U+00E9 becomes C3 A9.
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    // Four, six and six bits: U+20AC becomes E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

// Decodes the sequence at data[i] into *out and moves past both. Returns false where lenient
// decoding ends the text; throws where strict decoding fails. Continuation bytes are not
// checked, overlong forms throw in both modes, and four-byte forms are refused.
constexpr bool IsContinuation(unsigned byte)
{
    // Continuation bytes have the top bits 10, that is 0x80 to 0xBF.
    return (byte & 0xC0u) == 0x80u;
}

// A lead byte whose sequence breaks off before a byte that is no continuation: strict decoding
// refuses it; lenient decoding shows one replacement character for the bytes that began it and
// goes on at the byte that broke it, which would otherwise vanish inside the sequence.
inline bool BrokenSequence(std::size_t& i, std::size_t begun, char16_t*& out, bool lenient)
{
    if (!lenient)
        throw UnicodeException("Unsupported UTF-8 code sequence.");
    *out++ = u'\uFFFD';
    // In E2 82 41, two bytes began the sequence, so one replacement character stands for both and
    // decoding goes on at 41.
    i += begun;
    return true;
}

// Needs i < count, which the calling loops check. A false return leaves i and out as they were, so
// the caller can cut its output at out.
[[gnu::always_inline]] inline bool DecodeSequence(const unsigned char* data, std::size_t count,
                                                  std::size_t& i, char16_t*& out, bool lenient)
{
    unsigned lead = data[i];
    if (lead < 0x80)
    {
        *out++ = static_cast<char16_t>(lead);
        i += 1;
        return true;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        if (i + 1 >= count)
        {
            if (lenient)
                return false;
            throw UnicodeException("Incomplete UTF-8 code sequence.");
        }
        if (!IsContinuation(data[i + 1]))
            return BrokenSequence(i, 1, out, lenient);
        unsigned unit = ((lead & 0x1F) << 6) | (data[i + 1] & 0x3F);
        // Refuses the overlong leads C0 and C1: C1 81 would give 0x41, which has a one-byte form.
        if (unit < 0x80)
            throw UnicodeException("Unsupported UTF-8 code sequence.");
        *out++ = static_cast<char16_t>(unit);
        i += 2;
        return true;
    }
    if ((lead & 0xF0) == 0xE0)
    {
        if (i + 2 >= count)
        {
            if (lenient)
                return false;
            throw UnicodeException("Incomplete UTF-8 code sequence.");
        }
        // The second byte is tested before the third, so the replacement covers just the bytes
        // that really belong to the broken sequence.
        if (!IsContinuation(data[i + 1]))
            return BrokenSequence(i, 1, out, lenient);
        if (!IsContinuation(data[i + 2]))
            return BrokenSequence(i, 2, out, lenient);
        unsigned unit = ((lead & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F);
        // E0 9F BF would give 0x7FF, which fits in two bytes. Surrogate halves pass (ED A0 80
        // gives 0xD800), which lets the pairs that EncodeUnit writes as two sequences come back
        // unchanged.
        if (unit < 0x800)
            throw UnicodeException("Unsupported UTF-8 code sequence.");
        *out++ = static_cast<char16_t>(unit);
        i += 3;
        return true;
    }
    // Tested before the lenient exit, so a four-byte lead with fewer than three bytes after it
    // throws in both modes; with enough bytes after it, lenient decoding ends the text instead.
    if ((lead & 0xF8) == 0xF0 && i + 3 >= count)
        throw UnicodeException("Incomplete UTF-8 code sequence.");
    if (lenient)
        return false;
    throw UnicodeException("Unsupported UTF-8 code sequence.");
}

// Wide text handed to the C conversions: units above ASCII can never be part of a number.
std::string NarrowForParsing(std::u16string_view text)
{
    // Each unit becomes one byte, so positions match the wide text. The 0x7F put in for other
    // units stops the C conversions there: "12é" reads as 12, and the TryParse functions, which
    // need the whole text, refuse it.
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text)
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x7f');
    return narrow;
}

// Lets grouped numbers parse: "12 345", with a plain or a thin space, becomes "12345".
std::string WithoutSpaces(std::u16string_view text)
{
    std::u16string copy(text);
    RemoveSpaces(copy);
    return NarrowForParsing(copy);
}

locale_t NumericCLocale()
{
    // Created once, on first use, and kept for the life of the process.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

double StrToDouble(const char* begin, char** end)
{
    // The explicit locale keeps "." as the decimal point even if the process locale uses a comma.
    return strtod_l(begin, end, NumericCLocale());
}

std::u16string Widen(std::string_view ascii)
{
    // Copies char by char, which is right for ASCII only: where char is signed, a byte above 0x7F
    // would be sign-extended.
    return std::u16string(ascii.begin(), ascii.end());
}

// "%f": six decimals, always with "." whatever the process locale.
std::string FormatSixDecimals(double value)
{
    // The longest double needs 317 characters: a sign, 309 digits, the point and six decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Writes a value that lies within the tolerance of a whole number as an integer, and others with
// six decimals: 2.00005f at 0.0001 gives "2", and 2.5 gives "2.500000". A tiny negative value
// gives "0", without a sign. NaN fails the range test and goes to the six-decimal path.
template <typename Float>
std::string FormatNearInteger(Float value, Float tolerance)
{
    // Rounded in double: in float, x + 0.5 itself rounds for large x (8388609 + 0.5 became 8388610).
    const double wide = static_cast<double>(value);
    // Halves round away from zero: 2.5 to 3 and -2.5 to -3.
    const double rounded = wide > 0 ? std::floor(wide + 0.5) : std::ceil(wide - 0.5);
    // Values past the integer range are never written as integers.
    if (rounded >= -2147483648.0 && rounded < 2147483648.0)
    {
        // The range test above makes this cast well defined.
        int integer = static_cast<int>(rounded);
        if (std::fabs(static_cast<Float>(integer) - value) < tolerance)
            return std::to_string(integer);
    }
    return FormatSixDecimals(static_cast<double>(value));
}

std::mutex g_localeLock;
// Owned here and guarded by g_localeLock; null until the first SetUserLocale or GetUserLocale.
std::locale* g_userLocale = nullptr;

std::locale DefaultUserLocale()
{
    try
    {
        // Throws when the environment names a locale that is not installed; the classic locale
        // then serves, so that formatting still works.
        return std::locale("");
    }
    catch (const std::runtime_error&)
    {
        return std::locale::classic();
    }
}

// wchar_t is 32-bit here: characters beyond the basic plane become surrogate pairs.
std::u16string FromWide(const std::wstring& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (wchar_t c : text)
    {
        auto code = static_cast<std::uint32_t>(c);
        if (code >= 0x10000 && code <= 0x10FFFF)
        {
            // For U+1F600 the remainder is 0xF600: its upper ten bits give D83D and its lower ten
            // DE00.
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            result.push_back(static_cast<char16_t>(code));
        }
    }
    return result;
}

// The locale decides grouping and decimal point. Only plain spaces become thin spaces afterwards;
// other separators that the locale uses stay as they are.
template <typename Value>
std::u16string FormatWithUserLocale(Value value, bool fixed2)
{
    std::wostringstream stream;
    stream.imbue(GetUserLocale());
    if (fixed2)
    {
        stream << std::fixed;
        stream.precision(2);
    }
    stream << value;
    std::u16string text = FromWide(stream.str());
    SpacesToThinSpaces(text);
    return text;
}

// Splits at the first occurrence and drops the separator. Without one, the whole text goes to
// before and after is emptied. An empty separator is found at position 0, so everything lands in
// after. The text should not be a view of before, which is written while the text is still to be
// read.
template <typename Char>
bool SplitAtText(std::basic_string_view<Char> text, std::basic_string_view<Char> separator,
                 std::basic_string<Char>& before, std::basic_string<Char>& after)
{
    std::size_t position = text.find(separator);
    if (position == std::basic_string_view<Char>::npos)
    {
        before.assign(text);
        after.clear();
        return false;
    }
    before.assign(text.substr(0, position));
    after.assign(text.substr(position + separator.size()));
    return true;
}

// Splits at the first character that occurs in the set and reports which one it was: "a=b;c" with
// the set ";=" gives "a", "b;c" and '='. Without a match the separator is set to 0.
template <typename Char>
bool SplitAtAnyOf(std::basic_string_view<Char> text, std::basic_string_view<Char> set,
                  std::basic_string<Char>& before, std::basic_string<Char>& after, Char& separator)
{
    std::size_t position = text.find_first_of(set);
    if (position == std::basic_string_view<Char>::npos)
    {
        before.assign(text);
        after.clear();
        separator = 0;
        return false;
    }
    separator = text[position];
    before.assign(text.substr(0, position));
    after.assign(text.substr(position + 1));
    return true;
}

template <typename Char>
std::size_t CountInSet(std::basic_string_view<Char> text, std::basic_string_view<Char> set)
{
    std::size_t count = 0;
    for (Char c : text)
    {
        // A character listed twice in the set still counts once.
        if (set.find(c) != std::basic_string_view<Char>::npos)
            ++count;
    }
    return count;
}

// One pass from left to right over the original text, so inserted text is never searched:
// replacing "a" by "aa" ends, and "aaa" with "aa" replaced by "b" gives "ba".
template <typename Char>
std::basic_string<Char> ReplaceEvery(std::basic_string_view<Char> text, std::basic_string_view<Char> from,
                                     std::basic_string_view<Char> to)
{
    std::basic_string<Char> result;
    // An empty pattern occurs nowhere; searching for it would never advance.
    if (from.empty())
        return std::basic_string<Char>(text);
    std::size_t start = 0;
    for (;;)
    {
        std::size_t position = text.find(from, start);
        if (position == std::basic_string_view<Char>::npos)
            break;
        result.append(text.substr(start, position - start));
        result.append(to);
        // Continues behind the whole match, so matches do not overlap.
        start = position + from.size();
    }
    result.append(text.substr(start));
    return result;
}

// Removes the prefix once, not repeatedly: "aab" without "a" is "ab". An empty prefix returns true
// and changes nothing.
template <typename Char>
bool StripLeading(std::basic_string<Char>& text, std::basic_string_view<Char> prefix)
{
    if (text.size() < prefix.size() || std::basic_string_view<Char>(text).substr(0, prefix.size()) != prefix)
        return false;
    text.erase(0, prefix.size());
    return true;
}

// In a text of nothing but spaces the first loop moves first up to last, the second then has
// nothing to do, and the result is empty.
template <typename Char, typename IsSpace>
std::basic_string<Char> TrimWith(std::basic_string_view<Char> text, bool start, bool end, IsSpace isSpace)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    if (start)
    {
        while (first < last && isSpace(text[first]))
            ++first;
    }
    if (end)
    {
        while (last > first && isSpace(text[last - 1]))
            --last;
    }
    return std::basic_string<Char>(text.substr(first, last - first));
}

bool IsNarrowSpace(char c)
{
    return IsWhiteSpaceByte(static_cast<unsigned char>(c));
}

} // namespace

// The zero unit counts as white space, so Trim also removes NULs at the ends, and ToTitleCase
// starts a new word after one.
bool IsWhiteSpace(char16_t unit)
{
    switch (unit)
    {
    case 0x0000:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return (unit >= 0x0009 && unit <= 0x000D) || (unit >= 0x2000 && unit <= 0x200A);
    }
}

// The byte values 0x85 and 0xA0 are spaces in Latin-1 but can be continuation bytes in UTF-8: "à"
// is C3 A0, and its last byte counts as a space here. The narrow trims built on this therefore
// suit Latin-1 or ASCII text.
bool IsWhiteSpaceByte(unsigned char byte)
{
    return byte == 0x00 || (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0x85 || byte == 0xA0;
}

bool IsAsciiChar(char16_t unit)
{
    return unit < 0x80;
}

bool IsLatin1Char(char16_t unit)
{
    return unit < 0x100;
}

// An empty text gives true, here and in the ASCII and Latin-1 tests below.
bool IsWhiteSpaceText(std::u16string_view text)
{
    for (char16_t unit : text)
    {
        if (!IsWhiteSpace(unit))
            return false;
    }
    return true;
}

bool IsAsciiText(std::u16string_view text)
{
    for (char16_t unit : text)
    {
        if (!IsAsciiChar(unit))
            return false;
    }
    return true;
}

bool IsLatin1Text(std::u16string_view text)
{
    for (char16_t unit : text)
    {
        if (!IsLatin1Char(unit))
            return false;
    }
    return true;
}

// A rough check on the first "@" alone, which must have something before and after it: "a@b@"
// passes and "@a@b" does not.
bool IsEmailLike(std::u16string_view text)
{
    if (text.size() < 3)
        return false;
    std::size_t at = text.find(u'@');
    return at != std::u16string_view::npos && at != 0 && at != text.size() - 1;
}

bool IsValidUtf8(const unsigned char* bytes, std::size_t count)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    unsigned state = 0;
    std::size_t i = 0;
    while (i < count)
    {
        // ASCII bytes keep the automaton in its start state: skip them a block at a time.
        if (state == 0 && bytes[i] < 0x80)
        {
            // Skipping is allowed only between sequences; inside one, an ASCII byte has to reach
            // the automaton to be refused.
            std::size_t ascii = AsciiPrefix(bytes + i, count - i);
            i += ascii;
            // With fewer than 8 bytes left the prefix is 0, and the automaton takes the byte so
            // that the loop still advances.
            if (ascii != 0)
                continue;
        }
        // The first 256 entries give the class of a byte; behind them, state plus class selects
        // the next state.
        state = kUtf8Automaton[256 + state + kUtf8Automaton[bytes[i]]];
        if (state == kUtf8Reject)
            return false;
        ++i;
    }
    return true;
}

bool IsValidUtf8Plain(const unsigned char* bytes, std::size_t count)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    unsigned state = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        state = kUtf8Automaton[256 + state + kUtf8Automaton[bytes[i]]];
        if (state == kUtf8Reject)
            return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes)
{
    // An empty view may hold a null pointer, which the pointer overload refuses, so it gets the
    // address of a real byte with a count of 0.
    static const unsigned char empty = 0;
    return IsValidUtf8(bytes.empty() ? &empty : reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
}

// Accepts digits with an optional leading "-" and an optional fraction, as the flags allow.
// "-12.5" passes with both flags; "12.", ".5", "+5" and an empty text never do.
bool IsNumberText(std::u16string_view text, bool allowFraction, bool allowNegative)
{
    std::size_t i = 0;
    // Moves i over a run of digits and tells whether there was at least one.
    auto digits = [&]
    {
        std::size_t start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (allowNegative && i < text.size() && text[i] == u'-')
        ++i;
    if (!digits())
        return false;
    if (allowFraction && i < text.size() && text[i] == u'.')
    {
        ++i;
        if (!digits())
            return false;
    }
    // Anything left over, such as a unit or a second point, makes the text no number.
    return i == text.size();
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    ToUtf8Into(text, out);
    return out;
}

#ifdef VELMOR_X86_DISPATCH
namespace
{

// The zero-masked forms with every lane set, because GCC 12 warns on the plain forms' undefined
// pass-through operand.
constexpr __mmask16 kAllUnits = 0xFFFF;
constexpr __mmask8 kAllQuads = 0xFF;
constexpr __mmask64 kAllBytes = ~0ull;

// Encodes whole blocks of 16 units with AVX-512: each unit becomes a word holding its one to three
// bytes, and a byte compress packs the bytes that are used. Every unit is encoded on its own, as
// EncodeUnit does (a surrogate half too). Returns the units consumed; writes up to 64 bytes past
// the last output, so out needs 16 bytes of room beyond three per unit.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) std::size_t
EncodeBlocksAvx512(const char16_t* src, std::size_t count, char*& out)
{
    const __m512i lowSix = _mm512_set1_epi32(0x3F);
    const __m512i continuation = _mm512_set1_epi32(0x80);
    const __m512i twoLead = _mm512_set1_epi32(0xC0);
    const __m512i threeLead = _mm512_set1_epi32(0xE0);
    const __m512i oneByte = _mm512_set1_epi32(0xFF);
    const __m512i twoBytes = _mm512_set1_epi32(0xFFFF);
    const __m512i threeBytes = _mm512_set1_epi32(0xFFFFFF);
    const __m512i asciiLimit = _mm512_set1_epi32(0x80);
    const __m512i twoLimit = _mm512_set1_epi32(0x800);
    char* dst = out;
    std::size_t i = 0;
    // Only full blocks are taken; up to 15 units are left for the caller to encode one at a time.
    for (; i + 16 <= count; i += 16)
    {
        // Each unit gets a 32-bit lane, which has room for its three bytes at most.
        const __m512i units = _mm512_maskz_cvtepu16_epi32(
            kAllUnits, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
        const __mmask16 ascii = _mm512_cmplt_epu32_mask(units, asciiLimit);
        // A block of pure ASCII needs no byte selection: its lanes are narrowed straight to 16
        // bytes.
        if (ascii == kAllUnits)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm512_maskz_cvtepi32_epi8(kAllUnits, units));
            dst += 16;
            continue;
        }
        const __mmask16 two = static_cast<__mmask16>(_mm512_cmplt_epu32_mask(units, twoLimit) & ~ascii);
        const __m512i last = _mm512_or_si512(_mm512_and_si512(units, lowSix), continuation);
        const __m512i middle = _mm512_or_si512(
            _mm512_and_si512(_mm512_maskz_srli_epi32(kAllUnits, units, 6), lowSix), continuation);
        // The lead byte sits lowest in the lane because the lowest byte is stored first: U+00E9
        // gives 0xA9C3, written as C3 A9. Lanes of another length hold meaningless values here,
        // which the blend below discards.
        const __m512i asTwo =
            _mm512_or_si512(_mm512_or_si512(_mm512_maskz_srli_epi32(kAllUnits, units, 6), twoLead),
                            _mm512_maskz_slli_epi32(kAllUnits, last, 8));
        // For U+20AC the lane becomes 0xAC82E2, written as E2 82 AC.
        const __m512i asThree =
            _mm512_or_si512(_mm512_or_si512(_mm512_maskz_srli_epi32(kAllUnits, units, 12), threeLead),
                            _mm512_or_si512(_mm512_maskz_slli_epi32(kAllUnits, middle, 8),
                                            _mm512_maskz_slli_epi32(kAllUnits, last, 16)));
        // A set mask bit picks the last operand: the unit itself for ASCII, else the two-byte form
        // where that fits, else the three-byte form.
        const __m512i words =
            _mm512_mask_blend_epi32(ascii, _mm512_mask_blend_epi32(two, asThree, asTwo), units);
        const __m512i used =
            _mm512_mask_blend_epi32(ascii, _mm512_mask_blend_epi32(two, threeBytes, twoBytes), oneByte);
        // One bit for each byte in use. Lanes of one, two and three bytes give the bit groups
        // 0001, 0011 and 0111, so the compress closes the gaps and the count is 6.
        const __mmask64 keep = _mm512_movepi8_mask(used);
        _mm512_storeu_si512(dst, _mm512_maskz_compress_epi8(keep, words));
        // The store wrote 64 bytes, but the position moves only over those in use, and the next
        // store covers the rest.
        dst += std::popcount(static_cast<std::uint64_t>(keep));
    }
    out = dst;
    return i;
}

// Decodes one block of 64 bytes at data with AVX-512 when every sequence in it is a well-formed
// one-, two- or three-byte form (continuation bytes exactly where the leads say, no overlong
// form): the leads are packed by a byte compress, with the one and two bytes after each, and
// each unit is built from its three. Sequences that run past the block are left for the next.
// Returns false, consuming nothing, where the block needs the one-at-a-time step; writes up to
// 64 units at out.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"))) bool
DecodeBlockAvx512(const unsigned char* data, char16_t*& out, std::size_t& consumed)
{
    const __m512i bytes = _mm512_loadu_si512(data);
    const __mmask64 high = _mm512_movepi8_mask(bytes);
    // A block of pure ASCII is widened in two halves of 32 bytes.
    if (high == 0)
    {
        _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(kAllQuads, bytes, 0)));
        _mm512_storeu_si512(out + 32,
                            _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(kAllQuads, bytes, 1)));
        out += 64;
        consumed = 64;
        return true;
    }
    // Marks the bytes whose top two bits are 10.
    const __mmask64 continuation =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(static_cast<char>(0xC0))),
                               _mm512_set1_epi8(static_cast<char>(0x80)));
    const __mmask64 atLeastC2 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC2)));
    const __mmask64 atLeastE0 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xE0)));
    const __mmask64 atLeastF0 = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF0)));
    // C0 and C1 are always overlong; F0 and above are four-byte forms or invalid.
    if ((high & ~continuation & ~atLeastC2) != 0 || atLeastF0 != 0)
        return false;
    const __mmask64 three = atLeastE0;
    const __mmask64 two = atLeastC2 & ~atLeastE0;
    // A sequence whose lead sits in the last two bytes runs past the block: end before it.
    std::uint64_t cut = 64;
    // Catches a two-byte lead at position 63 and a three-byte lead at 62 or 63. A three-byte lead
    // at 61 still fits, as its last byte is at 63.
    const std::uint64_t tail = ((two >> 63) & 1) | ((three >> 62) & 3);
    if (tail != 0)
        cut = (three >> 62) & 1 ? 62 : 63;
    // Shifting a 64-bit value by 64 is undefined, so the full block gets its mask separately.
    const std::uint64_t inside = cut == 64 ? ~0ull : (1ull << cut) - 1;
    // Continuation bytes exactly where the leads before the cut put them, none of which may
    // reach the cut.
    const std::uint64_t twoInside = two & inside;
    const std::uint64_t threeInside = three & inside;
    // Each lead predicts its continuation bytes: a two-byte lead at position 0 sets bit 1, a
    // three-byte lead sets bits 1 and 2. Any difference from the real ones is a missing or a stray
    // continuation byte.
    const std::uint64_t expected = (twoInside << 1) | (threeInside << 1) | (threeInside << 2);
    if ((expected & ~inside) != 0 || (continuation & inside) != expected)
        return false;
    // ASCII bytes count as leads too, so there is one set bit for each unit of output.
    const __mmask64 leads = ~continuation & inside;
    const __m512i index =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
                        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                        21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i one = _mm512_set1_epi8(1);
    // Position k now holds byte k + 1. The index wraps at the end of the block, but no sequence
    // inside the cut reads a wrapped byte.
    const __m512i next = _mm512_maskz_permutexvar_epi8(kAllBytes, _mm512_add_epi8(index, one), bytes);
    const __m512i afterNext =
        _mm512_maskz_permutexvar_epi8(kAllBytes, _mm512_add_epi8(index, _mm512_add_epi8(one, one)), bytes);
    // The same mask packs all three vectors, so slot n holds the n-th lead and the two bytes that
    // follow it.
    const __m512i first = _mm512_maskz_compress_epi8(leads, bytes);
    const __m512i second = _mm512_maskz_compress_epi8(leads, next);
    const __m512i third = _mm512_maskz_compress_epi8(leads, afterNext);
    const std::size_t units = static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(leads)));
    const __m512i lowSix = _mm512_set1_epi16(0x3F);
    char16_t* dst = out;
    // The units are built 32 at a time; the second round runs only when the block yields more than
    // 32.
    for (std::size_t half = 0; half * 32 < units; ++half)
    {
        const __m256i part0 = half == 0 ? _mm512_maskz_extracti64x4_epi64(kAllQuads, first, 0)
                                        : _mm512_maskz_extracti64x4_epi64(kAllQuads, first, 1);
        const __m256i part1 = half == 0 ? _mm512_maskz_extracti64x4_epi64(kAllQuads, second, 0)
                                        : _mm512_maskz_extracti64x4_epi64(kAllQuads, second, 1);
        const __m256i part2 = half == 0 ? _mm512_maskz_extracti64x4_epi64(kAllQuads, third, 0)
                                        : _mm512_maskz_extracti64x4_epi64(kAllQuads, third, 1);
        const __m512i b0 = _mm512_cvtepu8_epi16(part0);
        const __m512i b1 = _mm512_and_si512(_mm512_cvtepu8_epi16(part1), lowSix);
        const __m512i b2 = _mm512_and_si512(_mm512_cvtepu8_epi16(part2), lowSix);
        // The lead's value alone tells the length, since the earlier checks left only ASCII and
        // leads from C2 to EF in these slots.
        const __mmask32 isThree = _mm512_cmpge_epu16_mask(b0, _mm512_set1_epi16(0xE0));
        const __mmask32 isTwo = _mm512_cmpge_epu16_mask(b0, _mm512_set1_epi16(0xC0)) & ~isThree;
        const __m512i asTwo =
            _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
        // Shifted by 12 in a 16-bit lane, the upper half of the lead falls out: E2 leaves 0x2000.
        const __m512i asThree =
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
        // Three-byte forms below U+0800 are overlong (E0 followed by 80..9F).
        if ((_mm512_cmplt_epu16_mask(asThree, _mm512_set1_epi16(0x800)) & isThree) != 0)
            return false;
        _mm512_storeu_si512(
            dst + 32 * half,
            _mm512_mask_blend_epi16(isThree, _mm512_mask_blend_epi16(isTwo, b0, asTwo), asThree));
    }
    // The caller's position changes only here and in the ASCII case. A refusal in the second round
    // may already have written units, but the one-at-a-time step starts again at the old position
    // and overwrites them.
    out = dst + units;
    consumed = cut;
    return true;
}

// Asked once and remembered. The decoder needs AVX512-VBMI for its byte permute, which the encoder
// does without.
bool HasAvx512Decoder()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}

bool HasAvx512Encoder()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi2");
    return has;
}

} // namespace
#endif

void ToUtf8Into(std::u16string_view text, std::string& out)
{
    const char16_t* src = text.data();
    const std::size_t count = text.size();
    // Emptied first, so that growing the buffer does not copy the old contents; its capacity is
    // reused from call to call.
    out.clear();
#ifdef VELMOR_X86_DISPATCH
    if (HasAvx512Encoder())
    {
        // Three bytes for each unit at most, plus room for the 64-byte store of the last block,
        // which writes past its own output.
        out.resize(count * 3 + 64);
        char* dst = out.data();
        const std::size_t done = EncodeBlocksAvx512(src, count, dst);
        // Encodes the units that did not fill a block.
        for (std::size_t i = done; i < count; ++i)
            dst += EncodeUnit(src[i], dst);
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return;
    }
#endif
    out.resize(count * 3 + 1);
    char* dst = out.data();
    std::size_t i = 0;
    std::size_t asciiRun = 0;
    while (i < count)
    {
        char16_t unit = src[i++];
        if (unit >= 0x80)
        {
            // Branching on the length costs less here than choosing without a branch: the
            // pattern of lengths in real text repeats and is predicted.
            asciiRun = 0;
            dst += EncodeUnit(unit, dst);
            continue;
        }
        *dst++ = static_cast<char>(unit);
        // After a run of ASCII units, try the next ones a block at a time; the short runs of
        // mixed text (spaces, punctuation) are not worth a block load.
        if (++asciiRun >= kAsciiRunForBlocks && i < count)
        {
            std::size_t ascii;
            do
            {
                // A result below 4 ends the loop: either a unit that is not ASCII comes next or
                // fewer than 4 units are left. The units counted are still consumed, and the outer
                // loop goes on behind them.
                ascii = NarrowAsciiPrefix(src + i, count - i, dst);
                i += ascii;
                dst += ascii;
            } while (ascii >= 4);
            // Another full run of ASCII units is needed before the next block attempt.
            asciiRun = 0;
        }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

std::string ToUtf8Plain(std::u16string_view text)
{
    std::string out(text.size() * 3, '\0');
    char* dst = out.data();
    for (char16_t unit : text)
        dst += EncodeUnit(unit, dst);
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

// Strict decoding: malformed input throws instead of being shortened or replaced.
std::u16string FromUtf8(std::string_view bytes)
{
    return FromUtf8Lenient(bytes, false);
}

std::u16string FromUtf8Lenient(std::string_view bytes, bool lenient)
{
    // A default-made view has a null pointer, which DecodeUtf8 refuses; it is decoded as an empty
    // text instead.
    return DecodeUtf8(bytes.data() ? bytes.data() : "", bytes.size(), lenient);
}

std::u16string DecodeUtf8(const char* bytes, std::size_t count, bool lenient)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    // Every sequence yields one unit from at least one byte, so count units always suffice.
    std::u16string out(count, u'\0');
    char16_t* dst = out.data();
    std::size_t i = 0;
#ifdef VELMOR_X86_DISPATCH
    if (HasAvx512Decoder())
        while (count - i >= 64)
        {
            std::size_t consumed = 0;
            // A block may write 64 units. That fits, because dst is never further along than i and
            // at least 64 bytes are left.
            if (DecodeBlockAvx512(data + i, dst, consumed))
            {
                i += consumed;
                continue;
            }
            // A block with anything else goes one sequence at a time until past it.
            for (const std::size_t end = i + 64; i < end;)
                if (!DecodeSequence(data, count, i, dst, lenient))
                {
                    // Lenient decoding ends the text here and returns what came before.
                    out.resize(static_cast<std::size_t>(dst - out.data()));
                    return out;
                }
        }
#endif
    // Takes the rest after the AVX-512 blocks, or the whole text where the processor lacks them.
    while (i < count)
    {
        unsigned lead = data[i];
        if (lead >= 0x80)
        {
            // Well-formed two- and three-byte forms away from the end, without a branch on
            // their length (mixed text alternates them); everything else takes the full step.
            if (lead >= 0xC2 && lead < 0xF0 && count - i > 2)
            {
                // Two bytes after the lead are read even for a two-byte form, hence the test for
                // more than two bytes left. A shorter rest goes to DecodeSequence.
                const unsigned secondByte = data[i + 1];
                const unsigned thirdByte = data[i + 2];
                unsigned second = secondByte & 0x3Fu;
                unsigned third = thirdByte & 0x3Fu;
                bool three = lead >= 0xE0;
                // A byte that is no continuation belongs to the next character.
                const bool formed = IsContinuation(secondByte) && (!three || IsContinuation(thirdByte));
                unsigned unit =
                    three ? ((lead & 0x0Fu) << 12) | (second << 6) | third : ((lead & 0x1Fu) << 6) | second;
                // Overlong three-byte forms fail here and throw in DecodeSequence; overlong
                // two-byte forms are kept out by the lower limit C2.
                if (formed && (!three || unit >= 0x800))
                {
                    *dst++ = static_cast<char16_t>(unit);
                    i += three ? 3 : 2;
                    continue;
                }
            }
            if (!DecodeSequence(data, count, i, dst, lenient))
                break;
            continue;
        }
        // A single ASCII byte (a space between words) is not worth a block load.
        *dst++ = data[i++];
        if (i < count && data[i] < 0x80)
        {
            std::size_t ascii;
            do
            {
                // The whole block is written, up to 16 units, and fits because dst is never ahead
                // of i. A result below 8 ends the loop.
                ascii = WidenAsciiPrefix(data + i, count - i, dst);
                i += ascii;
                dst += ascii;
            } while (ascii >= 8);
        }
    }
    // The buffer was sized for pure ASCII; longer sequences leave part of it unused.
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

std::u16string DecodeUtf8Plain(const char* bytes, std::size_t count, bool lenient)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::u16string out(count, u'\0');
    char16_t* dst = out.data();
    std::size_t i = 0;
    // DecodeSequence advances both positions itself, so the loop needs no body.
    while (i < count && DecodeSequence(data, count, i, dst, lenient))
    {
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

std::string ToLatin1(std::u16string_view text)
{
    std::string out;
    ToLatin1Into(text, out);
    return out;
}

void ToLatin1Into(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (char16_t unit : text)
        out.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
}

std::u16string FromLatin1(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    // Without the cast a signed char would be sign-extended, and the byte E9 would become U+FFE9
    // instead of U+00E9.
    for (char byte : bytes)
        out.push_back(static_cast<unsigned char>(byte));
    return out;
}

std::u16string Trim(std::u16string_view text)
{
    return TrimWith(text, true, true, IsWhiteSpace);
}

std::u16string TrimStart(std::u16string_view text)
{
    return TrimWith(text, true, false, IsWhiteSpace);
}

std::u16string TrimEnd(std::u16string_view text)
{
    return TrimWith(text, false, true, IsWhiteSpace);
}

std::string TrimNarrow(std::string_view text)
{
    return TrimWith(text, true, true, IsNarrowSpace);
}

std::string TrimStartNarrow(std::string_view text)
{
    return TrimWith(text, true, false, IsNarrowSpace);
}

std::string TrimEndNarrow(std::string_view text)
{
    return TrimWith(text, false, true, IsNarrowSpace);
}

// Removes zero units at the end only; zeros inside the text and spaces stay.
std::u16string TrimTrailingNuls(std::u16string_view text)
{
    return TrimWith(text, false, true, [](char16_t unit) { return unit == 0; });
}

// Puts out exactly one unit for each unit read, so positions and length are kept.
std::u16string SanitizeText(std::u16string_view text, bool mapFullwidth, bool newlineToSpace)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        if (mapFullwidth && c >= 0xFF01 && c <= 0xFF5E)
        {
            // The fullwidth forms lie 0xFEE0 above their ASCII counterparts: U+FF21 becomes "A".
            out.push_back(static_cast<char16_t>(c - 0xFEE0));
            continue;
        }
        // Blanks the control characters, tab included, but keeps a newline unless told otherwise.
        // The range from 0xD800 covers surrogates and the private use area, so a character made of
        // a surrogate pair turns into two spaces.
        bool blank = (c < 0x20 && c != 0x0A) || c == 0x00A0 || c == 0x2060 || c == 0x0085 ||
                     (c >= 0xD800 && c <= 0xF8FF) || c >= 0xFFEF || (c == 0x0A && newlineToSpace);
        out.push_back(blank ? u' ' : c);
    }
    return out;
}

// Changes A to Z only, which lie 32 below their small letters; "É" stays, whatever the locale. The
// other ASCII case functions work the same way.
std::u16string ToLowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return out;
}

std::u16string ToUpperAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
    {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    }
    return out;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return out;
}

namespace
{

// The result is unsigned, so that bytes from 0x80 up sort after ASCII; as signed values they would
// sort before it.
unsigned char FoldAscii(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

} // namespace

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Orders by the folded bytes, with a text before its own longer continuations. Two texts of which
// neither is less are equal under EqualsIgnoreAsciiCase, so the two functions can be used
// together.
bool LessIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
}

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return out;
}

// Raises the first letter after white space and lowers the rest: "hELLO wORLD" gives "Hello
// World". Other characters start no word, so "o'NEIL" becomes "O'neil".
std::u16string ToTitleCase(std::u16string_view text)
{
    std::u16string out(text);
    bool wordStart = true;
    for (char16_t& c : out)
    {
        if (wordStart && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (!wordStart && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        wordStart = IsWhiteSpace(c);
    }
    return out;
}

// Folds ASCII letters only: "É" and "é" count as different.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return ToLowerAscii(a) == ToLowerAscii(b);
}

bool StripPrefix(std::u16string& text, std::u16string_view prefix)
{
    return StripLeading(text, prefix);
}

bool StripPrefix(std::string& text, std::string_view prefix)
{
    return StripLeading(text, prefix);
}

bool SplitAtChar(std::u16string_view text, char16_t separator, std::u16string& before, std::u16string& after)
{
    // The view covers the parameter itself, which lives until the call returns.
    return SplitAtText(text, std::u16string_view(&separator, 1), before, after);
}

bool SplitAtChar(std::string_view text, char separator, std::string& before, std::string& after)
{
    return SplitAtText(text, std::string_view(&separator, 1), before, after);
}

// Looks for the separator as a whole text; SplitAtAny is the one that takes a set of single
// characters.
bool SplitAtChar(std::u16string_view text, std::u16string_view separator, std::u16string& before,
                 std::u16string& after)
{
    return SplitAtText(text, separator, before, after);
}

bool SplitAtChar(std::string_view text, std::string_view separator, std::string& before, std::string& after)
{
    return SplitAtText(text, separator, before, after);
}

bool SplitAtAny(std::u16string_view text, std::u16string_view set, std::u16string& before,
                std::u16string& after, char16_t& separator)
{
    return SplitAtAnyOf(text, set, before, after, separator);
}

bool SplitAtAny(std::string_view text, std::string_view set, std::string& before, std::string& after,
                char& separator)
{
    return SplitAtAnyOf(text, set, before, after, separator);
}

std::size_t CountCharsInSet(std::u16string_view text, std::u16string_view set)
{
    return CountInSet(text, set);
}

std::size_t CountCharsInSet(std::string_view text, std::string_view set)
{
    return CountInSet(text, set);
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    return ReplaceEvery(text, from, to);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    return ReplaceEvery(text, from, to);
}

// Replaces matches except those after an open "{": in "x {x} x", replacing "x" by "y" gives "y {x}
// y".
std::u16string ReplaceOutsideBraces(std::u16string_view text, std::u16string_view from,
                                    std::u16string_view to)
{
    std::u16string out(text);
    if (from.empty())
        return out;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t position = out.find(from, start);
        if (position == std::u16string::npos)
            return out;
        // Worked out anew from the start of the text for each match. Braces are not counted, so
        // one "}" closes all that are open, and in "{a{b}c}" the "c" counts as outside.
        bool insideBrace = false;
        for (std::size_t i = 0; i < position; ++i)
        {
            if (out[i] == u'{')
                insideBrace = true;
            else if (out[i] == u'}')
                insideBrace = false;
        }
        if (insideBrace)
        {
            start = position + from.size();
            continue;
        }
        out.replace(position, from.size(), to);
        // The search goes on behind the inserted text, which is therefore not replaced again;
        // braces inside it do count for later matches.
        start = position + to.size();
    }
}

// Takes out thin and plain spaces only; a no-break space, for one, stays.
void RemoveSpaces(std::u16string& text)
{
    std::erase(text, kThinSpace);
    std::erase(text, u' ');
}

void SpacesToThinSpaces(std::u16string& text)
{
    for (char16_t& c : text)
    {
        if (c == u' ')
            c = kThinSpace;
    }
}

std::string ToIdentifierKey(std::u16string_view text)
{
    // Fullwidth letters and digits become ASCII first, so both spellings give the same key.
    std::u16string clean = SanitizeText(text, true, false);
    std::string key;
    key.reserve(clean.size());
    std::size_t i = 0;
    while (i < clean.size())
    {
        char16_t c = clean[i];
        if (IsWhiteSpace(c))
        {
            if (i == 0)
            {
                ++i;
                continue;
            }
            std::size_t runEnd = i;
            while (runEnd < clean.size() && IsWhiteSpace(clean[runEnd]))
                ++runEnd;
            // A run of white space inside the text becomes one space, and a run at the end adds
            // nothing.
            if (runEnd < clean.size())
                key.push_back(' ');
            i = runEnd;
            continue;
        }
        // Letters are lowered, digits kept, and anything else is written as its number between
        // underscores: "Sword+1" gives "sword_43_1". The underscore itself becomes "_95_", so it
        // cannot be mistaken for an escape.
        if (c >= u'A' && c <= u'Z')
            key.push_back(static_cast<char>(c + 32));
        else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key.push_back(static_cast<char>(c));
        else
            key += "_" + std::to_string(static_cast<unsigned>(c)) + "_";
        ++i;
    }
    return key;
}

std::string IntToString(int value)
{
    return std::to_string(value);
}

std::string UIntToString(unsigned value)
{
    return std::to_string(value);
}

std::u16string IntToWString(int value)
{
    return Widen(std::to_string(value));
}

std::u16string UIntToWString(unsigned value)
{
    return Widen(std::to_string(value));
}

std::u16string Int64ToWString(std::int64_t value)
{
    return Widen(std::to_string(value));
}

std::u16string UInt64ToWString(std::uint64_t value)
{
    return Widen(std::to_string(value));
}

// 3.00005f gives "3" and 1.5f gives "1.500000".
std::string FloatToString(float value)
{
    return FormatNearInteger(value, 0.0001f);
}

std::u16string FloatToWString(float value)
{
    return Widen(FloatToString(value));
}

std::string DoubleToString(double value)
{
    // The tolerance is the single-precision constant 1e-5 widened to double.
    return FormatNearInteger(value, static_cast<double>(1e-5f));
}

std::u16string DoubleToWString(double value)
{
    return Widen(DoubleToString(value));
}

std::u16string BoolToWString(bool value)
{
    return value ? u"True" : u"False";
}

void SetUserLocale(const std::locale& locale)
{
    std::lock_guard lock(g_localeLock);
    // The new locale is stored before the old one is deleted, so a failed allocation leaves the
    // old one in use. Callers of GetUserLocale hold copies and are not affected.
    std::locale* previous = g_userLocale;
    g_userLocale = new std::locale(locale);
    delete previous;
}

// Returns a copy, made under the lock, so a later SetUserLocale cannot pull it away. The first
// call without a locale set takes the environment's.
std::locale GetUserLocale()
{
    std::lock_guard lock(g_localeLock);
    if (!g_userLocale)
        g_userLocale = new std::locale(DefaultUserLocale());
    return *g_userLocale;
}

// In a locale that groups thousands with a plain space, 1234567 comes out as "1 234 567" with thin
// spaces.
std::u16string FormatGroupedInteger(std::int64_t value)
{
    return FormatWithUserLocale(static_cast<long long>(value), false);
}

std::u16string FormatFixed2(float value)
{
    return FormatWithUserLocale(static_cast<double>(value), true);
}

bool ParseBool(std::u16string_view text)
{
    // Matches exactly what BoolToWString writes; "true" and "1" are false.
    return text == u"True";
}

int ParseInt(std::u16string_view text)
{
    // The temporary string lives until the call returns, so the view of it stays valid.
    return ParseInt(std::string_view(WithoutSpaces(text)));
}

std::int64_t ParseInt64(std::u16string_view text)
{
    return ParseInt64(std::string_view(WithoutSpaces(text)));
}

double ParseDouble(std::u16string_view text)
{
    return ParseDouble(std::string_view(WithoutSpaces(text)));
}

float ParseFloatWide(std::u16string_view text)
{
    return static_cast<float>(ParseDouble(text));
}

// Refuses texts with anything after the digits or outside the range of int, such as "12x" and
// "3000000000", and then leaves value untouched. Spaces are taken out first, so "1 000" gives
// 1000.
bool TryParseInt(std::u16string_view text, int& value)
{
    std::string narrow = WithoutSpaces(text);
    char* end = nullptr;
    // The C conversions set errno on failure but never clear it, so an old ERANGE would look like
    // a new one.
    errno = 0;
    long long parsed = std::strtoll(narrow.c_str(), &end, 10);
    if (errno == ERANGE || end != narrow.c_str() + narrow.size() || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Unlike TryParseInt, this keeps spaces, so "1 000" is refused. The forms that strtod knows are
// accepted, among them "1e3" and "inf"; a value too large for a double, such as "1e999", is
// refused.
bool TryParseDouble(std::u16string_view text, double& value)
{
    std::string narrow = NarrowForParsing(text);
    char* end = nullptr;
    errno = 0;
    double parsed = StrToDouble(narrow.c_str(), &end);
    if (errno == ERANGE || end != narrow.c_str() + narrow.size())
        return false;
    value = parsed;
    return true;
}

bool TryParseFloat(std::u16string_view text, float& value)
{
    // Parsed into a local first, so that value keeps its content on failure.
    double parsed = 0;
    if (!TryParseDouble(text, parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

float ParseFloat(std::string_view text)
{
    return static_cast<float>(ParseDouble(text));
}

// For example, "99999999999" gives INT_MAX.
int ParseInt(std::string_view text)
{
    std::int64_t value = ParseInt64(text);
    // Out-of-range texts saturate instead of wrapping.
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

std::int64_t ParseInt64(std::string_view text)
{
    // The copy supplies the terminating zero that strtoll needs and a view may lack. Parsing stops
    // at the first character that does not fit: "12abc" gives 12, and a text without leading
    // digits gives 0.
    std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

double ParseDouble(std::string_view text)
{
    // Copied for the terminating zero, as in ParseInt64. A comma ends the number, so "1,5" gives
    // 1.
    std::string copy(text);
    return StrToDouble(copy.c_str(), nullptr);
}

// Replaces each "{name}" in the text. The inserted value is not searched in this call, but a later
// call for another name does search it, so the order of calls matters when values contain braces.
void ReplacePlaceholder(std::u16string& text, std::u16string_view name, std::u16string_view value)
{
    std::u16string pattern;
    pattern.reserve(name.size() + 2);
    pattern.push_back(u'{');
    pattern.append(name);
    pattern.push_back(u'}');
    text = ReplaceAll(text, pattern, value);
}

void ReplacePlaceholderUtf8(std::u16string& text, std::u16string_view name, std::string_view value)
{
    // Decoded strictly and before the replacement, so a malformed value throws and leaves the text
    // unchanged.
    ReplacePlaceholder(text, name, FromUtf8(value));
}

void ReplacePlaceholderLatin1(std::u16string& text, std::u16string_view name, std::string_view value)
{
    // Any byte is valid Latin-1, so this variant has no decoding failure.
    ReplacePlaceholder(text, name, FromLatin1(value));
}

void ReplacePlaceholderInt(std::u16string& text, std::u16string_view name, int value)
{
    ReplacePlaceholder(text, name, IntToWString(value));
}

void ReplacePlaceholderUInt(std::u16string& text, std::u16string_view name, unsigned value)
{
    ReplacePlaceholder(text, name, UIntToWString(value));
}

void ReplacePlaceholderFloat(std::u16string& text, std::u16string_view name, float value)
{
    ReplacePlaceholder(text, name, FloatToWString(value));
}

void ReplacePlaceholderGroupedInt(std::u16string& text, std::u16string_view name, std::int64_t value)
{
    ReplacePlaceholder(text, name, FormatGroupedInteger(value));
}

} // namespace Corvanth
