/*
 * Keeps a code of up to 12 bytes inside the object and a longer one in a heap buffer it owns;
 * m_length alone tells which union member is in use, so it must change together with the storage.
 * Copies and new contents of arbitrary length go through SetBytes, while moves hand over the raw
 * storage. The first byte or a three-byte prefix selects the kind, and the getters decode the
 * remaining bytes on each call. IsInert builds on those decoders, and FromField and ToField
 * convert to and from the fixed map field.
 */
#include "TileCode.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>

namespace Corvanth
{
namespace
{

// A colour level as one capital letter, 0-4 "A" up to 249-255 "Z".
char ColorLetter(std::int32_t level)
{
    level = std::clamp(level, 0, 255);
    // Adding 6 makes decoded levels stable: M decodes to 12 * 255 / 25 = 122, and (122 + 6) * 25 /
    // 255 gives 12, M again. Without it, the truncation in ColorLevel would lower the letter at
    // each round trip.
    return static_cast<char>('A' + (level + 6) * 25 / 255);
}

std::int32_t ColorLevel(std::uint8_t letter)
{
    if (letter < 'A' || letter > 'Z')
        return 0;
    return (letter - 'A') * 255 / 25;
}

// The number at the start of the text as the C library's text-to-number reading takes it: leading
// white space and a sign, then a decimal number; 0 when there is none. Never follows the locale.
float ReadLeadingNumber(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
        negative = text[start++] == '-';
    // from_chars accepts a minus itself, so without this test "+-5" would be read as -5.
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
        return 0.0f;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0.0f;
    return static_cast<float>(negative ? -value : value);
}

bool IsInside(const void* bytes, const std::uint8_t* storage, std::size_t size)
{
    // The function objects order unrelated pointers consistently, which the built-in operators do
    // not guarantee.
    const std::less_equal<const void*> notAfter;
    const std::less<const void*> before;
    return notAfter(storage, bytes) && before(bytes, storage + size);
}

} // namespace

TileLight TileLight::FromCode(const TileCode& code)
{
    if (!code.IsLight())
        return {};
    std::string_view text = code.GetView().substr(3);
    text = text.substr(0, text.find('\0'));
    // Three colour letters, two skipped characters and at least one character of range make the
    // minimum of 6. "sXPZMAAA12.5" gives levels 255, 122 and 0 and range 12.5.
    if (text.size() < 6)
        return {};
    TileLight light;
    light.r = ColorLevel(static_cast<std::uint8_t>(text[0]));
    light.g = ColorLevel(static_cast<std::uint8_t>(text[1]));
    light.b = ColorLevel(static_cast<std::uint8_t>(text[2]));
    light.range = ReadLeadingNumber(text.substr(5));
    return light;
}

bool TileLight::IsNone() const
{
    // Written as a negation so that a NaN range also counts as no light.
    return !((r != 0 || g != 0 || b != 0) && range > 0.0f);
}

TileCode::TileCode(std::string_view bytes)
{
    SetBytes(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

TileCode::TileCode(const TileCode& other)
{
    SetBytes(other.m_length, other.GetBytes());
}

TileCode::TileCode(TileCode&& other) noexcept : m_length(other.m_length)
{
    // The 12 bytes cover the whole union, so this moves either the inline bytes or the heap
    // pointer. Zeroing the source's length afterwards keeps its destructor from freeing the buffer
    // now owned here.
    std::memcpy(m_inline, other.m_inline, kInlineCapacity);
    other.m_length = 0;
}

TileCode& TileCode::operator=(const TileCode& other)
{
    Assign(other);
    return *this;
}

TileCode& TileCode::operator=(TileCode&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_length = other.m_length;
        std::memcpy(m_inline, other.m_inline, kInlineCapacity);
        other.m_length = 0;
    }
    return *this;
}

TileCode::~TileCode()
{
    Clear();
}

void TileCode::SetBytes(std::uint32_t count, const void* bytes)
{
    if (!bytes && count != 0)
        ThrowNullPointerException("bytes");
    // Clear runs before the inline copy, so a source in this code's own storage would be wiped
    // before it was read.
    if (bytes && IsInside(bytes, GetBytes(), m_length > kInlineCapacity ? m_length : kInlineCapacity))
        ThrowRequirementNotMet();
    if (count > kInlineCapacity)
    {
        // Allocated and filled before Clear, so a failed allocation leaves the old code intact.
        auto* heap = new std::uint8_t[count];
        std::memcpy(heap, bytes, count);
        Clear();
        m_heap = heap;
    }
    else
    {
        Clear();
        if (count != 0)
            std::memcpy(m_inline, bytes, count);
    }
    m_length = count;
}

void TileCode::Assign(const TileCode& other)
{
    // Needed for self-assignment, which SetBytes would reject because the source is its own
    // storage.
    if (this != &other)
        SetBytes(other.m_length, other.GetBytes());
}

void TileCode::Clear() noexcept
{
    // Must run while m_length still describes the old storage; the memset below overwrites the
    // pointer.
    if (m_length > kInlineCapacity)
        delete[] m_heap;
    m_length = 0;
    std::memset(m_inline, 0, kInlineCapacity);
}

bool TileCode::StartsWith(std::string_view prefix) const
{
    return GetView().starts_with(prefix);
}

bool TileCode::IsLight() const
{
    return StartsWith("sXP");
}

bool TileCode::IsParticles() const
{
    return StartsWith("sPS");
}

bool TileCode::IsScript() const
{
    // A script whose name begins with XP or PS is therefore read as a light or particles code.
    return GetFirst() == 's' && !IsLight() && !IsParticles();
}

std::int32_t TileCode::GetGuildHall() const
{
    return IsGuildHall() ? GetByte(1) : 0;
}

std::int32_t TileCode::GetHouse() const
{
    return IsHouse() ? GetByte(1) : 0;
}

std::int32_t TileCode::GetWallModifier() const
{
    return IsWallModifier() ? GetByte(1) : -1;
}

std::u16string TileCode::GetScript() const
{
    if (!IsScript())
        return {};
    std::string_view name = GetView().substr(1);
    return Trim(FromLatin1(name.substr(0, name.find('\0'))));
}

std::int32_t TileCode::GetParticleSystem() const
{
    if (!IsParticles())
        return -1;
    // -1 marks that no digit was seen, which keeps "sPS" (-1) apart from "sPS0" (0).
    std::int64_t number = -1;
    for (std::uint32_t i = 3; i < m_length; ++i)
    {
        const std::uint8_t digit = GetBytes()[i];
        if (digit < '0' || digit > '9')
            break;
        // A long run of digits saturates instead of overflowing; any such number is inert anyway.
        number = std::min<std::int64_t>((number < 0 ? 0 : number) * 10 + (digit - '0'), 0x7FFFFFFF);
    }
    return static_cast<std::int32_t>(number);
}

TileWarp TileCode::GetWarp() const
{
    if (!IsWarp())
        return {};
    TileWarp warp;
    // Low byte first: bytes 44 and 1 give 44 + 256 * 1 = 300. GetByte supplies 0 for missing
    // bytes, so a shortened warp still decodes.
    warp.x = GetByte(1) + 256 * GetByte(2);
    warp.y = GetByte(3) + 256 * GetByte(4);
    warp.map = GetByte(5);
    warp.z = GetByte(6);
    return warp;
}

void TileCode::SetTwoBytes(char kind, std::uint8_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(kind), value};
    Clear();
    std::memcpy(m_inline, bytes, 2);
    m_length = 2;
}

void TileCode::SetBank()
{
    SetTwoBytes('B', 0);
}

void TileCode::SetGuildHall(std::uint8_t number)
{
    SetTwoBytes('G', number);
}

void TileCode::SetHouse(std::uint8_t number)
{
    SetTwoBytes('H', number);
}

void TileCode::SetWallModifier(std::uint8_t modifier)
{
    SetTwoBytes('x', modifier);
}

void TileCode::SetScript(std::u16string_view name)
{
    std::string latin1;
    ToLatin1Into(Trim(name), latin1);
    latin1.insert(latin1.begin(), 's');
    *this = TileCode(latin1);
}

void TileCode::SetParticles(std::int32_t number)
{
    std::string text = "sPS";
    if (number >= 0 && number <= 999)
        text += IntToString(number);
    *this = TileCode(text);
}

TileCode TileCode::FromLight(const TileLight& light)
{
    std::string text = "sXP";
    // Only a light with neither colour nor range shrinks to the bare prefix; a black light with a
    // positive range keeps its range in the text, though IsNone holds for it.
    if (light.r <= 0 && light.g <= 0 && light.b <= 0 && !(light.range > 0.0f))
        return TileCode(text);
    text += ColorLetter(light.r);
    text += ColorLetter(light.g);
    text += ColorLetter(light.b);
    text += "AA";
    // At most two digits before the point leave room for a decimal in the 4 characters kept. The
    // whole code is then at most 3 + 3 + 2 + 4 = 12 bytes and stays inline.
    const float range = std::clamp(light.range, 0.0f, 99.0f);
    std::string rangeText = FloatToString(range);
    // The text is cut, not rounded, to 4 characters. A range read back from such a text lies just
    // below it as a float (94.7 is 94.699997), so a plain cut would lower it by a step at every
    // save; the cut is taken a ten-thousandth above the value, the same tolerance that makes a
    // near-integer an integer.
    if (rangeText.find('.') != std::string::npos)
        rangeText = FloatToString(range + 0.0001f);
    text += rangeText.substr(0, 4);
    return TileCode(text);
}

TileCode TileCode::FromWarp(const TileWarp& warp)
{
    // The layout must match GetWarp. X and Y keep their low 16 bits: 70000 is stored as bytes 112
    // and 17 and reads back as 4464.
    const std::uint8_t bytes[7] = {'W',
                                   static_cast<std::uint8_t>(warp.x),
                                   static_cast<std::uint8_t>(warp.x >> 8),
                                   static_cast<std::uint8_t>(warp.y),
                                   static_cast<std::uint8_t>(warp.y >> 8),
                                   static_cast<std::uint8_t>(warp.map),
                                   static_cast<std::uint8_t>(warp.z)};
    TileCode code;
    code.SetBytes(7, bytes);
    return code;
}

bool TileCode::IsInert() const
{
    if (IsEmpty())
        return true;
    if (IsGuildHall())
        return GetGuildHall() == 0;
    if (IsHouse())
        return GetHouse() == 0;
    if (IsLight())
        return TileLight::FromCode(*this).IsNone();
    if (IsParticles())
    {
        const std::int32_t number = GetParticleSystem();
        // The same range that SetParticles writes; a saturated number falls outside it too.
        return number < 0 || number > 999;
    }
    if (IsScript())
        return GetScript().empty();
    if (IsWarp())
        return GetWarp() == TileWarp{};
    // Banks, wall modifiers and unknown kinds end here, whatever their other bytes hold.
    return false;
}

TileCode TileCode::FromField(const std::uint8_t* field)
{
    // Trailing zeros cannot be told from padding. A bank set as 'B' and 0 comes back as one byte
    // and compares unequal to the original, though its getters read the same values.
    std::uint32_t length = kFieldSize;
    while (length > 0 && field[length - 1] == 0)
        --length;
    TileCode code;
    code.SetBytes(length, field);
    return code;
}

void TileCode::ToField(std::uint8_t* field) const
{
    // A longer script is cut to the field; the caller's buffer must hold all 15 bytes, since the
    // rest is zeroed.
    const std::uint32_t count = std::min(m_length, kFieldSize);
    std::memcpy(field, GetBytes(), count);
    std::memset(field + count, 0, kFieldSize - count);
}

bool operator==(const TileCode& a, const TileCode& b) noexcept
{
    return a.m_length == b.m_length && std::memcmp(a.GetBytes(), b.GetBytes(), a.m_length) == 0;
}

std::strong_ordering operator<=>(const TileCode& a, const TileCode& b) noexcept
{
    // Length decides first, so "x" sorts before "G" with a number. TileCodeArray::Insert relies on
    // this order agreeing with equality to find a code's place and drop duplicates.
    if (a.m_length != b.m_length)
        return a.m_length <=> b.m_length;
    const int order = std::memcmp(a.GetBytes(), b.GetBytes(), a.m_length);
    return order <=> 0;
}

} // namespace Corvanth
