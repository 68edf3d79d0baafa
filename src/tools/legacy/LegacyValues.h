#pragma once
// The value texts and keys that every converter of the older data files writes: bonus texts,
// bonus keys, hexadecimal action codes and the old files' single-byte texts. Main thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{
class StorageObject;
} // namespace Corvanth

namespace Corvanth::Tools
{

// The resistances in the order the old files store them.
inline constexpr std::array<const char*, 6> kLegacyResistanceNames = {"Lightning", "Fire",       "Magic",
                                                                      "Poison",    "Holy Magic", "Paralysis"};

// "+5", "-3"; the empty text for 0.
std::string FlatBonusText(std::int32_t value);
// A value in hundredths as a percentage: 25 gives "+25%", -10 gives "-10%".
std::string PercentBonusText(std::int32_t hundredths);
// Stores the text under Bonus[<group>[<name>]].
void SetBonus(StorageObject* object, std::string_view group, std::string_view name, const std::string& text);
// Stores the text under Bonus[<name>].
void SetBonus(StorageObject* object, std::string_view name, const std::string& text);
// Two lower-case hexadecimal digits, the high one first.
std::string HexByte(std::uint8_t value);
// Stores a single-byte (Latin-1) text of the old files as the UTF-8 text the documents hold.
void SetLegacyString(StorageObject* object, std::string_view key, std::string_view latin1);
// The same text as the UTF-8 of a path or a key.
std::string LegacyToUtf8(std::string_view latin1);

} // namespace Corvanth::Tools
