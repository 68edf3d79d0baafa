/*
 * Tracks what the pointer is over and tells the drawables and the owner when that changes. Pointer
 * moves, leaving and disabling call Update at once, while entering and enabling only set a flag
 * and wait for the next pick. Update picks, compares the result with the stored hover and, on a
 * change that counts, notifies the drawables, stores the new state and calls OnHoverChanged last.
 */
#include "GameControl2DInputMixin.h"

#include "SpriteDrawable.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/SpriteSpace.h"

namespace Corvanth
{

GameControl2DInputMixin::GameControl2DInputMixin() : m_actionTarget(GC::New<ActionTarget>()) {}

void GameControl2DInputMixin::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        Update();
}

void GameControl2DInputMixin::SetMousePosition(std::int32_t x, std::int32_t y)
{
    if (x == m_mouseX && y == m_mouseY)
        return;
    m_mouseX = x;
    m_mouseY = y;
    Update();
}

void GameControl2DInputMixin::OnMouseLeave()
{
    m_mouseInside = false;
    Update();
}

void GameControl2DInputMixin::Refresh()
{
    ProfileScope scope("GameControl2DInputMixin::Refresh");
    if (!m_updatedSinceRefresh)
        Update();
    // Cleared after the possible Update, which sets the flag itself; cleared earlier, it would
    // make the next frame skip its pick.
    m_updatedSinceRefresh = false;
}

void GameControl2DInputMixin::Update()
{
    m_updatedSinceRefresh = true;
    const std::int32_t x = m_mouseX;
    const std::int32_t y = m_mouseY;
    SpriteSpace* space = GetPickSpace();
    TilePosition tile{};
    TilePosition targetTile{};
    SpriteDrawable* drawable = nullptr;
    const bool picking = m_enabled && m_mouseInside;
    // The rectangle covers one pixel; the retries below span 9 and 23 pixels each way. With
    // picking off, Pick is not called and the empty defaults clear the hover.
    const bool hit = picking && Pick(RectI{x, x + 1, y, y + 1}, tile, targetTile, drawable);
    if (hit && !drawable)
    {
        // Near an object counts as on it; one already hovered holds on a little further off.
        TilePosition nearTile{};
        TilePosition nearTarget{};
        SpriteDrawable* near = nullptr;
        if (Pick(RectI{x - 4, x + 5, y - 4, y + 5}, nearTile, nearTarget, near) && near)
        {
            tile = nearTile;
            targetTile = nearTarget;
            drawable = near;
        }
        else if (m_hoverValid && m_hoverSpace == space && m_hoverDrawable &&
                 Pick(RectI{x - 11, x + 12, y - 11, y + 12}, nearTile, nearTarget, near) && near)
        {
            tile = nearTile;
            targetTile = nearTarget;
            drawable = near;
        }
    }
    if (hit == m_hoverValid && space == m_hoverSpace && drawable == m_hoverDrawable)
    {
        if (tile == m_hoverTile && targetTile == m_targetTile)
            return;
        // Moving within one object keeps the tiles of the first hit.
        if (drawable)
            return;
    }
    // Notices go out before the members change, leave ahead of enter, so a drawable that asks
    // during them still sees the old hover.
    if (drawable != m_hoverDrawable)
    {
        if (m_hoverDrawable)
            m_hoverDrawable->OnPointerLeave();
        if (drawable)
            drawable->OnPointerEnter();
    }
    m_hoverValid = hit;
    m_hoverSpace = space;
    m_hoverDrawable = drawable;
    m_hoverTile = tile;
    m_targetTile = targetTile;
    // A sprite takes precedence over the tile. A drawable without one falls back to the tile
    // target, and no hit gives an empty target rather than null.
    if (drawable && drawable->GetSprite())
        m_actionTarget = GC::New<ActionTarget>(drawable->GetSprite());
    else if (hit)
        m_actionTarget = GC::New<ActionTarget>(tile, targetTile, space);
    else
        m_actionTarget = GC::New<ActionTarget>();
    OnHoverChanged();
}

void GameControl2DInputMixin::Trace()
{
    GC::AddRoot(m_hoverSpace);
    GC::AddRoot(m_hoverDrawable);
    GC::AddRoot(m_actionTarget);
}

} // namespace Corvanth
