/*
 * Runs the frame cycle of the two-dimensional view. SetView and tile changes mostly just record
 * what became stale (dirty rectangles, ceiling flags, the pick epoch). Draw later settles that in
 * order, ceilings first, then changed cells, then rows, before painting scene, weather, death
 * fill, overlays, highlight and tutorials. Refresh advances the rows, the registered objects and
 * the timers between draws and ends by picking again under the pointer. The rows, lighting pass,
 * compositing targets, hover and panels do the detailed work, and this code passes them positions,
 * sizes and the order of calls.
 */
#include "GameControl2D.h"

#include "AnimatedFrame.h"
#include "CompositingTargets.h"
#include "LightMap.h"
#include "LightingPass.h"
#include "SpriteDrawable.h"
#include "ViewAnimated.h"
#include "game/view/art/TilePiece.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "data/storage/StorageObject.h"
#include "game/view/art/TileArt.h"
#include "game/view/art/TilePiece.h"
#include "gui/GuiManager.h"
#include "platform/window/DpiScale.h"
#include "gui/Painter.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "world/GameContracts.h"
#include "world/map/CeilingComputer.h"
#include "world/map/CeilingVisibilityGrid.h"
#include "world/particles/FreeStandingLight.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Corvanth
{
namespace
{

// r, g, b, a of the relation tints, premultiplied.
constexpr float kRelationColors[GameControl2D::kColorBlitterCount][4] = {
    {0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 0.25f, 0.0f, 0.25f},  {0.15f, 0.15f, 0.25f, 0.25f},
    {0.4f, 0.0f, 0.0f, 0.4f},     {0.24f, 0.0f, 0.37f, 0.37f}, {0.1f, 0.1f, 0.5f, 0.5f},
};
constexpr double kTwoPi = 6.283185307179586;

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. The value must fit a 32-bit integer after
// rounding, since the cast is undefined beyond that.
std::int32_t RoundHalfAway(float value)
{
    return static_cast<std::int32_t>(std::round(value));
}

} // namespace

GameControl2D::GameControl2D(GuiManager* manager, SpriteManager* spriteManager, StorageObject* rendererSettings)
    : GameControlBase(manager, spriteManager, rendererSettings),
      m_visibilityGrid(GC::New<CeilingVisibilityGrid>()),
      m_rows(this),
      m_ceilingComputer(GC::New<CeilingComputer>()),
      m_tileArt(GC::New<TileArt>(this, manager, GetArtClass())),
      m_lighting(GC::New<LightingPass>(manager))
{
    // The blitters are made once here and handed out by GetColorBlitter under the same index as
    // the table's row.
    for (std::size_t index = 0; index < kColorBlitterCount; ++index)
    {
        // Premultiplied means the colour is already scaled by its alpha: {0, 0.25, 0, 0.25} is
        // full green at a quarter opacity.
        const float* c = kRelationColors[index];
        m_colorBlitters[index] = manager->CreateColorBlitter(c[0], c[1], c[2], c[3]);
    }
    ResetDirtyState();
    m_hover.SetEnabled(true);
    if (spriteManager)
        spriteManager->Refreshing().Subscribe<&GameControl2D::OnSpritesRefreshing>(this);
}

// Combines two kinds of change. Refreshes and tile changes raise the counter where they happen;
// the storage, the keyframe tracks, the height unit and the pixel scale are compared here with
// what the last call saw. Several such changes between two calls move the epoch by one step, so
// its size says nothing about how much changed.
std::uint64_t GameControl2D::GetPickEpoch() const
{
    const PickInputs inputs{StorageObject::GetChangeCount(), KeyframeTrack::GetChangeCount(), GetZOffset(),
                            GetManager()->GetDpiScale().GetScale()};
    if (!(inputs == m_pickInputs))
    {
        // Stored together with the step, so the next call with the same inputs returns the same
        // epoch. Both members are mutable because the picking that asks for the epoch is const.
        m_pickInputs = inputs;
        ++m_pickEpoch;
    }
    return m_pickEpoch;
}

void GameControl2D::OnSpritesRefreshing(SpriteManager*, TimeStepEventArgs&)
{
    // Steps and the water's bob move creatures up and down.
    ++m_pickEpoch;
}

void GameControl2D::SetInputEnabled(bool enabled)
{
    m_hover.SetEnabled(enabled);
}

GCObject* GameControl2D::GetHoverTarget() const
{
    return m_hover.GetHoverDrawable();
}

void GameControl2D::OnMouseEnter(EventArgs& args)
{
    GameControlBase::OnMouseEnter(args);
    m_hover.OnMouseEnter();
}

void GameControl2D::OnMouseLeave(EventArgs& args)
{
    GameControlBase::OnMouseLeave(args);
    m_hover.OnMouseLeave();
}

void GameControl2D::OnMouseMove(MouseMotionEventArgs& args)
{
    GameControlBase::OnMouseMove(args);
    UpdatePointerPosition();
    args.MarkHandled();
}

void GameControl2D::OnKeyDown(KeyPressEventArgs& args)
{
    m_tutorials.OnInput();
    GameControlBase::OnKeyDown(args);
}

void GameControl2D::OnTextInput(TextInputEventArgs& args)
{
    m_tutorials.OnInput();
    GameControlBase::OnTextInput(args);
}

void GameControl2D::OnMouseDown(MouseButtonEventArgs& args)
{
    m_tutorials.OnInput();
    GameControlBase::OnMouseDown(args);
}

void GameControl2D::UpdatePointerPosition()
{
    // The manager's pointer is rounded before the conversion, so the hover works with whole client
    // pixels.
    const PointF& mouse = GetGuiManager()->GetMousePosition();
    const PointI client = ScreenToClient(PointI{RoundHalfAway(mouse.x), RoundHalfAway(mouse.y)});
    m_hover.SetMousePosition(client.x, client.y);
}

// Moves the view and, when the space differs, rebinds the map, the sprites and the tile
// notifications. The ceilings are not computed here: a flag leaves them to the next Draw, so
// several moves within a frame cost one update.
void GameControl2D::SetView(SpriteSpace* space, const Vector3f& position)
{
    // The level is the floor of z while the centre cell below is rounded, so the two can differ:
    // at z = 1.6 the level is 1 and the cell's z is 2.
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
    // The client rectangle still belongs to the old centre; a new arrange brings SetBounds, which
    // sets it from the new one. A pending arrange is not asked for twice.
    if (IsArrangeValid())
        InvalidateArrange();
    if (space != m_space)
    {
        // Unsubscribed while m_space still names the old space; afterwards the old space could no
        // longer be reached and would go on reporting its tile changes to this view.
        if (m_space)
            m_space->TileChanged().Unsubscribe<&GameControl2D::OnTilesChanged>(this);
        m_space = space;
        TileMap* tileMap = space ? space->GetTileMap() : nullptr;
        m_visibilityGrid->SetTileMap(tileMap);
        // The old sprites are let go before the rows are cleared, and the new ones are taken on
        // after the rows were brought up to date for the new map. m_space is already switched by
        // then, so PrepareCellArt reads the new space.
        SetTarget(nullptr);
        ResetDirtyState();
        m_rows.UpdateRows();
        SetTarget(space ? space->GetMapSprites() : nullptr);
        if (space)
            space->TileChanged().Subscribe<&GameControl2D::OnTilesChanged>(this);
    }
    m_ceilingUpdateRequested = true;
    // Raised last, so listeners find the new centre, level, rectangle and space in place.
    EventArgs args;
    RaiseViewChanged(args);
}

// Centres a view of the given size on the projected centre and snaps its top left corner to a
// device pixel; width and height stay as given. At a pixel scale of 2 the corner lands on a
// multiple of 0.5.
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
    // A rectangle with its sides swapped gives an empty view, not a negative size.
    const float width = std::max(0.0f, rectangle.right - rectangle.left);
    const float height = std::max(0.0f, rectangle.bottom - rectangle.top);
    m_viewRectangle = ComputeViewRectangle(width, height);
    // The location is where the view sits in its parent, while the client rectangle starts at the
    // projected world position. That makes client coordinates projected pixels, which picking,
    // overlays and AddLight rely on.
    SetLocation(PointF{rectangle.left, rectangle.top});
    SetClientRectangle(RectF{m_viewRectangle.left, m_viewRectangle.left + width, m_viewRectangle.top,
                             m_viewRectangle.top + height});
}

void GameControl2D::OnResize(EventArgs& args)
{
    GameControlBase::OnResize(args);
    m_rows.RequestResync();
    // The pointer may now lie over another client point although it has not moved.
    UpdatePointerPosition();
}

void GameControl2D::Refresh(float timeStep)
{
    ProfileScope scope("GameControl2D::Refresh");
    // Raised before the drawables move, so the hover pick at the end of this method does not reuse
    // bounds from the previous frame.
    ++m_pickEpoch;
    GameControlBase::Refresh(timeStep);
    // A static view passes a zero step: the rows are still refreshed but no time goes by for them.
    m_rows.Refresh(IsStatic() ? 0.0f : timeStep);
    // Unregistered objects leave here, before the loop. Erasing one inside the loop could
    // invalidate the iterator in use, so UnregisterAnimated only queues it.
    for (ViewAnimated* object : m_pendingRemovals)
        m_animated.erase(object);
    m_pendingRemovals.clear();
    // The map keeps its iterators while objects register or unregister from their refresh.
    for (const auto& [object, count] : m_animated)
        object->RefreshWithView(timeStep);
    m_phase += timeStep * 0.1f;
    // A loop, because a long step can cross several turns: a step of 25 seconds from phase 0 adds
    // 2.5 and ends at 0.5.
    while (m_phase >= 1.0f)
        m_phase -= 1.0f;
    // The pulse runs up and down in a straight line. At either end it is clamped and its direction
    // turned, so the part of a step beyond the limit is dropped.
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
    // The member is tested directly, since Compositing() would create the targets and a refresh
    // may run without an OpenGL context.
    if (m_compositing)
        m_compositing->Refresh(timeStep);
    m_ceilingFade = std::max(0.0f, m_ceilingFade - timeStep);
    m_highlight.Refresh(timeStep);
    // A world moving under a still pointer changes what it is over.
    m_hover.Refresh();
    m_tutorials.Refresh(timeStep);
    m_weather.Refresh(timeStep, GetClientWidth(), GetClientHeight());
}

void GameControl2D::ShowOnlyLevel(std::int32_t z)
{
    // The upper bound is exclusive: z = 3 stores 3 and 4, and IsLevelVisible accepts level 3
    // alone.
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
    // Levels 0 to 15, the same range the view starts with.
    m_lastLevel = 16;
}

void GameControl2D::RegisterAnimated(ViewAnimated* object)
{
    if (!object)
        ThrowNullPointerException("##variable");
    // A new entry starts at zero, so the first registration makes it 1. An object still waiting
    // for removal has a count of 0 and comes back to 1 in the same way.
    ++m_animated[object];
    // Registered again before the next refresh: it stays.
    m_pendingRemovals.erase(object);
}

void GameControl2D::UnregisterAnimated(ViewAnimated* object, bool force)
{
    const auto found = m_animated.find(object);
    if (found == m_animated.end())
        return;
    // The entry stays in the map until the next refresh, so an object later in the running pass
    // may still be refreshed once after it was unregistered. The count is put back to 0 because a
    // further call would take it to -1, and a later registration would then not reach 1.
    if (force || --found->second <= 0)
    {
        found->second = 0;
        m_pendingRemovals.insert(object);
    }
}

// Leaves nothing queued: the rectangles are dropped because clearing the rows already covers their
// cells, and the widest possible rectangle invalidates the whole visibility grid.
void GameControl2D::ResetDirtyState()
{
    m_dirtyRectangles.clear();
    m_rows.Clear();
    m_visibilityGrid->Invalidate(TileRectangle{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

void GameControl2D::OnTilesChanged(SpaceEventArgs& args)
{
    // The ground's depth sinks the creatures standing in it.
    ++m_pickEpoch;
    const TileRectangle& region = args.GetRegion();
    TileMap* tileMap = m_space ? m_space->GetTileMap() : nullptr;
    if (tileMap)
    {
        // The ceiling computer is told before the size check below, so it also hears of changes
        // too large to queue.
        m_ceilingComputer->OnTileChanged(tileMap, args);
        if (region.left <= m_centreCell.x && m_centreCell.x < region.right && region.top <= m_centreCell.y &&
            m_centreCell.y < region.bottom)
            m_ceilingStatesDirty = true;
    }
    // Computed in 64 bits, since the difference of two 32-bit edges can overflow. A region 64 wide
    // and 64 high is still queued, at most 4096 cells; a side of 65 clears the rows instead.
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

// Reports the collectable objects this view holds; a new member pointing to one has to be added
// here or the collector may free it while in use. m_pendingRemovals needs no entry, because its
// objects are still keys of m_animated. m_space and m_compositing can be null.
void GameControl2D::Trace()
{
    GameControlBase::Trace();
    for (const auto& [object, count] : m_animated)
        GC::AddRoot(object);
    GC::AddRoot(m_space);
    GC::AddRoot(m_visibilityGrid);
    GC::TraceMember(m_rows);
    GC::AddRoot(m_ceilingComputer);
    GC::AddRoot(m_tileArt);
    GC::AddRoot(m_lighting);
    GC::AddRoot(m_compositing);
    m_statusBars.Trace();
    m_hover.Trace();
    m_highlight.Trace();
    m_tutorials.Trace();
    for (RenderOperation* blitter : m_colorBlitters)
        GC::AddRoot(blitter);
    for (const auto& [drawable, count] : m_overlays)
        GC::AddRoot(drawable);
}

// The order matters: the ceiling update may mark the cell states dirty, so it precedes their
// rebuild, and the fade compares the slot that the update chose. Cells are rebuilt before the rows
// are brought up to date and drawn.
void GameControl2D::Draw()
{
    Painter* painter = GetPainter();
    m_lighting->GetLightMap()->TakePendingAmbient();
    if (m_ceilingUpdateRequested)
    {
        UpdateCeilingComputer();
        m_ceilingUpdateRequested = false;
    }
    if (m_ceilingStatesDirty)
    {
        UpdateCeilingVisStates();
        m_ceilingStatesDirty = false;
    }
    // Without an OpenGL context (a view drawing through a blit manager of its own) there is no
    // depth buffer, light map or render target: the rows draw alone.
    const bool hasContext = GLContext::Current() != nullptr;
    if (hasContext)
        // A resized window is captured and cross-faded whole.
        Compositing().FollowWindowSize(GetGuiManager()->GetWindowRectangle());
    UpdateCeilingFade(hasContext);
    {
        ProfileScope scope("GameControl2D::Draw #1");
        // Rebuilding a cell must not raise a tile change: OnTilesChanged appends to or clears this
        // same vector and would break the loop.
        for (const TileRectangle& region : m_dirtyRectangles)
            for (std::int32_t y = region.top; y < region.bottom; ++y)
                for (std::int32_t x = region.left; x < region.right; ++x)
                {
                    const DrawCell cell = TileToCell(x, y);
                    m_rows.RebuildCell(cell.row, cell.column);
                }
        m_dirtyRectangles.clear();
    }
    // Everything up to the matching Pop moves by whole pixels. The highlight panel and the
    // tutorials are drawn after it and stay in place while the scene shifts.
    painter->PushOffset(RoundHalfAway(m_drawOffsetX), RoundHalfAway(m_drawOffsetY));
    m_rows.UpdateRows();
    if (hasContext)
        Compositing().Draw([this] { DrawScene(); }, IsStatic(), *painter);
    else
        m_rows.Draw();
    if (hasContext && m_weather.IsShowing())
    {
        ProfileScope scope("GameControl2D::Draw Weather");
        m_weather.Draw(*painter, GetClientRectangle(), m_lighting->GetLightMap()->GetAmbientLight(),
                       GetGuiManager()->GetDpiScale().GetScale());
    }
    {
        ProfileScope scope("GameControl2D::Draw #3");
        DrawDeadFill(painter);
    }
    {
        ProfileScope scope("GameControl2D::Draw #4");
        // Comes after the death fill, which would otherwise cover the overlays.
        DrawOverlays();
    }
    painter->Pop();
    m_highlight.Draw();
    DrawTutorials();
}

void GameControl2D::ShowTutorial(const std::u16string& text)
{
    m_tutorials.Show(*GetGuiManager(), text, GetClientWidth());
}

void GameControl2D::DrawTutorials()
{
    Painter* painter = GetPainter();
    if (painter)
        m_tutorials.Draw(*GetGuiManager(), *painter, GetClientRectangle());
}

// While a ceiling fades, the scene is drawn twice: live under the new ceiling, then into an
// off-screen target under the old one, laid over it with the remaining fade as opacity. At 1 the
// old picture covers the new; at 0 the second drawing is skipped.
void GameControl2D::DrawScene()
{
    DrawLighting();
    RenderTexture* target = Compositing().GetCeilingFadeTarget();
    if (!(m_ceilingFade > 0.0f) || !target)
        return;
    // The scene again as it looked under the old ceiling, over the new one.
    Compositing().DrawInto(target, [this] {
        // The old slot stands in for the current one during this drawing alone. It is popped on
        // the error path too, or later cell checks would go on using the old ceiling.
        m_ceilingComputer->PushSlot(m_previousCeilingLevel);
        try
        {
            DrawLighting();
        }
        catch (...)
        {
            m_ceilingComputer->PopSlot();
            throw;
        }
        m_ceilingComputer->PopSlot();
    });
    DrawCapturedFrame(target, m_ceilingFade);
}

// The pass gets two callbacks, one drawing the rows and one giving their lights; the lights reach
// the map through AddLight during the second.
void GameControl2D::DrawLighting()
{
    m_lighting->Draw(*GetPainter(), IsStatic(), [this] { m_rows.Draw(); }, [this] { m_rows.DrawLighting(); });
}

// Const because queries such as IsCaptured come through here and may be the first use, which then
// creates the targets.
CompositingTargets& GameControl2D::Compositing() const
{
    // Made with the first use, which needs the OpenGL context: the view's bookkeeping works
    // without one.
    if (!m_compositing)
        m_compositing = GC::New<CompositingTargets>(GetGuiManager());
    return *m_compositing;
}

void GameControl2D::SetAmbientLight(float level)
{
    m_lighting->GetLightMap()->SetAmbientLight(level);
}

void GameControl2D::AddLight(const LightEntry& light, const PointF& position, float intensity)
{
    // The light map counts from the view's top left corner, while positions arrive in projected
    // pixels. With the client's left edge at 3200, a light at x = 3350 goes to 150.
    const RectF client = GetClientRectangle();
    m_lighting->AddLight(light, PointF{position.x - client.left, position.y - client.top}, intensity);
}

SecondPassSet* GameControl2D::GetSecondPass() const
{
    return m_lighting->GetSecondPass();
}

LightMap* GameControl2D::GetLightMap() const
{
    return m_lighting->GetLightMap();
}

bool GameControl2D::IsCompositingSupported() const
{
    return Compositing().IsSupported();
}

RenderTexture* GameControl2D::GetCompositingTarget(bool second, std::int32_t width, std::int32_t height)
{
    return Compositing().GetCompositingTarget(second, width, height);
}

void GameControl2D::RequestCapture()
{
    Compositing().RequestCapture();
}

bool GameControl2D::IsCaptured() const
{
    return Compositing().IsCaptured();
}

void GameControl2D::ClearCapture()
{
    Compositing().ClearCapture();
}

float GameControl2D::GetCaptureFade() const
{
    return Compositing().GetCaptureFade();
}

void GameControl2D::DrawCapturedFrame(RenderTexture* target, float opacity)
{
    Compositing().DrawCapturedFrame(target, opacity, *GetPainter());
}

void GameControl2D::UpdateCeilingComputer()
{
    ProfileScope scope("GameControl2D::UpdateCeilingComputer");
    bool changed = false;
    if (m_ceilingsEnabled && m_space)
        m_ceilingComputer->Update(m_centreCell, m_space->GetTileMap(), changed);
    else
        // Without a map the computer marks itself dirty when it had one, forgets the viewer and
        // recomputes to hide nothing.
        m_ceilingComputer->Update(TilePosition{0, 0, 0}, nullptr, changed);
    // The flag is only raised, not overwritten with the result, because a tile change at the
    // centre may have set it already.
    if (changed)
        m_ceilingStatesDirty = true;
}

void GameControl2D::UpdateCeilingVisStates()
{
    ProfileScope scope("GameControl2D::UpdateCeilingVisStates");
    m_rows.RebuildAll();
    ++m_ceilingRebuilds;
}

// Starts, reverses or cancels the cross-fade by comparing the computer's slot with the one last
// shown. Example: going from slot 3 to 5 starts the fade at 1 with 3 as the old picture. If the
// viewer returns to 3 when 0.7 is left, slot 5 becomes the old picture at 1 - 0.7 = 0.3, so
// nothing jumps. Going on to slot 1 instead starts again at 1 with 5 as the old picture.
void GameControl2D::UpdateCeilingFade(bool hasContext)
{
    // The stored identity starts at -1, so the first draw normally takes the branch that shows the
    // ceiling without a fade.
    const std::int64_t identity = m_ceilingComputer->GetClearCount();
    const std::uint8_t level = m_ceilingComputer->GetCurrentSlot();
    if (identity != m_ceilingMapIdentity)
    {
        // A new map or a full recompute: the new ceiling shows at once.
        m_ceilingMapIdentity = identity;
        m_ceilingLevel = level;
        m_previousCeilingLevel = level;
        m_ceilingFade = 0.0f;
    }
    else if (level != m_ceilingLevel)
    {
        // Back to the level still fading out: it goes on from where it is.
        m_ceilingFade = 1.0f - (level == m_previousCeilingLevel ? m_ceilingFade : 0.0f);
        // Updated after the fade value, which compares the new slot with the previous one still
        // stored here.
        m_previousCeilingLevel = m_ceilingLevel;
        m_ceilingLevel = level;
    }
    // The context is tested first, so the targets are not created without one. The levels above
    // are kept up to date either way.
    if (!hasContext || !Compositing().GetCeilingFadeTarget())
        m_ceilingFade = 0.0f;
}

void GameControl2D::DisableCeilings()
{
    // A second call does nothing. The first updates the computer at once, and if that changed
    // anything the rows rebuild at the next draw.
    if (!m_ceilingsEnabled)
        return;
    m_ceilingsEnabled = false;
    UpdateCeilingComputer();
}

void GameControl2D::DrawDeadFill(Painter* painter)
{
    // The cast gives null both for no controlled sprite and for one that is no creature.
    auto* creature = dynamic_cast<Creature*>(GetControlledSprite());
    if (!creature || !creature->IsDead())
        return;
    // Swings between 0.8 and 1.2: phase 0 gives 1.0, 0.25 gives 1.2 and 0.75 gives 0.8. One turn
    // of the phase is one full sine wave, so the wrap from 1 to 0 causes no jump.
    const float p = static_cast<float>((std::sin(static_cast<double>(m_phase) * kTwoPi) + 1.0) * 0.2 + 0.8);
    const Color color = ColorFromFloats(p, 0.1f * p, 0.1f * p, 1.0f);
    // The painter's clip (screen coordinates) in the client coordinates it draws in.
    const RectF clip = painter->GetCurrentClip();
    // The offset includes the one Draw pushed. Taking it off keeps the fill on the clip however
    // far the scene is shifted: a clip from 100 to 900 under an offset of 100 becomes 0 to 800.
    const PointF origin = painter->GetCurrentOffset();
    const RectF area{clip.left - origin.x, clip.right - origin.x, clip.top - origin.y, clip.bottom - origin.y};
    painter->FillRectangle(area, GetGuiManager()->GetDefaultBlitter(), color);
}

void GameControl2D::DrawOverlays()
{
    // Copied: drawing an overlay may register or unregister overlays.
    const std::map<SpriteDrawable*, std::int32_t> overlays = m_overlays;
    for (const auto& [drawable, count] : overlays)
    {
        Sprite* sprite = drawable->GetSprite();
        // A sprite without a manager is not bound to a world; its overlay stays registered and is
        // skipped until it has one.
        if (sprite->GetManager() == nullptr)
            continue;
        const TilePosition& tile = sprite->GetCurrentTile();
        const Vector3f offset = sprite->GetGroundOffset();
        drawable->DrawOverlay(WorldToScreen(static_cast<float>(tile.x) + offset.x, static_cast<float>(tile.y) + offset.y,
                                            static_cast<float>(tile.z) + offset.z));
    }
}

void GameControl2D::SetDrawOffset(float x, float y)
{
    m_drawOffsetX = x;
    m_drawOffsetY = y;
}

void GameControl2D::RegisterOverlay(SpriteDrawable* drawable)
{
    if (!drawable)
        ThrowNullPointerException("##variable");
    ++m_overlays[drawable];
}

void GameControl2D::UnregisterOverlay(SpriteDrawable* drawable, bool force)
{
    const auto found = m_overlays.find(drawable);
    if (found == m_overlays.end())
        return;
    // Erased at once, unlike the animated objects, because DrawOverlays walks a copy. An overlay
    // taken out during that pass is still drawn to its end.
    if (force || --found->second <= 0)
        m_overlays.erase(found);
}

void GameControl2D::DrawStatusBar(std::int32_t kind, float fraction, const RectF& rectangle, bool small)
{
    Painter* painter = GetPainter();
    if (painter)
        m_statusBars.Draw(*GetGuiManager(), *painter, kind, fraction, rectangle, small);
}

RenderOperation* GameControl2D::GetColorBlitter(std::size_t index) const
{
    // The index is unsigned, so a negative number passed by mistake becomes a huge one and throws
    // here as well.
    if (index >= kColorBlitterCount)
        ThrowArgumentOutOfRangeException("index");
    return m_colorBlitters[index];
}

bool GameControl2D::PickAt(const PointI& point, TilePosition& cell, TilePosition& floorCell,
                           SpriteDrawable*& drawable) const
{
    // The right and bottom edges are exclusive, so this rectangle covers exactly one pixel.
    return PickIn(RectI{point.x, point.x + 1, point.y, point.y + 1}, cell, floorCell, drawable);
}

bool GameControl2D::PickIn(const RectI& rectangle, TilePosition& cell, TilePosition& floorCell,
                           SpriteDrawable*& drawable) const
{
    DrawHit hit;
    m_rows.HitTest(rectangle, hit);
    // On a miss the three outputs keep what the caller had in them, so they may be read only after
    // a true result.
    if (!hit.found)
        return false;
    cell = hit.cell;
    floorCell = hit.floorFound ? hit.floorCell : hit.cell;
    drawable = hit.drawable;
    return true;
}

void GameControl2D::RemoveDrawable(SpriteDrawable* drawable)
{
    m_rows.RemoveDrawable(drawable);
}

const std::vector<CellArt*>& GameControl2D::PrepareCellArt(std::int32_t x, std::int32_t y)
{
    m_tileArt->PrepareCell(m_space, x, y);
    return m_tileArt->GetCellArts();
}

namespace
{

// Where an animated piece's frame hangs: the bottom centre of the piece's rectangle.
PointF PieceAnchor(const TilePiece& piece, const PointI& position)
{
    // The shift drops the half pixel of an odd width: a piece 33 wide is anchored 16 to the right
    // of its position.
    return PointF{static_cast<float>(position.x + (piece.source.Width() >> 1)),
                  static_cast<float>(position.y + GetFrameRect(*piece.renderer).bottom)};
}

} // namespace

void GameControl2D::DrawAnimatedPiece(const TilePiece& piece, const PointI& position, std::int32_t key)
{
    Painter* painter = GetPainter();
    if (!painter || !piece.renderer)
        return;
    const PointF unit{1.0f, 1.0f};
    DrawFrame(*painter, unit, PieceAnchor(piece, position), key, *piece.renderer,
              GetAnchorOffsetOf(unit, *piece.renderer));
}

void GameControl2D::DrawAnimatedPieceLight(const TilePiece& piece, const PointI& position)
{
    LightEntry light;
    PointF point;
    const PointF at{static_cast<float>(position.x), static_cast<float>(position.y)};
    if (piece.renderer && GetFrameLight(PointF{0.0f, 0.0f}, *piece.renderer, PointF{1.0f, 1.0f}, at, light, point))
        AddLight(light, point, 1.0f);
}

bool GameControl2D::HitTestAnimatedPiece(const TilePiece& piece, const PointI& position, const RectI& rect) const
{
    if (!piece.renderer)
        return false;
    // Uses the same anchor, unit scale and anchor offset as DrawAnimatedPiece; a change to one
    // needs the other, or clicks miss the picture shown.
    const PointF unit{1.0f, 1.0f};
    const PointF anchor = PieceAnchor(piece, position);
    const PointF offset = GetAnchorOffsetOf(unit, *piece.renderer);
    return HitTestFrame(unit, PointF{anchor.x + offset.x, anchor.y + offset.y}, rect, *piece.renderer);
}

void GameControl2D::DrawPieceLight(const TilePiece& piece, const PointF& point)
{
    LightEntry light;
    light.color = ColorF{piece.lightRed, piece.lightGreen, piece.lightBlue, piece.lightAlpha};
    light.radius = piece.lightRadius;
    light.directional = piece.lightHasCone;
    light.angle = piece.coneAngle;
    // The light stands one cell towards its direction.
    const PointF origin = WorldToScreen(0.0f, 0.0f, 0.0f);
    // Only the difference of two projections is a distance on screen, since the world's origin
    // need not project to (0, 0). If it projects to (10, 0) and the offset to (42, 16), the light
    // moves by (32, 16).
    const PointF moved = WorldToScreen(piece.lightOffset.x, piece.lightOffset.y, piece.lightOffset.z);
    AddLight(light, PointF{point.x + moved.x - origin.x, point.y + moved.y - origin.y}, 1.0f);
}


// In this and the two hooks below the base class handles the change before the rows do. The rows
// are given the tile from the notification, for a removal or a move the one the sprite is leaving.
void GameControl2D::OnAddedHook(Sprite* sprite, const TilePosition& tile, const Vector3f& offset)
{
    GameControlBase::OnAddedHook(sprite, tile, offset);
    m_rows.AddSprite(sprite, tile, offset);
}

void GameControl2D::OnRemovedHook(Sprite* sprite, const SpritePlacement& placement, bool destroyed)
{
    GameControlBase::OnRemovedHook(sprite, placement, destroyed);
    m_rows.RemoveSprite(sprite, placement.tile, destroyed);
}

void GameControl2D::OnMovedHook(Sprite* sprite, const SpritePlacement& oldPlacement, const TilePosition& newTile,
                                const Vector3f& newOffset)
{
    GameControlBase::OnMovedHook(sprite, oldPlacement, newTile, newOffset);
    m_rows.MoveSprite(sprite, oldPlacement.tile, newTile, newOffset);
}

} // namespace Corvanth
