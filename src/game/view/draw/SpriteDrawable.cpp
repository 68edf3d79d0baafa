/*
 * Supplies the shared behaviour of what the view draws per sprite: default rows, hit test,
 * opacity, vitals and the overlay's status bars. Refresh brings the vitals up to date,
 * GetStatusBars lays them out, and DrawOverlay hands them to the view while this drawable is
 * hovered. Fade and flags are read from the sprite only while it has a manager, and Detach ends
 * the drawable's ties to the view's registries.
 */
#include "SpriteDrawable.h"

#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"

namespace Corvanth
{

SpriteDrawable::SpriteDrawable(Sprite* sprite, GameControl2D* view) : m_sprite(sprite), m_view(view)
{
    if (!sprite || !view)
        ThrowNullPointerException("##variable");
}

std::u16string SpriteDrawable::GetRowText(std::size_t) const
{
    throw RuntimeException("Invalid row.");
}

std::array<float, 4> SpriteDrawable::GetRowColor(std::size_t row) const
{
    if (row >= GetRowCount())
        throw RuntimeException("Invalid row.");
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void SpriteDrawable::Draw(const PointF&, std::int32_t) {}

void SpriteDrawable::DrawLight(const PointF&) {}

void SpriteDrawable::DrawOverlay(const PointF& position)
{
    if (!IsHovered())
        return;
    for (const StatusBarPlacement& bar : GetStatusBars(position))
        m_view->DrawStatusBar(bar.kind, bar.fraction, bar.rectangle, bar.small);
}

bool SpriteDrawable::HitTest(const RectI& rect) const
{
    if (m_sprite->GetManager() == nullptr)
        return false;
    const RectI bounds = GetBounds();
    // Left and top count strictly, right and bottom inclusively: bounds 0 to 10 across meet a rect
    // from 10 to 12 but not one from -2 to 0.
    return bounds.left < rect.right && bounds.right >= rect.left && bounds.top < rect.bottom &&
           bounds.bottom >= rect.top;
}

void SpriteDrawable::Refresh(float timeStep)
{
    if (ShowsVitals())
        m_vitals.Update(*m_sprite, timeStep);
    else
        m_vitals.Clear();
}

float SpriteDrawable::GetOpacity() const
{
    return m_sprite->GetManager() != nullptr && m_sprite->HasFade() ? m_sprite->GetOpacity() : 1.0f;
}

bool SpriteDrawable::HasSpriteFlag(std::uint32_t mask) const
{
    return m_sprite->GetManager() != nullptr && m_sprite->HasFlags(mask);
}

std::vector<StatusBarPlacement> SpriteDrawable::GetStatusBars(const PointF& position) const
{
    if (!ShowsVitals())
        return {};
    return PlaceStatusBars(position, GetFrameBounds(), m_vitals);
}

bool SpriteDrawable::IsHovered() const
{
    return m_view->GetHoverTarget() == static_cast<const GCObject*>(this);
}

void SpriteDrawable::RegisterOverlay()
{
    m_view->RegisterOverlay(this);
}

void SpriteDrawable::UnregisterOverlay()
{
    m_view->UnregisterOverlay(this);
}

void SpriteDrawable::Detach()
{
    // OnDetach goes first, so an override runs before the registries drop the drawable.
    OnDetach();
    m_view->UnregisterOverlay(this, true);
    m_view->UnregisterAnimated(this, true);
}

void SpriteDrawable::Trace()
{
    GC::AddRoot(m_sprite);
    GC::AddRoot(m_view);
}

} // namespace Corvanth
