/*
 * Turns bonus texts into a kind and a value and back, merges bonuses and works out their effect on
 * a base value. Parsing checks the whole text before converting it. A null bonus is neutral: it
 * combines with any kind and is written as the empty text.
 */
#include "Bonus.h"

#include "core/Text.h"

#include <charconv>
#include <stdexcept>

namespace Corvanth::Model
{

namespace
{

[[noreturn]] void ThrowNotABonus()
{
    throw std::invalid_argument("s: Not a valid bonus.");
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits, then optionally "." and digits; the position after them, or npos when malformed.
std::size_t SkipNumber(std::string_view text, std::size_t at)
{
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    // A digit is required before the point, so ".5" is malformed, and so is "5." by the check
    // further down.
    if (at == start)
        return std::string_view::npos;
    if (at < text.size() && text[at] == '.')
    {
        const std::size_t fraction = ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
        if (at == fraction)
            return std::string_view::npos;
    }
    return at;
}

} // namespace

Bonus Bonus::Parse(std::string_view text)
{
    if (text.empty())
        return Bonus();
    std::size_t at = 0;
    const char sign = text[0];
    if (sign == '+' || sign == '-')
        at = 1;
    else if (sign == '=')
        at = text.size() > 1 && text[1] == '-' ? 2 : 1;
    // The length of the prefix: 0 for "3", 1 for "+3" or "=3", 2 for "=-3". The sign test below
    // relies on 2 occurring only for "=-".
    const std::size_t numberStart = at;
    const std::size_t numberEnd = SkipNumber(text, numberStart);
    if (numberEnd == std::string_view::npos)
        ThrowNotABonus();
    // The percent sign counts only as the last character. The length is compared first, so the
    // index is in range when the character is read.
    const bool percent = numberEnd + 1 == text.size() && text[numberEnd] == '%';
    if (numberEnd != text.size() && !percent)
        ThrowNotABonus();

    // The pattern has been checked, so the digits always convert; the sign is applied here.
    double number = 0;
    std::from_chars(text.data() + numberStart, text.data() + numberEnd, number);
    if (sign == '-' || (sign == '=' && numberStart == 2))
        number = -number;
    // An explicit plus or minus makes the bonus relative: "+10%" gives a Percentage of 0.1 and
    // "-5" an Add of -5.
    if (sign == '+' || sign == '-')
    {
        if (percent)
            return Bonus(BonusKind::Percentage, static_cast<float>(number / 100.0));
        return Bonus(BonusKind::Add, static_cast<float>(number));
    }
    return Bonus(BonusKind::Set, static_cast<float>(number));
}

std::string Bonus::ToString(const Bonus& bonus)
{
    if (bonus.IsNull())
        return {};
    const float value = bonus.m_value;
    switch (bonus.m_kind)
    {
    case BonusKind::Add:
        return (value > 0 ? "+" : "") + FloatToString(value);
    case BonusKind::Percentage:
        return (value > 0 ? "+" : "") +
               FloatToString(static_cast<float>(static_cast<double>(value) * 100.0)) + "%";
    case BonusKind::Set:
        // A negative Set needs the "=", since "-3" would be read back as an Add. A positive one is
        // told apart by having no sign.
        return (value < 0 ? "=" : "") + FloatToString(value);
    }
    return {};
}

bool Bonus::CanCombine(const Bonus& bonus1, const Bonus& bonus2)
{
    return bonus1.IsNull() || bonus2.IsNull() || bonus1.m_kind == bonus2.m_kind;
}

Bonus Bonus::Combine(const Bonus& bonus1, const Bonus& bonus2)
{
    if (!CanCombine(bonus1, bonus2))
        throw std::invalid_argument("bonus2: Can't combine with bonus1.");
    if (bonus2.IsNull())
        return bonus1;
    // The Set case must come before the sum: "=3" followed by "=5" gives 5, not 8, so the order of
    // the arguments matters.
    if (bonus1.IsNull() || bonus2.m_kind == BonusKind::Set)
        return bonus2;
    return Bonus(bonus1.m_kind, bonus1.m_value + bonus2.m_value);
}

// With a base of 40, an Add of 5 gives 5, a Percentage of 0.1 gives 4 and a Set of 3 gives -37,
// which brings the sum to 3.
float Bonus::GetDelta(float base) const
{
    const double value = m_value;
    switch (m_kind)
    {
    case BonusKind::Add:
        return m_value;
    case BonusKind::Percentage:
        return static_cast<float>(value * base);
    case BonusKind::Set:
        return static_cast<float>(value - base);
    }
    return 0;
}

std::pair<float, float> Bonus::GetDelta(std::pair<float, float> range) const
{
    return {GetDelta(range.first), GetDelta(range.second)};
}

bool Bonus::operator==(const Bonus& other) const
{
    // Null bonuses are equal whatever their kind. A Set of 0 is not null and equals only another
    // Set of 0.
    if (IsNull() && other.IsNull())
        return true;
    return m_kind == other.m_kind && m_value == other.m_value;
}

} // namespace Corvanth::Model
