#include "GameControl2D.h"

#include "core/GC.h"
#include "gui/GuiManager.h"
#include "world/map/CeilingVisibilityGrid.h"
#include "world/spaces/SpriteSpace.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

GameControl2D::GameControl2D(GuiManager* manager, SpriteManager* spriteManager, StorageObject* rendererSettings)
    : GameControlBase(manager, spriteManager, rendererSettings),
      m_visibilityGrid(GC::New<CeilingVisibilityGrid>())
{
}

void GameControl2D::SetInputEnabled(bool enabled)
{
    m_inputEnabled = enabled;
}

void GameControl2D::SetView(SpriteSpace* space, const Vector3f& position)
{
    const std::int32_t level = static_cast<std::int32_t>(std::floor(position.z));
    if (space == m_space && position.x == m_centre.x && position.y == m_centre.y && position.z == m_centre.z &&
        level == m_level)
        return;
    m_centre = position;
    const Vector3f rounded = Vector3f::Round(position);
    m_centreCell = TilePosition{static_cast<std::int32_t>(rounded.x), static_cast<std::int32_t>(rounded.y),
                                static_cast<std::int32_t>(rounded.z)};
    m_level = level;
    m_viewRectangle =
        ComputeViewRectangle(std::max(0.0f, GetClientWidth()), std::max(0.0f, GetClientHeight()));
    if (IsArrangeValid())
        InvalidateArrange();
    if (space != m_space)
    {
        m_space = space;
        SetTarget(space ? space->GetMapSprites() : nullptr);
    }
    m_ceilingUpdateRequested = true;
    EventArgs args;
    RaiseViewChanged(args);
}

RectF GameControl2D::ComputeViewRectangle(float width, float height) const
{
    const PointF centre = WorldToScreen(m_centre.x, m_centre.y, m_centre.z);
    const DpiScale& scale = GetGuiManager()->GetDpiScale();
    const PointI device = scale.ToDevicePoint(PointF{centre.x - width * 0.5f, centre.y - height * 0.5f});
    const float x = static_cast<float>(device.x) * scale.GetInverseScale();
    const float y = static_cast<float>(device.y) * scale.GetInverseScale();
    return RectF{x, x + width, y, y + height};
}

void GameControl2D::Trace()
{
    GameControlBase::Trace();
    GC::AddRoot(m_space);
    GC::AddRoot(m_visibilityGrid);
}

} // namespace Corvanth
