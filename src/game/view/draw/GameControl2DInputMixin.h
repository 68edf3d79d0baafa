#pragma once
// What lies under the pointer in a two-dimensional view: the drawable and the tile, the action
// target made of them, pointer-enter and -leave notices to the drawables and a hover-changed
// call to the owner. Picked again when the pointer moves, and at most once more per frame so a
// world moving under a still pointer is followed. Embedded in the view, which traces it; main
// thread.

#include "GameControl2DMixin.h"
#include "platform/math/PointI.h"
#include "platform/math/RectI.h"
#include "world/spaces/TilePosition.h"

namespace Corvanth
{

class ActionTarget;
class SpriteDrawable;
class SpriteSpace;

class GameControl2DInputMixin : public GameControl2DMixin
{
public:
    GameControl2DInputMixin();
    ~GameControl2DInputMixin() override = default;
    GameControl2DInputMixin(const GameControl2DInputMixin&) = delete;
    GameControl2DInputMixin& operator=(const GameControl2DInputMixin&) = delete;

    bool IsEnabled() const { return m_enabled; }
    // The same value does nothing; switching off clears the hover.
    void SetEnabled(bool enabled);
    bool HasHover() const { return m_hoverValid; }
    PointI GetMousePosition() const { return PointI{m_mouseX, m_mouseY}; }
    SpriteSpace* GetHoverSpace() const { return m_hoverSpace; }
    SpriteDrawable* GetHoverDrawable() const { return m_hoverDrawable; }
    const TilePosition& GetHoverTile() const { return m_hoverTile; }
    const TilePosition& GetTargetTile() const { return m_targetTile; }
    ActionTarget* GetActionTarget() const { return m_actionTarget; }
    bool IsMouseInside() const { return m_mouseInside; }

    // A pointer at another client point picks at once.
    void SetMousePosition(std::int32_t x, std::int32_t y);
    void OnMouseEnter() { m_mouseInside = true; }
    void OnMouseLeave();
    // Picks unless the pointer already did since the last refresh.
    void Refresh();
    void Update();

    void Trace();

protected:
    virtual SpriteSpace* GetPickSpace() const = 0;
    // Whether the client rectangle hits something; the hit tile, the tile an action on it
    // addresses and the drawable (null for a bare tile).
    virtual bool Pick(const RectI& rectangle, TilePosition& tile, TilePosition& targetTile,
                      SpriteDrawable*& drawable) const = 0;
    virtual void OnHoverChanged() {}

private:
    bool m_enabled = false;
    bool m_mouseInside = false;
    std::int32_t m_mouseX = 0;
    std::int32_t m_mouseY = 0;
    bool m_hoverValid = false;
    SpriteSpace* m_hoverSpace = nullptr;
    SpriteDrawable* m_hoverDrawable = nullptr;
    TilePosition m_hoverTile{};
    TilePosition m_targetTile{};
    ActionTarget* m_actionTarget;
    bool m_updatedSinceRefresh = false;
};

} // namespace Corvanth
