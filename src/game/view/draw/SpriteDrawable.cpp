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

void SpriteDrawable::Draw(const PointF&, std::int32_t) {}

void SpriteDrawable::DrawLight(const PointF&) {}

void SpriteDrawable::DrawOverlay(const PointF&) {}

bool SpriteDrawable::HitTest(const RectI& rect) const
{
    if (m_sprite->GetManager() == nullptr)
        return false;
    const RectI bounds = GetBounds();
    return bounds.left < rect.right && bounds.right >= rect.left && bounds.top < rect.bottom &&
           bounds.bottom >= rect.top;
}

void SpriteDrawable::Refresh(float) {}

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
