#include "CreatureDrawable.h"

#include "AnimatedFrame.h"
#include "CreatureLooks.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/KeyMap.h"
#include "data/storage/Localizer.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "gui/GuiManager.h"
#include "media/art/ArtDatabase.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "world/sprites/Object.h"

#include <atomic>
#include <cmath>
#include <random>

namespace Corvanth
{
namespace
{

std::atomic<bool> g_noDeathAnimations{false};

constexpr float kLumaRed = 0.3086f;
constexpr float kLumaGreen = 0.6094f;
constexpr float kLumaBlue = 0.082f;

Matrix4 Greyed()
{
    Matrix4 grey = Matrix4::Identity();
    for (std::size_t row = 0; row < 3; ++row)
    {
        grey[row * 4 + 0] = kLumaRed;
        grey[row * 4 + 1] = kLumaGreen;
        grey[row * 4 + 2] = kLumaBlue;
    }
    return grey;
}

// The RGB scale of the colour wheel at the phase.
Matrix4 HueScale(float phase)
{
    const float h = 6.0f * phase;
    float r = 1.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (h < 1.0f)
        g = h;
    else if (h < 2.0f)
        r = 2.0f - h, g = 1.0f;
    else if (h < 3.0f)
        r = 0.0f, g = 1.0f, b = h - 2.0f;
    else if (h < 4.0f)
        r = 0.0f, g = 4.0f - h, b = 1.0f;
    else if (h < 5.0f)
        r = h - 4.0f, b = 1.0f;
    else
        b = 6.0f - h;
    return ColorMatrix::ScaleForContext(r, g, b);
}

void MultiplyInto(Matrix4& matrix, const Matrix4& by)
{
    const Matrix4 before = matrix;
    Matrix4Multiply(matrix, by, before);
}

float Wrap(float value)
{
    return value - std::floor(value);
}

std::string ArchiveOf(std::int32_t art)
{
    return art != 0 ? ArtDatabase::GetEntry(art).filename : std::string();
}

} // namespace

CreatureDrawable::CreatureDrawable(Sprite* sprite, GameControl2D* view)
    : EffectHostDrawable(sprite, view), m_creature(dynamic_cast<Model::Creature*>(sprite))
{
    if (!m_creature)
        ThrowNullPointerException("##variable");
    m_creature->ArtChanged().Subscribe<&CreatureDrawable::OnArtChanged>(this);
}

void CreatureDrawable::SetNoDeathAnimations(bool on)
{
    g_noDeathAnimations = on;
}

bool CreatureDrawable::GetNoDeathAnimations()
{
    return g_noDeathAnimations;
}

std::function<float()>& CreatureDrawable::UniformSource()
{
    static std::function<float()> source = [] {
        static std::mt19937 engine;
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine);
    };
    return source;
}

std::int32_t CreatureDrawable::GetDrawOrder() const
{
    if (m_creature->IsDead())
        return 0;
    return m_creature->IsLocallyFriendly() ? 1 : 200;
}

std::vector<std::u16string> CreatureDrawable::BuildRows() const
{
    std::vector<std::u16string> rows;
    if (m_creature->IsDead())
        return rows;
    Localizer* localizer = GetView()->GetManager()->GetLocalizer();
    rows.push_back(m_creature->GetDisplayName());
    if (localizer)
    {
        std::u16string format = localizer->Lookup({"Titles", "Format", "Highlight"});
        const std::u16string placeholder = u"{Title}";
        const std::size_t at = format.find(placeholder);
        if (at != std::u16string::npos)
        {
            const std::u16string titles = m_creature->BuildTitles(localizer);
            rows.push_back(titles.empty() ? std::u16string() : format.replace(at, placeholder.size(), titles));
        }
        if (Model::Creature* player = GetView()->GetControlledCreature())
            rows.push_back(m_creature->FormatTitle(player, localizer));
    }
    const std::int32_t maxHealth = m_creature->GetIntProperty("Max Health", 0);
    if (ShowsVitals() && maxHealth > 1 && m_creature->HasIntProperty("Internal Velmor Alignment Byte"))
    {
        const std::string numbers =
            std::to_string(m_creature->GetIntProperty("Current Health", 0)) + "/" + std::to_string(maxHealth);
        rows.emplace_back(numbers.begin(), numbers.end());
    }
    std::erase_if(rows, [](const std::u16string& row) { return row.empty(); });
    return rows;
}

std::size_t CreatureDrawable::GetRowCount() const
{
    return BuildRows().size();
}

std::u16string CreatureDrawable::GetRowText(std::size_t row) const
{
    const std::vector<std::u16string> rows = BuildRows();
    if (row >= rows.size())
        throw RuntimeException("Invalid row.");
    return rows[row];
}

std::array<float, 4> CreatureDrawable::GetRowColor(std::size_t row) const
{
    if (row >= GetRowCount())
        throw RuntimeException("Invalid row.");
    return CreatureLooks::ReputationColor(m_creature->GetReputation());
}

void CreatureDrawable::Draw(const PointF& position, std::int32_t key)
{
    if (GetOpacity() <= 0.0f)
        return;
    Painter* painter = GetView()->GetPainter();
    if (painter)
    {
        const PointF scale = GetSpriteScale();
        const PointF half{scale.x, scale.y * 0.5f};
        DrawFrameShadow(GetView()->GetManager()->GetAlphaBlitter(GetOpacity()), GetView()->GetPulse(), *painter,
                        half, position, key, *GetTrack(), GetAnchorOffsetOf(half, *GetTrack()));
    }
    EffectHostDrawable::Draw(position, key);
}

bool CreatureDrawable::HitTest(const RectI& rect) const
{
    if (m_creature->IsDead() || m_creature->IsInvisible())
        return false;
    return EffectHostDrawable::HitTest(rect);
}

bool CreatureDrawable::ShowsVitals() const
{
    return !m_creature->IsImmortal();
}

void CreatureDrawable::Refresh(float timeStep)
{
    EffectHostDrawable::Refresh(timeStep);
    // The track stops evaluating its colour once the fade is over; the last step of the fade
    // must still reach the colour, or the creature keeps the opacity it had a frame before.
    if (GetOpacity() != m_evaluatedOpacity)
        GetTrack()->Refresh();
    Bleed(timeStep);
    m_phase = Wrap(m_phase + 0.25f * timeStep);
    m_slowPhase = Wrap(m_slowPhase + timeStep / 30.0f);
}

void CreatureDrawable::Bleed(float timeStep)
{
    if (g_noDeathAnimations || m_creature->IsDead() || !m_creature->GetStorageObject()->GetBoolean("Bleeds"))
        return;
    const float chance = CreatureLooks::BleedingChance(m_creature->GetIntProperty("Current Health", 0),
                                                       m_creature->GetIntProperty("Max Health", 0), timeStep);
    if (chance <= 0.0f || !(chance > UniformSource()()))
        return;
    m_creature->AddEffect(CreatureLooks::BloodEffect(UniformSource()()));
}

float CreatureDrawable::GetOpacity() const
{
    const float opacity = EffectHostDrawable::GetOpacity();
    // No compositing target is drawn into yet: a humanoid's layers would show through each other.
    if (m_creature->IsHumanoid())
        return opacity < 0.5f ? 0.0f : 1.0f;
    return opacity;
}

void CreatureDrawable::OnDetach()
{
    m_creature->ArtChanged().Unsubscribe<&CreatureDrawable::OnArtChanged>(this);
}

void CreatureDrawable::OnArtChanged()
{
    GetTrack()->UpdateForced();
}

PointI CreatureDrawable::GetMinimumHitSize() const
{
    return m_creature->IsHumanoid() ? PointI{0, 0} : PointI{40, 40};
}

RenderOperation* CreatureDrawable::GetHighlightBlitter() const
{
    std::string relation;
    Model::Creature* player = GetView()->GetControlledCreature();
    if (player)
        relation = m_creature->GetGuildRelation(player);
    return GetView()->GetColorBlitter(CreatureLooks::RelationBlitterIndex(
        m_creature->GetIntProperty("Locally Hostile", 0) != 0, m_creature->IsLocallyFriendly(),
        m_creature->IsPeaceful(), player ? &relation : nullptr));
}

void CreatureDrawable::EvaluateColor(Matrix4& matrix) const
{
    EffectHostDrawable::EvaluateColor(matrix);
    StorageObject* storage = m_creature->GetStorageObject();
    if (storage->GetBoolean("Trippy Color Cycling"))
        MultiplyInto(matrix, HueScale(m_phase));
    const std::string_view colorization = storage->GetString("Colorization");
    if (!colorization.empty())
    {
        Matrix4 effect;
        ColorEffect::ParseForContext(effect, colorization);
        MultiplyInto(matrix, effect);
    }
    if (m_creature->IsFrozen())
        MultiplyInto(matrix, Greyed());
    const float opacity = GetOpacity();
    m_evaluatedOpacity = opacity;
    if (opacity < 1.0f)
        MultiplyInto(matrix, ColorMatrix::UniformScale(opacity));
}

bool CreatureDrawable::IsColorActive() const
{
    return m_creature->GetStorageObject()->GetBoolean("Trippy Color Cycling") || GetOpacity() < 1.0f;
}

void CreatureDrawable::DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName,
                                      std::int32_t direction)
{
    if (!m_creature->IsHumanoid())
    {
        EffectHostDrawable::DescribeLayers(entries, imageChainName, direction);
        return;
    }
    const std::string sex = m_creature->GetSex();
    Model::ItemData* armor = m_creature->GetEquippedItemData("Armor");
    StorageObject* armorData = armor ? armor->GetStorageObject() : nullptr;
    const bool bySex = armorData && armorData->GetBoolean("Differentiate Art by Sex");
    const bool robe = armorData && (bySex ? BooleanKeyMap(armorData, {"Treat Art as Robe"}).Get(sex)
                                          : armorData->GetBoolean("Treat Art as Robe"));
    const bool hooded = armorData && armorData->GetBoolean("Hooded");
    const bool bow = m_creature->GetWeaponClassCode() == "BO";
    const auto order = CreatureLooks::LayerOrder(direction, robe);
    const auto& slots = CreatureLooks::LayerSlots();
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        const std::int32_t code = order[position];
        std::string archive;
        if (code == CreatureLooks::kBodyLayer)
            archive = m_creature->GetArchiveName();
        else if (code != CreatureLooks::kHairLayer || !hooded)
        {
            Model::ItemData* item = m_creature->GetEquippedItemData(slots[static_cast<std::size_t>(code)]);
            StorageObject* data = item ? item->GetStorageObject() : nullptr;
            std::int32_t art = 0;
            if (data)
                art = data->GetBoolean("Differentiate Art by Sex") ? IntegerKeyMap(data, {"Art"}).Get(sex)
                                                                    : data->GetInteger("Art");
            else if (code == CreatureLooks::kCapeLayer && armorData)
                art = armorData->GetInteger("Cape Art");
            archive = ArchiveOf(art);
        }
        if (archive.empty())
            continue;
        const auto value = static_cast<std::int32_t>(position);
        entries[value] = KeyframeEntry{value, archive, CreatureLooks::AdaptAnimationName(imageChainName, code, bow)};
    }
}

void CreatureDrawable::Trace()
{
    EffectHostDrawable::Trace();
    GC::AddRoot(m_creature);
}

} // namespace Corvanth
