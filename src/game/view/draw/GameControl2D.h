#pragma once
// The two-dimensional game view: shows one sprite space around a centre position, drawn row by
// row by a tile renderer that supplies the geometry (the thirteen renderer operations). Only the
// renderer classes are made. Collectable; main thread.

#include "DrawRowList.h"
#include "GameControl2DHighlightMixin.h"
#include "GameControl2DInputMixin.h"
#include "StatusBarArt.h"
#include "TutorialOverlay.h"
#include "WeatherOverlay.h"
#include "game/view/frame/GameControlBase.h"
#include "world/map/CeilingComputer.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"
#include "world/map/TileMap.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace Corvanth
{

class CeilingVisibilityGrid;
class CellArt;
class CompositingTargets;
class KeyframeTrack;
class LightingPass;
class LightMap;
class RenderOperation;
class RenderTexture;
class SecondPassSet;
class SpaceEventArgs;
class SpriteDrawable;
class SpriteManager;
class TileArt;
class TimeStepEventArgs;
class ViewAnimated;
struct LightEntry;
struct TilePiece;

// A draw cell: rows are drawn top to bottom, columns left to right within a row.
struct DrawCell
{
    std::int32_t row = 0;
    std::int32_t column = 0;

    bool operator==(const DrawCell&) const = default;
};

class GameControl2D : public GameControlBase
{
public:
    // The drawing order of a map cell: (z + 4 (x + y)) * 64 + 500000; ground pieces add 0, walls
    // and objects 1, sprites 2.
    static std::int32_t DepthKey(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        return (z + (x + y) * 4) * 64 + 500000;
    }
    // Tile changes wider or higher than this clear the rows instead of being queued.
    static constexpr std::int32_t kMaxQueuedChange = 64;

    // ---- Element and Control ----
    // The client rectangle is the view rectangle: client coordinates are projected world pixels.
    void SetBounds(const RectF& rectangle) override;
    // The rows resynchronise with the new range at the next draw.
    void OnResize(EventArgs& args) override;

    // ---- GameControlBase ----
    // Refreshes the rows and the registered objects, then advances the phase and the pulse.
    void Refresh(float timeStep) override;
    // Drives the ceilings, rebuilds the changed cells, brings the rows up to date and draws the
    // scene (rows, second pass, light map, ceiling cross-fade) or the captured frame over it,
    // then the dead player's fill and the overlays, all moved by the draw offset.
    void Draw() override;
    bool IsInputEnabled() const override { return m_hover.IsEnabled(); }
    // Switching input off clears the hover.
    void SetInputEnabled(bool enabled) override;
    // The drawable under the pointer.
    GCObject* GetHoverTarget() const override;
    // The pointer's client position picks what lies under it.
    void OnMouseEnter(EventArgs& args) override;
    void OnMouseLeave(EventArgs& args) override;
    void OnMouseMove(MouseMotionEventArgs& args) override;
    // Key and button presses first hide a tutorial text shown for more than two seconds.
    void OnKeyDown(KeyPressEventArgs& args) override;
    void OnTextInput(TextInputEventArgs& args) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    // The hover: the drawable and tile under the pointer and the action target made of them.
    GameControl2DInputMixin& GetInput() { return m_hover; }
    const GameControl2DInputMixin& GetInput() const { return m_hover; }
    RectF GetViewRectangle() const override { return m_viewRectangle; }
    // Nothing happens for the same space and position on the same level.
    void SetView(SpriteSpace* space, const Vector3f& position) override;

    // ---- GameView ----
    Vector3f GetViewPosition() const override { return m_centre; }
    std::int32_t GetViewLevel() const override { return m_level; }
    SpriteSpace* GetSpace() const override { return m_space; }

    // ---- AudioListener: the listener stands at the centre. ----
    Vector3f GetPosition() const override { return m_centre; }

    // A pixel offset for everything drawn, rounded half away from zero when drawn.
    void SetDrawOffset(float x, float y);
    PointF GetDrawOffset() const { return PointF{m_drawOffsetX, m_drawOffsetY}; }
    void SetHighlightText(const std::u16string& text) { m_highlightText = text; }

    // ---- Lighting ----
    // The light map's base level, taken at the start of the next draw. Lights go into the light
    // map (AddLight) only while the rows and their sprites give them, in the lighting pass.
    void SetAmbientLight(float level);
    // The particle drawables drawn after the rows (Add, Remove).
    SecondPassSet* GetSecondPass() const;
    LightMap* GetLightMap() const;

    // ---- Weather ----
    // Rain or snow over the lit scene, under the overlays; its particles move with Refresh.
    void SetWeather(std::uint8_t kind, float intensity) { m_weather.SetWeather(kind, intensity); }
    const WeatherOverlay& GetWeather() const { return m_weather; }

    // ---- Compositing and capture ----
    // Whether the driver has framebuffer objects and textures of any size.
    bool IsCompositingSupported() const;
    // The first or the second off-screen target of exactly that size, kept while the size stays.
    // "Compositing is not supported." without support, "Invalid dimensions." for a side not above 0.
    RenderTexture* GetCompositingTarget(bool second, std::int32_t width, std::int32_t height);
    // The next draw keeps the picture it shows and fades it out over a second while the live
    // scene shows through; without support it is captured at once with no fade.
    void RequestCapture();
    bool IsCaptured() const;
    void ClearCapture();
    float GetCaptureFade() const;
    // A window-size target over the view, faded to the opacity.
    void DrawCapturedFrame(RenderTexture* target, float opacity);
    CompositingTargets* GetCompositingTargets() const { return &Compositing(); }

    // ---- Status bars ----
    // A vertical bar beside a creature: kind 1 health, 2 mana, 3 energy; fraction full from the
    // bottom; rectangle x0, x1, y0, y1 in view pixels; small selects the narrow art.
    void DrawStatusBar(std::int32_t kind, float fraction, const RectF& rectangle, bool small);
    const StatusBarArt& GetStatusBarArt() const { return m_statusBars; }

    // ---- Tutorials and the hover panel ----
    // A centred text over the view for 60 seconds; an empty text hides it.
    void ShowTutorial(const std::u16string& text);
    void DrawTutorials();
    TutorialOverlay& GetTutorials() { return m_tutorials; }
    // The panel of the hovered drawable's title rows, after the highlight text.
    GameControl2DHighlightMixin& GetHighlight() { return m_highlight; }

    // ---- Ceilings ----
    // The computer forgets its map and hides nothing; the rows rebuild once.
    void DisableCeilings();
    bool AreCeilingsEnabled() const { return m_ceilingsEnabled; }
    // The opacity of the old ceiling's picture over the new one; falls by one per second.
    float GetCeilingFade() const { return m_ceilingFade; }
    // The ceiling slot shown (8: none) and the one fading out.
    std::uint8_t GetCeilingLevel() const { return m_ceilingLevel; }
    std::uint8_t GetPreviousCeilingLevel() const { return m_previousCeilingLevel; }
    bool AreCeilingStatesDirty() const { return m_ceilingStatesDirty; }
    // How often the rows rebuilt every cell for a new ceiling.
    std::uint32_t GetCeilingRebuildCount() const { return m_ceilingRebuilds; }
    const std::u16string& GetHighlightText() const { return m_highlightText; }

    // ---- The renderer operations ----
    // Pixels by which a draw row is shifted to the right.
    virtual std::int32_t GetRowOffset(std::int32_t row) const = 0;
    virtual std::int32_t GetTileWidth() const = 0;
    // Pixels between two draw rows.
    virtual std::int32_t GetRowHeight() const = 0;
    virtual std::int32_t GetTileHeight() const = 0;
    // Pixels one storey rises on screen.
    virtual std::int32_t GetZOffset() const = 0;
    virtual std::int32_t GetPreloadTop() const = 0;
    virtual std::int32_t GetPreloadBottom() const = 0;
    virtual std::int32_t GetPreloadLeft() const = 0;
    virtual std::int32_t GetPreloadRight() const = 0;
    virtual PointI CellToTile(std::int32_t row, std::int32_t column) const = 0;
    virtual DrawCell TileToCell(std::int32_t x, std::int32_t y) const = 0;
    // Snapped to device pixels.
    virtual PointF WorldToScreen(float x, float y, float z) const = 0;
    // On the ground plane (z = 0); not snapped.
    virtual PointF ScreenToWorld(const PointF& screen) const = 0;

    // The levels the rows draw: first <= z < last.
    bool IsLevelVisible(std::int32_t z) const { return m_firstLevel <= z && z < m_lastLevel; }
    void ShowOnlyLevel(std::int32_t z);
    void ShowLevelsUpTo(std::int32_t z);
    void ShowAllLevels();

    // Counted: an object registered twice needs two unregistrations (or a forced one). An
    // object unregistered during its own refresh leaves at the next refresh.
    void RegisterAnimated(ViewAnimated* object);
    void UnregisterAnimated(ViewAnimated* object, bool force = false);
    bool IsAnimatedRegistered(ViewAnimated* object) const { return m_animated.count(object) != 0; }

    // Counted like the refresh registry, but an entry leaves at once. Drawn in the overlay pass
    // at the projected ground position of its sprite while that sprite is bound.
    void RegisterOverlay(SpriteDrawable* drawable);
    void UnregisterOverlay(SpriteDrawable* drawable, bool force = false);
    bool IsOverlayRegistered(SpriteDrawable* drawable) const { return m_overlays.count(drawable) != 0; }

    // The six premultiplied tints of sprite highlights, by relation.
    static constexpr std::size_t kColorBlitterCount = 6;
    RenderOperation* GetColorBlitter(std::size_t index) const;

    // The row list's hit test at a client point; on a hit the cell, the floor cell (the hit cell
    // when no floor was found) and the drawable (null for a tile).
    bool PickAt(const PointI& point, TilePosition& cell, TilePosition& floorCell, SpriteDrawable*& drawable) const;
    bool PickIn(const RectI& rectangle, TilePosition& cell, TilePosition& floorCell, SpriteDrawable*& drawable) const;
    // Takes the entry of a drawable that stayed after its sprite left and has now finished.
    void RemoveDrawable(SpriteDrawable* drawable);
    // Holds while no drawable's bounds can have changed: it moves on with every refresh of the
    // view or of its sprites, every tile change, any change to the storage, to a keyframe
    // track or to an animation player's archive, and with the view's height unit and pixel
    // scale. The hit test keeps the bounds it read for as long as it holds; a drawable placed
    // anew reads them again.
    std::uint64_t GetPickEpoch() const;

    // Whether the ceiling over the viewer hides the cell. Asked for every drawn piece.
    bool IsCellHidden(std::int32_t x, std::int32_t y, std::int32_t z) const
    {
        return m_ceilingComputer->IsHidden(x, y, z);
    }
    // The tile art of the map column (x, y), level 0 first; valid until the next call.
    virtual const std::vector<CellArt*>& PrepareCellArt(std::int32_t x, std::int32_t y);
    // Animated tile pieces are drawn, lit and hit through the drawables' animated-frame routines,
    // their frame's bottom centre on the piece's.
    virtual void DrawAnimatedPiece(const TilePiece& piece, const PointI& position, std::int32_t key);
    virtual void DrawAnimatedPieceLight(const TilePiece& piece, const PointI& position);
    virtual bool HitTestAnimatedPiece(const TilePiece& piece, const PointI& position, const RectI& rect) const;
    // The light a wall piece carries, into the light map at the point; the light map draws it.
    virtual void DrawPieceLight(const TilePiece& piece, const PointF& point);
    // A light of a drawable or an animated piece at a point in view pixels.
    virtual void AddLight(const LightEntry& light, const PointF& position, float intensity);

    DrawRowList& GetRows() { return m_rows; }
    const DrawRowList& GetRows() const { return m_rows; }
    TileArt* GetTileArt() const { return m_tileArt; }
    CeilingComputer* GetCeilingComputer() const { return m_ceilingComputer; }

    // In [0, 1), a tenth a second.
    float GetPhase() const { return m_phase; }
    // Between 0.375 and 1.625, turning at each end.
    float GetPulse() const { return m_pulse; }

    // Map rectangles whose cells are rebuilt at the next draw.
    const std::vector<TileRectangle>& GetDirtyRectangles() const { return m_dirtyRectangles; }
    bool IsResyncRequested() const { return m_rows.IsResyncRequested(); }

    const TilePosition& GetCentreCell() const { return m_centreCell; }
    bool IsCeilingUpdateRequested() const { return m_ceilingUpdateRequested; }
    CeilingVisibilityGrid* GetVisibilityGrid() const { return m_visibilityGrid; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GameControl2D); }

protected:
    GameControl2D(GuiManager* manager, SpriteManager* spriteManager, StorageObject* rendererSettings);
    ~GameControl2D() override = default;

    // x0, x1, y0, y1 of a view of that size around the centre's projection, snapped to device pixels.
    RectF ComputeViewRectangle(float width, float height) const;
    // Forgets the queued changes, the rows and every computed ceiling visibility.
    void ResetDirtyState();

    // The sprite tracker's notifications reach the rows.
    void OnAddedHook(Sprite* sprite, const TilePosition& tile, const Vector3f& offset) override;
    void OnRemovedHook(Sprite* sprite, const SpritePlacement& placement, bool destroyed) override;
    void OnMovedHook(Sprite* sprite, const SpritePlacement& oldPlacement, const TilePosition& newTile,
                     const Vector3f& newOffset) override;

private:
    // Picks through the rows of the view; a changed hover raises the view's notification.
    class HoverPicker final : public GameControl2DInputMixin
    {
    public:
        explicit HoverPicker(GameControl2D& view) : m_view(view) {}

        Element* GetOwnerElement() const override { return &m_view; }
        Control* GetOwnerControl() const override { return &m_view; }

    protected:
        SpriteSpace* GetPickSpace() const override { return m_view.m_space; }
        bool Pick(const RectI& rectangle, TilePosition& tile, TilePosition& targetTile,
                  SpriteDrawable*& drawable) const override
        {
            return m_view.PickIn(rectangle, tile, targetTile, drawable);
        }
        void OnHoverChanged() override { m_view.RaiseNotification(); }

    private:
        GameControl2D& m_view;
    };

    // Shows the hovered drawable's rows under the highlight text.
    class HighlightPanel final : public GameControl2DHighlightMixin
    {
    public:
        explicit HighlightPanel(GameControl2D& view) : m_view(view) {}

    protected:
        Element* GetOwnerElement() const override { return &m_view; }
        Control* GetOwnerControl() const override { return &m_view; }
        Painter* GetPainter() const override { return m_view.GetPainter(); }
        SpriteDrawable* GetHighlightSource() const override { return m_view.m_hover.GetHoverDrawable(); }
        bool GetHighlightText(std::u16string& text) const override
        {
            text = m_view.m_highlightText;
            return !text.empty();
        }

    private:
        GameControl2D& m_view;
    };

    // The GUI manager's pointer, rounded, in client coordinates.
    void UpdatePointerPosition();
    void OnTilesChanged(SpaceEventArgs& args);
    void OnSpritesRefreshing(SpriteManager* sender, TimeStepEventArgs& args);
    void UpdateCeilingComputer();
    void UpdateCeilingVisStates();
    // No fade without the ceiling-fade target.
    void UpdateCeilingFade(bool hasContext);
    // The lighting pass, then the old ceiling's picture fading over it.
    void DrawScene();
    void DrawLighting();
    CompositingTargets& Compositing() const;
    // The red pulse over the view while the controlled creature is dead.
    void DrawDeadFill(Painter* painter);
    void DrawOverlays();

    // What the pick epoch last saw of the world outside the view.
    struct PickInputs
    {
        std::uint64_t storageChanges = 0;
        std::uint64_t trackChanges = 0;
        std::int32_t zOffset = 0;
        float pixelScale = 0.0f;

        bool operator==(const PickInputs&) const = default;
    };

    mutable std::uint64_t m_pickEpoch = 1;
    mutable PickInputs m_pickInputs;
    bool m_ceilingUpdateRequested = false;
    Vector3f m_centre;
    TilePosition m_centreCell;
    std::int32_t m_level = 0;
    SpriteSpace* m_space = nullptr;
    RectF m_viewRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    CeilingVisibilityGrid* m_visibilityGrid;
    std::int32_t m_firstLevel = 0;
    std::int32_t m_lastLevel = 16;
    std::map<ViewAnimated*, std::int32_t> m_animated;
    std::set<ViewAnimated*> m_pendingRemovals;
    float m_phase = 0.0f;
    float m_pulse = 1.625f;
    float m_pulseDirection = -1.0f;
    std::vector<TileRectangle> m_dirtyRectangles;
    DrawRowList m_rows;
    CeilingComputer* m_ceilingComputer;
    TileArt* m_tileArt;
    std::array<RenderOperation*, kColorBlitterCount> m_colorBlitters{};
    std::map<SpriteDrawable*, std::int32_t> m_overlays;
    float m_drawOffsetX = 0.0f;
    float m_drawOffsetY = 0.0f;
    std::u16string m_highlightText;
    LightingPass* m_lighting;
    mutable CompositingTargets* m_compositing = nullptr;
    bool m_ceilingsEnabled = true;
    bool m_ceilingStatesDirty = false;
    std::uint32_t m_ceilingRebuilds = 0;
    // The computer's recompute count last seen; none before the first draw.
    std::int64_t m_ceilingMapIdentity = -1;
    std::uint8_t m_ceilingLevel = 255;
    std::uint8_t m_previousCeilingLevel = 255;
    float m_ceilingFade = 0.0f;
    StatusBarArt m_statusBars;
    HoverPicker m_hover{*this};
    HighlightPanel m_highlight{*this};
    TutorialOverlay m_tutorials;
    WeatherOverlay m_weather;
};

} // namespace Corvanth
