/*
 * Draws an item sprite through EffectHostDrawable and adds a shadow, a light and a floating title.
 * GetValidItem is asked again at each step, and without a valid item there is no picture, item
 * light or title. Draw registers for the overlay pass once the title is wanted; DrawOverlay then
 * draws the title or, when it is no longer wanted, unregisters. m_titleShown records that
 * registration, so the two calls stay paired.
 */
#include "ObjectDrawable.h"

#include "AnimatedFrame.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/items/ItemData.h"
#include "gui/GuiManager.h"
#include "platform/color/Color.h"
#include "world/sprites/Object.h"

#include <atomic>

namespace Corvanth
{
namespace
{

std::atomic<bool> g_titlesShown{true};

constexpr const char* kObjectsInterface = "Gui/Interfaces/Objects.xml";
constexpr float kTitleWidth = 300.0f;

std::array<float, 4> Components(Color color)
{
    return {static_cast<float>(color.r) / 255.0f, static_cast<float>(color.g) / 255.0f,
            static_cast<float>(color.b) / 255.0f, static_cast<float>(color.a) / 255.0f};
}

} // namespace

ObjectDrawable::ObjectDrawable(Sprite* sprite, GameControl2D* view)
    : EffectHostDrawable(sprite, view), m_object(dynamic_cast<Object*>(sprite))
{
    // The cast gives null both for a null sprite and for one that is not an Object.
    if (!m_object)
        ThrowNullPointerException("##variable");
}

void ObjectDrawable::SetTitlesShown(bool shown)
{
    g_titlesShown = shown;
}

bool ObjectDrawable::AreTitlesShown()
{
    return g_titlesShown;
}

Model::ItemData* ObjectDrawable::GetValidItem() const
{
    auto* item = dynamic_cast<Model::ItemData*>(m_object->GetItemData());
    return item && item->IsValid() ? item : nullptr;
}

std::size_t ObjectDrawable::GetRowCount() const
{
    return GetValidItem() ? 1 : 0;
}

std::u16string ObjectDrawable::GetRowText(std::size_t row) const
{
    Model::ItemData* item = GetValidItem();
    if (!item || row != 0)
        throw RuntimeException("Invalid row.");
    return item->DescribeTitle(GetView()->GetManager()->GetLocalizer());
}

std::array<float, 4> ObjectDrawable::GetRowColor(std::size_t row) const
{
    Model::ItemData* item = GetValidItem();
    if (!item || row != 0)
        throw RuntimeException("Invalid row.");
    return Components(item->GetTitleColor(GetView()->GetManager()));
}

PointF ObjectDrawable::GetAnchorOffset() const
{
    PointF offset = EffectHostDrawable::GetAnchorOffset();
    Model::ItemData* item = GetValidItem();
    // Only a valid, locked-down item is shifted: a setting of 12 turns an anchor y of 30 into 18.
    if (item && m_object->GetLockedDown() != 0)
        offset.y -= static_cast<float>(item->GetStorageObject()->GetInteger("Locked Down Vertical Offset (legacy)"));
    return offset;
}

RenderOperation* ObjectDrawable::MakeRenderOperation(const Matrix4& matrix)
{
    // When there is no valid item or LoadPicture gives null, the base class supplies the
    // operation.
    if (Model::ItemData* item = GetValidItem())
        if (RenderOperation* picture = item->LoadPicture(matrix, GetView()->GetManager()))
            return picture;
    return EffectHostDrawable::MakeRenderOperation(matrix);
}

bool ObjectDrawable::IsTitleWanted() const
{
    if (!GetValidItem() || m_object->GetLockedDown() != 0 || !g_titlesShown)
        return false;
    const RectI frame = GetFrameRect(*GetTrack());
    return frame.left != frame.right && frame.top != frame.bottom;
}

void ObjectDrawable::Draw(const PointF& position, std::int32_t key)
{
    if (!GetValidItem())
        return;
    if (Painter* painter = GetView()->GetPainter(); painter != nullptr && !GetTrack()->IsShadowOff())
    {
        // The shadow goes first so that the picture covers it. Its anchor offset is worked out
        // again for the halved height, because the one for the full scale would not fit.
        const PointF scale = GetSpriteScale();
        const PointF half{scale.x, scale.y * 0.5f};
        DrawFrameShadow(GetView()->GetManager()->GetShadowBlitter(), GetView()->GetPulse(), *painter, half,
                        position, key, *GetTrack(), GetAnchorOffsetOf(half, *GetTrack()));
    }
    EffectHostDrawable::Draw(position, key);
    if (IsTitleWanted() && !m_titleShown)
    {
        RegisterOverlay();
        m_titleShown = true;
    }
}

void ObjectDrawable::DrawLight(const PointF& position)
{
    Model::ItemData* item = GetValidItem();
    if (!item || GetSprite()->GetManager() == nullptr)
        return;
    EffectHostDrawable::DrawLight(position);
    const Model::LightInfo info = item->GetLightInfo();
    if (info.radius <= 0.0f)
        return;
    LightEntry light;
    light.color = ColorF{info.red, info.green, info.blue, info.alpha};
    light.radius = info.radius;
    GetView()->AddLight(light, position, GetOpacity());
}

void ObjectDrawable::DrawOverlay(const PointF& position)
{
    EffectHostDrawable::DrawOverlay(position);
    if (!m_titleShown)
        return;
    if (!IsTitleWanted())
    {
        UnregisterOverlay();
        m_titleShown = false;
        // Dropping the layout lets the collector free it; it is built anew when the title returns.
        m_title = nullptr;
        return;
    }
    DrawTitle(position);
}

void ObjectDrawable::DrawTitle(const PointF& position)
{
    GuiManager* gui = GetView()->GetManager();
    Painter* painter = GetView()->GetPainter();
    StorageObject* settings = gui->GetSettingsFile(kObjectsInterface);
    if (!settings)
        ThrowNullPointerException("##variable");
    // Not null here: DrawOverlay calls this only after IsTitleWanted has found a valid item.
    Model::ItemData* item = GetValidItem();
    const std::u16string text = item->DescribeShort(gui->GetLocalizer());
    // The layout is kept while the text stays the same, so the font settings are applied only on a
    // rebuild.
    if (!m_title || m_title->GetText() != text)
    {
        m_title = GC::New<Painter::TextArea>();
        m_title->SetAlignment(1);
        m_title->SetFont(gui->GetFont(static_cast<std::uint32_t>(settings->GetInteger("Titles.Font.Size.Default")),
                                      settings->GetString("Titles.Font.Default")));
        m_title->SetWidth(kTitleWidth, 0.0f, 0.0f);
        m_title->SetText(text);
    }
    if (!painter || text.empty())
        return;
    const RectI bounds = GetBounds();
    // At least one line, so that the division below is not by zero.
    const std::int32_t lines = std::max(1, m_title->GetLineCount());
    const float lineHeight = m_title->GetHeight() / static_cast<float>(lines);
    // Centres the 300 wide area on the position. Only one line's height is counted, so further
    // lines do not move the starting point: bounds from -40 to 0 and a line height of 16 give
    // position.y - 36.
    const PointF point{position.x - kTitleWidth * 0.5f,
                       position.y + static_cast<float>((bounds.top + bounds.bottom) / 2) - lineHeight * 0.5f - 8.0f};
    // Snaps to a whole device pixel and back: at scale 1.5, 10.4 is 15.6 device pixels and becomes
    // a whole number before the inverse scale is applied.
    const PointI device = gui->GetDpiScale().ToDevicePoint(point);
    const float inverse = gui->GetDpiScale().GetInverseScale();
    const PointF at{static_cast<float>(device.x) * inverse, static_cast<float>(device.y) * inverse};
    // The shadow copy is drawn first, one unit right and down, so that the coloured title lies
    // over it.
    painter->DrawTextArea(gui->GetShadowBlitter(), m_title, PointF{at.x + 1.0f, at.y + 1.0f});
    painter->DrawTextArea(gui->GetTintBlitter(item->GetTitleColor(gui)), m_title, at);
}

void ObjectDrawable::Trace()
{
    EffectHostDrawable::Trace();
    // m_title is a raw pointer; without this root the collector could free a title still in use.
    GC::AddRoot(m_title);
}

} // namespace Corvanth
