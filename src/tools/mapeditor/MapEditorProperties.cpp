/*
 * Keeps the property brush, m_propertyCode, and its editor controls in step in both directions.
 * Choosing a row in the type list rewrites the code as that kind and then redraws the editor from
 * it; a change in a text box folds that one value back into the code. UpdatePropertyEditor derives
 * the page, the list row and the texts from the code alone, so it must run after the code is
 * replaced from elsewhere, as PickCell does. Number boxes with unusable text leave the code at its
 * last accepted value.
 */
#include "MapEditorForm.h"
#include "core/Text.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Page.h"
#include "gui/controls/TextBox.h"

#include <algorithm>
#include <optional>

namespace Corvanth
{
namespace
{

// The kinds in the order of the "Properties Types" list.
enum PropertyKind : std::int32_t
{
    kScriptKind,
    kWarpKind,
    kBankKind,
    kGuildHallKind,
    kHouseKind,
    kLightingKind,
    kParticlesKind,
    kWallPlusKind,
    kWallMinusKind,
    // ApplyPropertyType ignores a negative index, so this value can go straight into the list as
    // "no row".
    kNoKind = -1
};

constexpr std::int32_t kMaxWarpMap = 255;
constexpr std::int32_t kMaxWarpCoordinate = 511;
constexpr std::int32_t kMaxWarpLevel = 7;
constexpr std::int32_t kMaxNumberByte = 255;
constexpr std::int32_t kMaxColorLevel = 255;
constexpr std::int32_t kMaxParticleSystem = 999;
// Lies outside 0 to 999, so UpdatePropertyEditor shows this number as an empty box.
constexpr std::int32_t kNoParticleSystem = -1;

// The box's whole trimmed text as a number within [low, high]; an empty box gives the empty
// value, and nothing when there is none (the field then ignores an emptied box).
std::optional<std::int32_t> ReadNumber(const TextBox* box, std::optional<std::int32_t> emptyValue,
                                       std::int32_t low, std::int32_t high)
{
    const std::u16string text = Trim(box->GetText());
    if (text.empty())
        return emptyValue;
    int value = 0;
    // With a range of 0 to 255, 42 is accepted while 256 and -1 give nothing. The caller cannot
    // tell refused text from an emptied box that has no empty value; both leave the code alone.
    if (!TryParseInt(text, value) || value < low || value > high)
        return std::nullopt;
    return value;
}

void ShowNumber(TextBox* box, std::int32_t number, bool shown)
{
    if (shown)
        box->SetText(IntToWString(number));
    else
        box->Clear();
}

TileCode WithWarpField(const TileCode& code, std::int32_t TileWarp::*field, std::int32_t value)
{
    // Works on a copy of the whole warp and replaces the one member the pointer names, so the
    // other fields are carried over into the new code.
    TileWarp warp = code.GetWarp();
    warp.*field = value;
    return TileCode::FromWarp(warp);
}

TileCode WithLightLevel(const TileCode& code, std::int32_t TileLight::*level, std::int32_t value)
{
    TileLight light = TileLight::FromCode(code);
    light.*level = value;
    return TileCode::FromLight(light);
}

// The code rewritten as the kind, keeping what the old code holds of that kind.
TileCode CodeOfKind(std::int32_t kind, const TileCode& old)
{
    // Starts from a blank code, so nothing of the previous kind lingers beside the new one.
    TileCode code;
    switch (kind)
    {
    case kScriptKind:
        code.SetScript(old.GetScript());
        break;
    case kWarpKind:
        code = TileCode::FromWarp(old.GetWarp());
        break;
    case kBankKind:
        code.SetBank();
        break;
    case kGuildHallKind:
        code.SetGuildHall(static_cast<std::uint8_t>(old.GetGuildHall()));
        break;
    case kHouseKind:
        code.SetHouse(static_cast<std::uint8_t>(old.GetHouse()));
        break;
    case kLightingKind:
        code = TileCode::FromLight(TileLight::FromCode(old));
        break;
    case kParticlesKind:
        code.SetParticles(old.GetParticleSystem());
        break;
    case kWallPlusKind:
        code.SetWallModifier(1);
        break;
    // Takes the last list row and any index beyond it; negative ones never get here because
    // ApplyPropertyType returns first.
    default:
        code.SetWallModifier(0);
        break;
    }
    return code;
}

} // namespace

void MapEditorForm::ApplyPropertyType()
{
    const auto count = static_cast<std::int32_t>(m_propertyTypes->GetItemCount());
    const std::int32_t selected = m_propertyTypes->GetSelectedIndex();
    if (m_propertyListGuard || count == 0 || selected < 0)
        return;
    // The index is cut to the last row and used directly as a kind, so the list's rows and
    // PropertyKind must keep the same order. With 9 rows an index of 9 is read as 8.
    m_propertyCode = CodeOfKind(std::min(selected, count - 1), m_propertyCode);
    UpdatePropertyEditor();
}

void MapEditorForm::UpdatePropertyEditor()
{
    const TileCode& code = m_propertyCode;
    // Stays in place for a code of no listed kind and for both wall modifiers, which have a list
    // row but no page. The tests below run in order and the first match wins.
    Page* page = m_noOptionsPage;
    std::int32_t kind = kNoKind;
    if (code.IsScript())
    {
        page = m_scriptPage;
        kind = kScriptKind;
        m_scriptName->SetText(code.GetScript());
    }
    else if (code.IsWarp())
    {
        page = m_warpPage;
        kind = kWarpKind;
        const TileWarp warp = code.GetWarp();
        // A warp equal to the default one shows four empty boxes; any other shows all four
        // numbers, zeros included.
        const bool shown = warp != TileWarp{};
        ShowNumber(m_warpMap, warp.map, shown);
        ShowNumber(m_warpX, warp.x, shown);
        ShowNumber(m_warpY, warp.y, shown);
        ShowNumber(m_warpZ, warp.z, shown);
    }
    else if (code.GetByte(0) == 'B')
    {
        page = m_bankPage;
        kind = kBankKind;
    }
    else if (code.IsGuildHall())
    {
        page = m_guildHallPage;
        kind = kGuildHallKind;
        // A number of 0 shows as an empty box, which matches OnGuildHallChanged reading an empty
        // box as 0. Houses work the same way.
        ShowNumber(m_guildHallId, code.GetGuildHall(), code.GetGuildHall() != 0);
    }
    else if (code.IsHouse())
    {
        page = m_housePage;
        kind = kHouseKind;
        ShowNumber(m_houseId, code.GetHouse(), code.GetHouse() != 0);
    }
    else if (code.IsLight())
    {
        page = m_lightingPage;
        kind = kLightingKind;
        const TileLight light = TileLight::FromCode(code);
        // One flag covers colours and radius: a light that counts as none empties all the boxes
        // together.
        const bool shown = !light.IsNone();
        ShowNumber(m_lightR, light.r, shown);
        ShowNumber(m_lightG, light.g, shown);
        ShowNumber(m_lightB, light.b, shown);
        if (shown)
            m_lightRadius->SetText(FloatToWString(light.range));
        else
            m_lightRadius->Clear();
    }
    else if (code.IsParticles())
    {
        page = m_particlesPage;
        kind = kParticlesKind;
        const std::int32_t number = code.GetParticleSystem();
        ShowNumber(m_particlesId, number, number >= 0 && number <= kMaxParticleSystem);
    }
    else if (code.GetWallModifier() == 1)
        kind = kWallPlusKind;
    else if (code.GetWallModifier() == 0)
        kind = kWallMinusKind;

    // The list raises its own change notification; the guard keeps it from rewriting the code.
    m_propertyListGuard = true;
    m_propertyTypes->SetSelectedIndex(kind);
    m_propertyListGuard = false;
    ShowPage(m_propertyOptions, page);
}

void MapEditorForm::OnScriptNameChanged()
{
    // Taken as typed, without the trimming and range check that the number boxes get.
    m_propertyCode.SetScript(m_scriptName->GetText());
}

void MapEditorForm::OnWarpMapChanged()
{
    if (const auto map = ReadNumber(m_warpMap, std::nullopt, 0, kMaxWarpMap))
        m_propertyCode = WithWarpField(m_propertyCode, &TileWarp::map, *map);
}

void MapEditorForm::OnWarpXChanged()
{
    if (const auto x = ReadNumber(m_warpX, std::nullopt, 0, kMaxWarpCoordinate))
        m_propertyCode = WithWarpField(m_propertyCode, &TileWarp::x, *x);
}

void MapEditorForm::OnWarpYChanged()
{
    if (const auto y = ReadNumber(m_warpY, std::nullopt, 0, kMaxWarpCoordinate))
        m_propertyCode = WithWarpField(m_propertyCode, &TileWarp::y, *y);
}

void MapEditorForm::OnWarpZChanged()
{
    // An emptied level box means level 0, while an emptied map, x or y box keeps the last accepted
    // value.
    if (const auto z = ReadNumber(m_warpZ, 0, 0, kMaxWarpLevel))
        m_propertyCode = WithWarpField(m_propertyCode, &TileWarp::z, *z);
}

void MapEditorForm::OnGuildHallChanged()
{
    // The upper limit of 255 is what lets the cast to one byte keep the whole number.
    if (const auto number = ReadNumber(m_guildHallId, 0, 0, kMaxNumberByte))
        m_propertyCode.SetGuildHall(static_cast<std::uint8_t>(*number));
}

void MapEditorForm::OnHouseChanged()
{
    if (const auto number = ReadNumber(m_houseId, 0, 0, kMaxNumberByte))
        m_propertyCode.SetHouse(static_cast<std::uint8_t>(*number));
}

void MapEditorForm::OnLightRChanged()
{
    if (const auto level = ReadNumber(m_lightR, 0, 0, kMaxColorLevel))
        m_propertyCode = WithLightLevel(m_propertyCode, &TileLight::r, *level);
}

void MapEditorForm::OnLightGChanged()
{
    if (const auto level = ReadNumber(m_lightG, 0, 0, kMaxColorLevel))
        m_propertyCode = WithLightLevel(m_propertyCode, &TileLight::g, *level);
}

void MapEditorForm::OnLightBChanged()
{
    if (const auto level = ReadNumber(m_lightB, 0, 0, kMaxColorLevel))
        m_propertyCode = WithLightLevel(m_propertyCode, &TileLight::b, *level);
}

void MapEditorForm::OnLightRadiusChanged()
{
    // Any text that is not a number reads as 0; a negative range is refused.
    const double range = ParseDouble(m_lightRadius->GetText());
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // along with negatives.
    if (!(range >= 0.0))
        return;
    TileLight light = TileLight::FromCode(m_propertyCode);
    light.range = static_cast<float>(range);
    m_propertyCode = TileCode::FromLight(light);
}

void MapEditorForm::OnParticlesChanged()
{
    // Emptying the box stores -1, not 0, because 0 is a valid system number here.
    if (const auto number = ReadNumber(m_particlesId, kNoParticleSystem, 0, kMaxParticleSystem))
        m_propertyCode.SetParticles(*number);
}

} // namespace Corvanth
