/*
 * Draws a map picture with tinted creature markers, centred on the controlled creature or, during
 * a ping, on a flight to the ping's target and back. Project flattens world points onto the
 * picture's plane and GetViewRectangle picks the part of that plane on show; painting and drops
 * both rely on it. OnFrame advances the ping first and then lets UpdateSpace switch the picture
 * and the observed sprites when the current space changes. Sprite and source events lead to
 * UpdateMarker, which decides whether a sprite keeps its entry in m_markers and with which tint.
 */
#include "game/view/controls/Minimap.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/PingDragObject.h"
#include "game/view/controls/PlayerSpriteSource.h"
#include "gui/ContainerControl.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/TimerEventArgs.h"
#include "net/session/GameSession.h"
#include "platform/color/ColorMatrix.h"
#include "platform/image/Image.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr const char* kMarkerPath = "Art/Minimap/Marker.bmp";
constexpr const char* kPingPath = "Art/Minimap/Ping.bmp";

// The constructor indexes the table with the tint's number up to kTintCount - 1, so a new tint
// needs its row at the same place or the read runs past the end.
struct TintFactors
{
    float r, g, b;
};
// In the order of Minimap::Tint; the hidden tint is made apart.
constexpr TintFactors kTintFactors[] = {
    {1.0f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f}, {0.7f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
    {0.8f, 0.7f, 0.7f}, {0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.4f, 0.8f},
};

// The sprite manager the view's sprites belong to: the manager's "Sprites", checked before the
// control part exists so that the argument errors come first.
SpriteManager* SpritesOf(PlayerSpriteSource* source, Control* clickArea, ContainerControl* parent)
{
    if (!parent)
        ThrowNullPointerException("##parent");
    if (!clickArea)
        ThrowNullPointerException("##clickArea");
    if (!source)
        ThrowNullPointerException("##source");
    // Asked of the parent, because the new control is not attached to it yet.
    GuiManager* manager = parent->GetManager();
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find("Sprites");
    return found == named.end() ? nullptr : dynamic_cast<SpriteManager*>(found->second);
}

// Eases a 0..1 progress with no speed at either end: 0.25 gives 2.5 * 0.0625 = 0.156, 0.5 gives
// 0.5 and 1 gives 1.
float SmoothStep(float u)
{
    return (3.0f - 2.0f * u) * u * u;
}

// Null both for no space and for a location that is no SpriteSpace, so a comparison of two results
// must rule out null first.
MapSprites* MapSpritesOf(SpriteLocation* space)
{
    auto* spriteSpace = dynamic_cast<SpriteSpace*>(space);
    return spriteSpace ? spriteSpace->GetMapSprites() : nullptr;
}

// A picture that fails to load becomes null; Paint then leaves that part out instead of failing.
Image* LoadImageOrNull(GuiManager* manager, const std::string& path)
{
    try
    {
        return manager->GetImage(path);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

} // namespace

Minimap::Minimap(GameSession* session, PlayerSpriteSource* source, Control* clickArea,
                 ContainerControl* parent)
    : SpaceObserver(SpritesOf(source, clickArea, parent)), m_session(session), m_source(source),
      m_clickArea(clickArea)
{
    // Attaching comes first, since the manager used below is reached through the parent.
    AddChild(parent, this);
    SetStretch(true);
    SetFlag(AcceptsFocus, false);
    GuiManager* manager = Control::GetManager();
    for (int i = 0; i < kTintCount - 1; ++i)
        m_tints[i] = manager->GetColorEffectBlitter(kTintFactors[i].r, kTintFactors[i].g, kTintFactors[i].b);
    m_tints[static_cast<int>(Tint::Hidden)] = manager->GetBlitter(ColorMatrix::UniformScale(0.0f));
    m_markerImage = LoadImageOrNull(manager, kMarkerPath);
    m_clickArea->DragDrop().Subscribe<&Minimap::OnClickAreaDrop>(this);
    manager->Update.Subscribe<&Minimap::OnFrame>(this);
    m_source->ControlledSpritesChanged().Subscribe<&Minimap::OnControlledSpritesChanged>(this);
    m_source->OwnSpriteChanged().Subscribe<&Minimap::OnSourceSpriteChanged>(this);
    m_source->FollowerChanged().Subscribe<&Minimap::OnSourceSpriteChanged>(this);
}

SizeF Minimap::MeasureOverride(const SizeF& available)
{
    return available;
}

SizeF Minimap::ArrangeOverride(const SizeF& finalSize)
{
    return finalSize;
}

// The world's x and y axes run diagonally down the picture and height lifts a point by 3 per unit:
// (100, 40, 0) lands at (60, 70), and (100, 40, 10) at (60, 40).
PointF Minimap::Project(const Vector3f& point)
{
    return PointF{point.x - point.y, (point.x + point.y) / 2.0f - 3.0f * point.z};
}

// During a ping this is the centre that OnFrame computed, otherwise the creature's live position,
// or the origin without a creature. GetCurrentSpace makes the same choice; the two must stay in
// step, or the centre would belong to another map.
Vector3f Minimap::GetCurrentCentre() const
{
    if (m_pingActive)
        return m_viewCentre;
    Sprite* creature = m_source->GetControlledCreature();
    return creature ? creature->GetWorldPosition() : Vector3f{};
}

SpriteLocation* Minimap::GetCurrentSpace() const
{
    if (m_pingActive)
        return m_viewSpace;
    Sprite* creature = m_source->GetControlledCreature();
    return creature ? creature->GetSpace() : nullptr;
}

// The visible part of the projected plane, as large as the client area. It starts around the
// current centre and is then pushed back inside the map picture, so near an edge the creature's
// marker leaves the middle of the control.
RectF Minimap::GetViewRectangle() const
{
    const float width = std::max(0.0f, GetClientWidth());
    const float height = std::max(0.0f, GetClientHeight());
    const DpiScale& scale = const_cast<Minimap*>(this)->Control::GetManager()->GetDpiScale();
    PointF centre = Project(GetCurrentCentre());
    scale.SnapPoint(centre.x, centre.y);
    RectF view{centre.x - width / 2.0f, centre.x + width / 2.0f, centre.y - height / 2.0f,
               centre.y + height / 2.0f};
    if (!m_mapPicture)
        return view;
    const float pictureWidth = static_cast<float>(m_mapPicture->GetWidth());
    const float pictureHeight = static_cast<float>(m_mapPicture->GetHeight());
    // The picture's x = 0 is its middle and its y = 0 the top edge, so world point (0, 0, 0) lies
    // in the middle of the top edge. Paint draws the picture by the same rule.
    const RectF picture{-pictureWidth / 2.0f, pictureWidth / 2.0f, 0.0f, pictureHeight};
    const auto shift = [](RectF& rect, float dx, float dy)
    {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    };
    // A picture narrower than the control is centred in it, whatever the creature's position. The
    // height is treated the same way below.
    if (pictureWidth < width)
        shift(view, (picture.left + picture.right) / 2.0f - (view.left + view.right) / 2.0f, 0.0f);
    else
    {
        // With a picture 800 wide and a view of 250..450, the right edge passes 400 by 50 and the
        // view becomes 200..400.
        if (view.left < picture.left)
            shift(view, picture.left - view.left, 0.0f);
        if (view.right > picture.right)
            shift(view, picture.right - view.right, 0.0f);
    }
    if (pictureHeight < height)
        shift(view, 0.0f, (picture.top + picture.bottom) / 2.0f - (view.top + view.bottom) / 2.0f);
    else
    {
        if (view.top < picture.top)
            shift(view, 0.0f, picture.top - view.top);
        if (view.bottom > picture.bottom)
            shift(view, 0.0f, picture.bottom - view.bottom);
    }
    return view;
}

void Minimap::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##painter");
    GuiManager* manager = Control::GetManager();
    const DpiScale& scale = manager->GetDpiScale();
    const RectF view = GetViewRectangle();
    // Added to a projected point, this gives client coordinates: the view's left top corner lands
    // at (0, 0).
    const PointF offset{-view.left, -view.top};
    if (m_mapPicture)
    {
        const float width = static_cast<float>(m_mapPicture->GetWidth());
        const float height = static_cast<float>(m_mapPicture->GetHeight());
        // The standard operation: the modulating default takes whatever colour was set last.
        painter->DrawImage(
            m_mapPicture, manager->GetStandardOperation(),
            RectF{-width / 2.0f + offset.x, width / 2.0f + offset.x, offset.y, height + offset.y});
    }
    // Rounds the projected point to whole device pixels before the image is centred on it: at
    // scale 1.5, 10.4 becomes 16 / 1.5 = 10.67. Half the image size is a whole-number division, so
    // 9 pixels give 4.
    const auto placeMarker = [&](Image* image, const Vector3f& point)
    {
        const PointF projected = Project(point);
        const float s = scale.GetScale();
        PointF at{std::round(projected.x * s) / s, std::round(projected.y * s) / s};
        at.x -= static_cast<float>(image->GetWidth() / 2) - offset.x;
        at.y -= static_cast<float>(image->GetHeight() / 2) - offset.y;
        scale.SnapPoint(at.x, at.y);
        return at;
    };
    // A null tint is what OnAdded stores until a tint is chosen; such an entry is not drawn.
    if (m_markerImage)
        for (const auto& [sprite, tint] : m_markers)
            if (tint)
                painter->DrawImage(m_markerImage, tint,
                                   placeMarker(m_markerImage, sprite->GetWorldPosition()));
    // A null blitter is how UpdatePingBlitter switches the ping off. Drawn last, the ping lies
    // over the markers.
    if (m_pingBlitter && m_pingImage)
        painter->DrawImage(m_pingImage, m_pingBlitter, placeMarker(m_pingImage, m_pingTarget));
}

// Starts the flight of the view to the target, and is ignored while the control is not attached. A
// ping during another one starts from wherever the view then stands.
void Minimap::Ping(SpriteLocation* space, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (!IsAttached())
        return;
    // Both reads must come before m_pingActive is set; after that they would return the old
    // m_viewCentre and m_viewSpace instead of the creature's.
    m_pingOrigin = GetCurrentCentre();
    m_pingOriginSpace = GetCurrentSpace();
    m_viewCentre = m_pingOrigin;
    m_viewSpace = m_pingOriginSpace;
    m_pingTarget = Vector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    m_pingTargetSpace = space;
    m_pingActive = true;
    m_pingTime = 0.0f;
}

// The ping's timetable: seconds 0 to 2 move from the origin to the target, 2 to 12 stay there, and
// after 12 the view returns to the creature until kPingSeconds ends it.
void Minimap::OnFrame(TimerEventArgs& args)
{
    if (m_pingActive)
    {
        m_pingTime += args.GetSecondsActual();
        if (m_pingTime >= kPingSeconds)
        {
            // From here the centre and space come from the creature again. Clearing the spaces
            // also stops Trace from keeping them alive.
            m_pingActive = false;
            m_viewSpace = nullptr;
            m_pingTargetSpace = nullptr;
            m_pingOriginSpace = nullptr;
        }
        else
        {
            // The defaults describe the stay at the target; the two branches below replace one end
            // of the path each.
            Vector3f from = m_pingTarget;
            SpriteLocation* fromSpace = m_pingTargetSpace;
            Vector3f to = m_pingTarget;
            SpriteLocation* toSpace = m_pingTargetSpace;
            float u = 1.0f;
            if (m_pingTime < 2.0f)
            {
                from = m_pingOrigin;
                fromSpace = m_pingOriginSpace;
                u = m_pingTime / 2.0f;
            }
            else if (m_pingTime > 12.0f)
            {
                // Read anew each frame, so the return follows a creature that is still moving.
                Sprite* creature = m_source->GetControlledCreature();
                to = creature ? creature->GetWorldPosition() : Vector3f{};
                toSpace = creature ? creature->GetSpace() : nullptr;
                u = (m_pingTime - 12.0f) / 2.0f;
            }
            // Positions in different spaces can't be blended, so the view jumps to the end point
            // at once.
            if (fromSpace != toSpace)
                m_viewCentre = to;
            else
            {
                const float s = SmoothStep(u);
                m_viewCentre = Vector3f{from.x * (1.0f - s) + to.x * s, from.y * (1.0f - s) + to.y * s,
                                        from.z * (1.0f - s) + to.z * s};
            }
            m_viewSpace = toSpace;
        }
        // Needs the m_viewSpace just set, because the ping shows only on the target's own map.
        UpdatePingBlitter();
    }
    else if (m_pingBlitter)
        UpdatePingBlitter();
    // Comes last so that a space changed by the ping brings its picture and sprites in the same
    // frame.
    UpdateSpace();
}

void Minimap::UpdatePingBlitter()
{
    if (!m_pingActive || m_viewSpace != m_pingTargetSpace)
    {
        m_pingBlitter = nullptr;
        m_pingLevel = 0.0f;
        return;
    }
    // Fades in over the first two seconds and out from second 12, alongside the view's movement.
    float fade = 1.0f;
    if (m_pingTime < 2.0f)
        fade = m_pingTime / 2.0f;
    else if (m_pingTime > 12.0f)
        fade = 1.0f - (m_pingTime - 12.0f) / 2.0f;
    // Pulses once a second between 0.5 and 1. At 1.25 seconds the pulse is 1 and the fade 0.625,
    // so the level is 0.625.
    const float pulse = std::sin(2.0f * std::numbers::pi_v<float> * m_pingTime) * 0.25f + 0.75f;
    m_pingLevel = pulse * fade;
    GuiManager* manager = Control::GetManager();
    m_pingBlitter = manager->GetBlitter(ColorMatrix::RgbScaleZeroAlpha(m_pingLevel));
    if (!m_pingImage)
        m_pingImage = LoadImageOrNull(manager, kPingPath);
}

// Does its work only on a change of space, so calling it every frame costs one comparison.
void Minimap::UpdateSpace()
{
    SpriteLocation* space = GetCurrentSpace();
    if (space == m_currentSpace)
        return;
    m_currentSpace = space;
    // The observer moves to the new map's sprites, or to none; UpdateMarker measures sprites
    // against this target.
    SetTarget(MapSpritesOf(space));
    // Dropped before loading, so a space without a map, or with a missing picture, doesn't keep
    // the previous one. Map 5 loads "Art/Maps/nm5.png".
    m_mapPicture = nullptr;
    std::int32_t map = 0;
    if (space && space->GetTileMapId(map))
        m_mapPicture = LoadImageOrNull(Control::GetManager(), "Art/Maps/nm" + std::to_string(map) + ".png");
}

Sprite* Minimap::First() const
{
    return m_markers.empty() ? nullptr : m_markers.begin()->first;
}

void Minimap::OnAdded(Sprite* sprite)
{
    if (!sprite || Contains(sprite))
        return;
    // The entry must exist before UpdateMarker runs: that method calls back here for a sprite it
    // doesn't find, and the two would otherwise call each other without end.
    m_markers[sprite] = nullptr;
    Subscribe(sprite);
    UpdateMarker(sprite);
}

// Does nothing for a sprite without an entry, so UpdateMarker may call it for any sprite that
// doesn't qualify.
void Minimap::OnRemoved(Sprite* sprite, bool)
{
    const auto found = m_markers.find(sprite);
    if (found == m_markers.end())
        return;
    Unsubscribe(sprite);
    m_markers.erase(found);
}

// Unsubscribe must mirror this list exactly, or a sprite without a marker would go on calling the
// control.
void Minimap::Subscribe(Sprite* sprite)
{
    sprite->Moved().Subscribe<&Minimap::OnSpriteMoved>(this);
    sprite->OffsetChanged().Subscribe<&Minimap::OnSpriteMoved>(this);
    sprite->PropertyChanged().Subscribe<&Minimap::OnSpritePropertyChanged>(this);
    if (auto* creature = dynamic_cast<Model::Creature*>(sprite))
    {
        creature->Died().Subscribe<&Minimap::OnCreatureStateChanged>(this);
        creature->Revived().Subscribe<&Minimap::OnCreatureStateChanged>(this);
    }
}

void Minimap::Unsubscribe(Sprite* sprite)
{
    sprite->Moved().Unsubscribe<&Minimap::OnSpriteMoved>(this);
    sprite->OffsetChanged().Unsubscribe<&Minimap::OnSpriteMoved>(this);
    sprite->PropertyChanged().Unsubscribe<&Minimap::OnSpritePropertyChanged>(this);
    if (auto* creature = dynamic_cast<Model::Creature*>(sprite))
    {
        creature->Died().Unsubscribe<&Minimap::OnCreatureStateChanged>(this);
        creature->Revived().Unsubscribe<&Minimap::OnCreatureStateChanged>(this);
    }
}

// Brings one sprite's entry in line with its present state: removes it, adds it or chooses its
// tint anew. Null is ignored, which the event handlers rely on.
void Minimap::UpdateMarker(Sprite* sprite)
{
    if (!sprite)
        return;
    MapSprites* target = GetTarget();
    // Without the null test, a sprite in no space would match a missing target, since both sides
    // would be null.
    const bool markable = target != nullptr && MapSpritesOf(sprite->GetSpace()) == target &&
                          dynamic_cast<::Corvanth::Creature*>(sprite) != nullptr;
    if (!markable)
    {
        OnRemoved(sprite, false);
        return;
    }
    if (!Contains(sprite))
    {
        OnAdded(sprite);
        // OnAdded has already come back through this method and chosen the tint.
        return;
    }
    m_markers[sprite] = ChooseTint(sprite);
}

// The first match wins, so the order is the rule: a controlled or own sprite keeps its tint even
// when stealthy, while a stealthy follower is hidden.
RenderOperation* Minimap::ChooseTint(Sprite* sprite) const
{
    const std::vector<Sprite*> controlled = m_source->GetControlledSprites();
    if (std::find(controlled.begin(), controlled.end(), sprite) != controlled.end())
        return GetTint(Tint::Controlled);
    if (m_source->IsOwnSprite(sprite))
        return GetTint(Tint::Own);
    auto* creature = dynamic_cast<Model::Creature*>(sprite);
    if (creature && creature->IsStealthy())
        return GetTint(Tint::Hidden);
    if (m_source->IsFollower(sprite))
        return GetTint(Tint::Follower);
    if (!creature)
        return GetTint(Tint::Neutral);
    // Tested before friendliness, so a dead friend shows as dead.
    if (creature->IsDead())
        return GetTint(Tint::Dead);
    if (creature->IsLocallyFriendly())
        return GetTint(creature->HoldsConversation() ? Tint::Talker : Tint::Friendly);
    if (creature->IsHumanoid())
        return GetTint(Tint::Humanoid);
    return GetTint(Tint::Neutral);
}

RenderOperation* Minimap::GetMarkerTint(Sprite* sprite) const
{
    const auto found = m_markers.find(sprite);
    return found == m_markers.end() ? nullptr : found->second;
}

// Turns a ping dropped on the click area into a position command. Other drag objects are left
// unhandled for someone else.
void Minimap::OnClickAreaDrop(DragEventArgs& args)
{
    if (!IsAttached() || dynamic_cast<PingDragObject*>(args.GetDragObject()) == nullptr)
        return;
    const RectF view = GetViewRectangle();
    const PointF client = ScreenToClient(args.GetPosition());
    const float sx = client.x + view.left;
    const float sy = client.y + view.top;
    // Reverses Project for height 0: (60, 70) gives x = (60 + 140) / 2 = 100 and y = (140 - 60) /
    // 2 = 40. Fractions are cut towards zero.
    const auto x = static_cast<std::int32_t>(std::trunc((sx + 2.0f * sy) / 2.0f));
    const auto y = static_cast<std::int32_t>(std::trunc((2.0f * sy - sx) / 2.0f));
    if (m_session && m_source->GetControlledCreature())
        m_session->SendPositionCommand(x, y, 0);
    // Set even when no command was sent for lack of a session or creature.
    args.SetHandled(true);
}

// Only sprites in exactly one of the two lists need a new tint: old A, B and new B, C leave A and
// C.
void Minimap::OnControlledSpritesChanged(ControlledSpritesSource*, ControlledSpritesChangedEventArgs& args)
{
    std::vector<Sprite*> changed = args.GetOldSprites();
    for (Sprite* sprite : args.GetNewSprites())
        if (std::find(changed.begin(), changed.end(), sprite) == changed.end())
            changed.push_back(sprite);
        else
            std::erase(changed, sprite);
    for (Sprite* sprite : changed)
        UpdateMarker(sprite);
}

void Minimap::OnSourceSpriteChanged(PlayerSpriteSource*, SpriteEventArgs& args)
{
    UpdateMarker(args.GetSprite());
}

// Paint reads positions directly from the sprites; the update matters when a move takes the sprite
// to another map.
void Minimap::OnSpriteMoved(Sprite* sprite)
{
    UpdateMarker(sprite);
}

void Minimap::OnSpritePropertyChanged(Sprite* sprite, PropertyChangedEventArgs& args)
{
    // Other properties are passed over, which saves choosing a tint for each unrelated change.
    if (args.GetName() == "Locally Friendly" || args.GetName() == "Locally Hostile")
        UpdateMarker(sprite);
}

void Minimap::OnCreatureStateChanged(GCObject* creature)
{
    UpdateMarker(dynamic_cast<Sprite*>(creature));
}

// The marker map holds bare pointers, so its sprites are reported along with their tints. A new
// pointer field to a collectable object has to be added here too.
void Minimap::Trace()
{
    Control::Trace();
    SpaceObserver::Trace();
    for (const auto& [sprite, tint] : m_markers)
    {
        GC::AddRoot(sprite);
        GC::AddRoot(tint);
    }
    for (RenderOperation* tint : m_tints)
        GC::AddRoot(tint);
    GC::AddRoot(m_markerImage);
    GC::AddRoot(m_session);
    GC::AddRoot(m_source);
    GC::AddRoot(m_clickArea);
    GC::AddRoot(m_currentSpace);
    GC::AddRoot(m_mapPicture);
    GC::AddRoot(m_pingBlitter);
    GC::AddRoot(m_pingTargetSpace);
    GC::AddRoot(m_pingOriginSpace);
    GC::AddRoot(m_viewSpace);
    GC::AddRoot(m_pingImage);
}

} // namespace Corvanth
