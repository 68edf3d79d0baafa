#include "GameControl2D.h"

#include "ViewAnimated.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "gui/GuiManager.h"
#include "world/map/CeilingVisibilityGrid.h"
#include "world/spaces/SpriteSpace.h"

#include <algorithm>
#include <climits>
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
        if (m_space)
            m_space->TileChanged().Unsubscribe<&GameControl2D::OnTilesChanged>(this);
        m_space = space;
        TileMap* tileMap = space ? space->GetTileMap() : nullptr;
        m_visibilityGrid->SetTileMap(tileMap);
        SetTarget(nullptr);
        ResetDirtyState();
        SetTarget(space ? space->GetMapSprites() : nullptr);
        if (space)
            space->TileChanged().Subscribe<&GameControl2D::OnTilesChanged>(this);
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

void GameControl2D::SetBounds(const RectF& rectangle)
{
    const float width = std::max(0.0f, rectangle.right - rectangle.left);
    const float height = std::max(0.0f, rectangle.bottom - rectangle.top);
    m_viewRectangle = ComputeViewRectangle(width, height);
    SetLocation(PointF{rectangle.left, rectangle.top});
    SetClientRectangle(RectF{m_viewRectangle.left, m_viewRectangle.left + width, m_viewRectangle.top,
                             m_viewRectangle.top + height});
}

void GameControl2D::OnResize(EventArgs& args)
{
    GameControlBase::OnResize(args);
    m_resyncRequested = true;
}

void GameControl2D::Refresh(float timeStep)
{
    ProfileScope scope("GameControl2D::Refresh");
    GameControlBase::Refresh(timeStep);
    for (ViewAnimated* object : m_pendingRemovals)
        m_animated.erase(object);
    m_pendingRemovals.clear();
    // The map keeps its iterators while objects register or unregister from their refresh.
    for (const auto& [object, count] : m_animated)
        object->RefreshWithView(timeStep);
    m_phase += timeStep * 0.1f;
    while (m_phase >= 1.0f)
        m_phase -= 1.0f;
    m_pulse += timeStep * 0.0031001675f * m_pulseDirection;
    if (m_pulse < 0.375f)
    {
        m_pulse = 0.375f;
        m_pulseDirection = 1.0f;
    }
    else if (m_pulse > 1.625f)
    {
        m_pulse = 1.625f;
        m_pulseDirection = -1.0f;
    }
}

void GameControl2D::ShowOnlyLevel(std::int32_t z)
{
    m_firstLevel = z;
    m_lastLevel = z + 1;
}

void GameControl2D::ShowLevelsUpTo(std::int32_t z)
{
    m_firstLevel = 0;
    m_lastLevel = z + 1;
}

void GameControl2D::ShowAllLevels()
{
    m_firstLevel = 0;
    m_lastLevel = 16;
}

void GameControl2D::RegisterAnimated(ViewAnimated* object)
{
    if (!object)
        ThrowNullPointerException("##variable");
    ++m_animated[object];
    // Registered again before the next refresh: it stays.
    m_pendingRemovals.erase(object);
}

void GameControl2D::UnregisterAnimated(ViewAnimated* object, bool force)
{
    const auto found = m_animated.find(object);
    if (found == m_animated.end())
        return;
    if (force || --found->second <= 0)
    {
        found->second = 0;
        m_pendingRemovals.insert(object);
    }
}

void GameControl2D::ResetDirtyState()
{
    m_dirtyRectangles.clear();
    m_visibilityGrid->Invalidate(TileRectangle{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

void GameControl2D::OnTilesChanged(SpaceEventArgs& args)
{
    const TileRectangle& region = args.GetRegion();
    const std::int64_t width = std::int64_t{region.right} - region.left;
    const std::int64_t height = std::int64_t{region.bottom} - region.top;
    if (width > kMaxQueuedChange || height > kMaxQueuedChange)
    {
        ResetDirtyState();
        return;
    }
    m_dirtyRectangles.push_back(region);
    m_visibilityGrid->Invalidate(region);
}

void GameControl2D::Trace()
{
    GameControlBase::Trace();
    for (const auto& [object, count] : m_animated)
        GC::AddRoot(object);
    GC::AddRoot(m_space);
    GC::AddRoot(m_visibilityGrid);
}

} // namespace Corvanth
