#pragma once
// A bonus value of game data: add to a value, add a fraction of it, or set it; written as texts
// such as "+5", "+10%" and "=3". A plain value; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Corvanth::Model
{

enum class BonusKind : std::int32_t
{
    Add = 0,
    Percentage = 1,
    Set = 2,
};

class Bonus
{
public:
    Bonus() = default;
    Bonus(BonusKind kind, float value) : m_kind(kind), m_value(value) {}

    // The empty text gives (Add, 0). Anything but the whole text matching
    // "\A(\+|-|(=-?))?[0-9]+(\.[0-9]+)?%?\z" throws std::invalid_argument "s: Not a valid bonus.".
    // "+"/"-" with "%" give a Percentage (the number / 100), without it an Add; "=" or no sign
    // give a Set, and a "%" after them is ignored.
    static Bonus Parse(std::string_view text);
    // The empty text for a null bonus; ToString then Parse gives the bonus back.
    static std::string ToString(const Bonus& bonus);
    // Throws std::invalid_argument "bonus2: Can't combine with bonus1." for two bonuses of
    // different kinds that are both not null; a Set gives the later one.
    static Bonus Combine(const Bonus& bonus1, const Bonus& bonus2);
    static bool CanCombine(const Bonus& bonus1, const Bonus& bonus2);

    BonusKind GetKind() const { return m_kind; }
    float GetValue() const { return m_value; }
    // No effect: a value of 0 of a kind other than Set.
    bool IsNull() const { return m_value == 0 && m_kind != BonusKind::Set; }

    // What the bonus adds to the base (in double, rounded to float): Set gives value - base.
    float GetDelta(float base) const;
    std::pair<float, float> GetDelta(std::pair<float, float> range) const;

    bool operator==(const Bonus& other) const;

private:
    BonusKind m_kind = BonusKind::Add;
    float m_value = 0;
};

} // namespace Corvanth::Model
