/*
 * Turns numbers and single-byte texts of the old files into the texts that storage objects hold.
 * Model::Bonus formats the bonus texts, and the SetBonus with a group only builds the nested key
 * before it calls the other one, which stores the text.
 */
#include "LegacyValues.h"

#include "core/Text.h"
#include "data/storage/KeyPath.h"
#include "data/storage/KeyRef.h"
#include "data/storage/StorageObject.h"
#include "game/model/items/Bonus.h"

namespace Corvanth::Tools
{

std::string FlatBonusText(std::int32_t value)
{
    return Model::Bonus::ToString(Model::Bonus(Model::BonusKind::Add, static_cast<float>(value)));
}

std::string PercentBonusText(std::int32_t hundredths)
{
    // The divisor is a double: 25 reaches Bonus as 0.25, where an integer division would give 0.
    return Model::Bonus::ToString(
        Model::Bonus(Model::BonusKind::Percentage, static_cast<float>(hundredths / 100.0)));
}

void SetBonus(StorageObject* object, std::string_view group, std::string_view name, const std::string& text)
{
    SetBonus(object, FormatSubKey(group, name), text);
}

void SetBonus(StorageObject* object, std::string_view name, const std::string& text)
{
    KeyPath(object, {"Bonus"}).SetString(name, text);
}

std::string HexByte(std::uint8_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[value >> 4], kDigits[value & 15]};
}

void SetLegacyString(StorageObject* object, std::string_view key, std::string_view latin1)
{
    object->SetText(key, FromLatin1(latin1));
}

std::string LegacyToUtf8(std::string_view latin1)
{
    return ToUtf8(FromLatin1(latin1));
}

} // namespace Corvanth::Tools
