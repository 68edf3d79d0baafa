/*
 * Sizes, paints and hit-tests the icon of one item, and finds the item's sprite through the
 * SpriteSource interface. Changes to the item or to the single-cell flag only invalidate the
 * measure; the size is then worked out again from the current picture. Painting is split into
 * hooks around the base's paint, which derived icons override.
 */
#include "game/view/controls/InventoryItem.h"

#include "game/view/controls/ItemAreaBase.h"
#include "gui/GuiManager.h"
#include "gui/QuickAccessItem.h"
#include "gui/controls/ToolTip.h"
#include "platform/image/Image.h"

namespace Corvanth
{

InventoryItem::InventoryItem(ContainerControl* parent) : QuickAccessSource(parent)
{
    m_highlight.Init(GetManager());
}

Element* InventoryItem::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    // Drops pass through the icons to the area below.
    if (GetManager()->IsDragging())
        return nullptr;
    return QuickAccessSource::HitTest(point, state, mode);
}

bool InventoryItem::IsHovered()
{
    return IsAttached() && GetManager()->GetHoveredElement() == this;
}

void InventoryItem::Paint(Painter* painter)
{
    // What BeforePaint draws lies under the base's painting, and what AfterPaint draws lies over
    // it.
    BeforePaint(painter);
    QuickAccessSource::Paint(painter);
    AfterPaint(painter);
}

void InventoryItem::BeforePaint(Painter* painter)
{
    if (IsHovered())
        m_highlight.Fill(painter, GetClientRectangle());
}

void InventoryItem::AfterPaint(Painter*) {}

SizeF InventoryItem::MeasureOverride(const SizeF&)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    Image* picture = GetCurrentImage();
    // With no picture, or in single-cell mode, both sizes stay 0, which CellSpan counts as one
    // cell.
    if (picture && !m_singleCell)
    {
        width = picture->GetWidth();
        height = picture->GetHeight();
    }
    const auto [columns, rows] = CellSpan(width, height);
    // Cells repeat every 35 units with a gap of 3 between them, so one cell measures 32 and two
    // measure 67.
    return {static_cast<float>(35 * columns - 3), static_cast<float>(35 * rows - 3)};
}

Sprite* InventoryItem::GetSprite()
{
    // The cast gives null both for an empty icon and for an item that names no sprite.
    auto* source = dynamic_cast<SpriteSource*>(GetItem());
    return source ? source->GetSprite() : nullptr;
}

const Sprite* InventoryItem::GetSpriteConst() const
{
    auto* source = dynamic_cast<const SpriteSource*>(GetItem());
    return source ? source->GetSpriteConst() : nullptr;
}

void InventoryItem::SetSingleCell(bool singleCell)
{
    if (singleCell == m_singleCell)
        return;
    m_singleCell = singleCell;
    InvalidateMeasure();
}

void InventoryItem::OnItemChanged(QuickAccessItem*, QuickAccessItem*)
{
    InvalidateMeasure();
}

void InventoryItem::OnItemUpdated(QuickAccessItem*)
{
    InvalidateMeasure();
    Control::RefreshToolTip(this, false);
}

void InventoryItem::OnDragStarting()
{
    if (!IsAttached())
        return;
    ToolTip* active = ToolTip::GetActive(GetManager());
    // Another element's tool tip may be the active one, and that one is left open.
    if (active && active->GetOwnerElement() == this)
        ToolTip::CloseActive(active);
}

void InventoryItem::Trace()
{
    QuickAccessSource::Trace();
    m_highlight.Trace();
}

} // namespace Corvanth
