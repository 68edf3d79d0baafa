#pragma once
// What the two-dimensional view draws for one sprite: the draw row list makes one when the
// sprite enters a cell it holds, places it (cell and screen position), draws it with the cell's
// depth key, asks it for hits and detaches it when the sprite leaves. Collectable; main thread.

#include "SpriteVitals.h"
#include "ViewAnimated.h"
#include "core/GCObject.h"
#include "platform/math/PointF.h"
#include "platform/math/RectI.h"
#include "world/spaces/TilePosition.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class GameControl2D;
class Sprite;

class SpriteDrawable : public ViewAnimated
{
public:
    // Called once, right after construction, by the draw row list.
    virtual void Start() {}
    // Relative to the screen position; left, right, top, bottom.
    virtual RectI GetBounds() const { return RectI{0, 0, 0, 0}; }
    // What the overlays hang on.
    virtual RectI GetFrameBounds() const { return GetBounds(); }
    // Whether the bounds change only with what moves the view's pick epoch on: the view's hit
    // test then keeps them while the epoch holds.
    virtual bool HasEpochBounds() const { return true; }
    // The order among the sprites of a cell, ascending.
    virtual std::int32_t GetDrawOrder() const { return 100; }
    // A title row's text and colour (r, g, b, a); a row at or past the count throws
    // RuntimeException "Invalid row.".
    virtual std::size_t GetRowCount() const { return 0; }
    virtual std::u16string GetRowText(std::size_t row) const;
    virtual std::array<float, 4> GetRowColor(std::size_t row) const;
    virtual void Draw(const PointF& position, std::int32_t key);
    // Into the view's light map.
    virtual void DrawLight(const PointF& position);
    // The pointer came over or left this drawable: while it is over it, the overlay pass draws
    // its status bars and highlight.
    virtual void OnPointerEnter() { RegisterOverlay(); }
    virtual void OnPointerLeave() { UnregisterOverlay(); }
    // The status bars while the view hovers this drawable and it shows vitals.
    virtual void DrawOverlay(const PointF& position);
    // rect is relative to the screen position; true when the sprite is bound to its manager and
    // the bounds meet rect.
    virtual bool HitTest(const RectI& rect) const;
    // Whether the status bars show the sprite's health, mana and energy.
    virtual bool ShowsVitals() const { return true; }
    // The vitals follow the sprite (none while it shows none).
    virtual void Refresh(float timeStep);
    // The sprite's current opacity while it fades, else 1.
    virtual float GetOpacity() const;
    // Whether it stays after its sprite left the list, to finish by itself.
    virtual bool Lingers() const { return false; }
    virtual void RegisterOverlay();
    virtual void UnregisterOverlay();
    virtual void OnDetach() {}

    // Whether the sprite is bound and its flag word has any bit of the mask.
    bool HasSpriteFlag(std::uint32_t mask) const;
    // The bars the overlay shows while the drawable is hovered: none without health shown.
    std::vector<StatusBarPlacement> GetStatusBars(const PointF& position) const;
    const SpriteVitals& GetVitals() const { return m_vitals; }
    // Whether the view's hover target is this drawable.
    bool IsHovered() const;
    // Set by the entry list when the sprite left and the drawable stays to finish by itself.
    void SetLingering() { m_lingering = true; }
    bool IsLingering() const { return m_lingering; }

    // The entry that held it goes: OnDetach, then it leaves the view's overlay and refresh
    // registries whatever their counts.
    void Detach();
    // The view's refresh registry calls Refresh.
    void RefreshWithView(float timeStep) final { Refresh(timeStep); }

    Sprite* GetSprite() const { return m_sprite; }
    GameControl2D* GetView() const { return m_view; }
    const TilePosition& GetCell() const { return m_cell; }
    void SetCell(const TilePosition& cell) { m_cell = cell; }
    const PointF& GetScreenPosition() const { return m_screenPosition; }
    void SetScreenPosition(const PointF& position) { m_screenPosition = position; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SpriteDrawable"; }
    std::size_t GetSize() const override { return sizeof(SpriteDrawable); }

protected:
    // Null sprite or view: the argument-null error.
    SpriteDrawable(Sprite* sprite, GameControl2D* view);
    ~SpriteDrawable() override = default;

private:
    Sprite* m_sprite;
    GameControl2D* m_view;
    SpriteVitals m_vitals;
    bool m_lingering = false;
    PointF m_screenPosition{0.0f, 0.0f};
    TilePosition m_cell;
};

} // namespace Corvanth
