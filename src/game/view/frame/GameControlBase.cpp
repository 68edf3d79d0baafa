/*
 * Runs a view from the GUI manager's Update event: every frame brings its entry in the view list
 * up to date and, while it is attached, binds player input and refreshes audio, queued sounds and
 * the active controller. Changing the active controller follows a fixed order: the sprite relay
 * leaves the old source, the controllers are swapped, and the relay joins the new source and
 * reports the change. Sprite and space sounds pass through one queue, and the view stays silent
 * while another view is the audio listener.
 */
#include "GameControlBase.h"

#include "ControlledSpritesSource.h"
#include "GameAudio.h"
#include "GameControlController.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/WeakReference.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/input/PlayerInputController.h"
#include "gui/GuiManager.h"
#include "media/sound/SoundManager.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// A press that a manager-wide mouse handler claimed does not reach the view.
constexpr std::uint32_t kGlobalDownStopsFlag = 0x100000;

// Shared by all views; a later call to SetSpriteMenuOpener replaces it, and null turns the menu
// off.
GameControlBase::SpriteMenuOpener s_spriteMenuOpener = nullptr;

} // namespace

void GameControlBase::SetSpriteMenuOpener(SpriteMenuOpener opener)
{
    s_spriteMenuOpener = opener;
}

GameControlBase::GameControlBase(GuiManager* manager, SpriteManager* spriteManager,
                                 StorageObject* rendererSettings)
    : SpriteTracker(spriteManager), m_guiManager(manager), m_rendererSettings(rendererSettings)
{
    if (spriteManager)
        SetList(spriteManager->GetObservableList());
    if (!manager || !rendererSettings)
        ThrowNullPointerException("##variable");
    // Subscribed after the null checks, so a rejected argument leaves no handler behind. The
    // handler runs for detached views too, and OnFrame sorts those out.
    manager->Update.Subscribe<&GameControlBase::OnFrame>(this);
    SetFlag(kGlobalDownStopsFlag, true);
}

void GameControlBase::Paint(Painter* painter)
{
    if (!painter)
        ThrowNullPointerException("##variable");
    m_painter = painter;
    // Draw comes first, so that Painted handlers paint over the finished picture. They can reach
    // the painter through the arguments or GetPainter, which keeps returning it after Paint ends.
    Draw();
    PaintEventArgs args(painter);
    RaisePainted(args);
}

SizeF GameControlBase::MeasureOverride(const SizeF& available)
{
    // The children are measured even if their size is not used. An offer of 800 by infinity with
    // children of 200 by 150 gives 800 by 150.
    const SizeF children = ContainerControl::MeasureOverride(available);
    return SizeF{std::isfinite(available.width) ? available.width : children.width,
                 std::isfinite(available.height) ? available.height : children.height};
}

void GameControlBase::OnMouseDown(MouseButtonEventArgs& args)
{
    ContainerControl::OnMouseDown(args);
    if (IsInputEnabled())
        args.MarkHandled();
    // Called regardless of input, since Activate itself returns when input is off.
    Activate();
}

void GameControlBase::OnMouseUp(MouseButtonEventArgs& args)
{
    // Raises the event directly instead of calling the container's handler, so listeners see the
    // release before it is marked handled.
    MouseUp().Raise(this, args);
    if (IsInputEnabled())
        args.MarkHandled();
}

void GameControlBase::OnParentChanged(EventArgs& args)
{
    ContainerControl::OnParentChanged(args);
    // Updates the view list at once rather than at the next frame, which would do it as well.
    SyncViewList();
}

Sprite* GameControlBase::GetControlledSprite() const
{
    ControlledSpritesSource* source = GetActiveSpritesSource();
    if (!source)
        return nullptr;
    const std::vector<Sprite*> sprites = source->GetControlledSprites();
    return sprites.size() == 1 ? sprites.front() : nullptr;
}

Model::Creature* GameControlBase::GetControlledCreature() const
{
    // Also null when the single controlled sprite is not a creature.
    return dynamic_cast<Model::Creature*>(GetControlledSprite());
}

void GameControlBase::RaiseNotification()
{
    EventArgs args;
    m_notification.Raise(this, args);
}

// The base handles nothing. ProcessSoundQueue ignores the returned number.
std::int32_t GameControlBase::HandleSoundRequest(GCObject*)
{
    return 0;
}

void GameControlBase::Draw() {}

void GameControlBase::Refresh(float timeStep)
{
    ProfileScope scope("GameControlBase::Refresh");
    GameAudio::Get(m_guiManager)->Update(false);
    ProcessSoundQueue(timeStep);
    // Looked up after the sounds have played, so a controller change made there already counts. A
    // delayed sound queued by the controller starts its countdown in the next frame.
    if (GameControlController* active = GetActiveController())
        active->Refresh(timeStep);
}

void GameControlBase::RaisePainted(PaintEventArgs& args)
{
    m_painted.Raise(this, args);
}

void GameControlBase::AddController(GameControlController* controller)
{
    if (!controller)
        ThrowNullPointerException("##variable");
    if (std::find(m_controllers.begin(), m_controllers.end(), controller) != m_controllers.end())
        throw RuntimeException("controller: Already in list.");
    // Must come before the stack changes, because it finds the old source through the active
    // controller. The checks above throw first, so a refused controller leaves the relay
    // untouched.
    std::vector<Sprite*> before = UnrelaySource();
    if (GameControlController* active = GetActiveController())
    {
        // The covered controller stays on the stack without a view. Detach runs while m_view is
        // still set, and Attach below runs once the new controller has its own.
        active->Detach();
        active->m_view = nullptr;
    }
    m_controllers.push_back(controller);
    controller->m_view = this;
    controller->Attach();
    RelaySource(std::move(before));
}

void GameControlBase::RemoveController(GameControlController* controller)
{
    if (!controller)
        ThrowNullPointerException("##variable");
    const auto found = std::find(m_controllers.begin(), m_controllers.end(), controller);
    if (found == m_controllers.end())
        throw RuntimeException("controller: Not in list.");
    if (controller != GetActiveController())
    {
        // A waiting controller leaves quietly: the active one and its relay stay as they are.
        m_controllers.erase(found);
        return;
    }
    // With A below B, removing B detaches it and gives the view back to A, which is attached
    // again. Removing A instead takes the early return above, with no event.
    std::vector<Sprite*> before = UnrelaySource();
    controller->Detach();
    controller->m_view = nullptr;
    // The active controller is the last entry, so popping removes exactly this one.
    m_controllers.pop_back();
    if (GameControlController* active = GetActiveController())
    {
        active->m_view = this;
        active->Attach();
    }
    RelaySource(std::move(before));
}

GameControlController* GameControlBase::GetActiveController() const
{
    return m_controllers.empty() ? nullptr : m_controllers.back();
}

void GameControlBase::SetSpace(SpriteSpace* space, const Vector3f& position)
{
    // Setting the same space again must not subscribe twice, yet SetView below still runs so that
    // the position can change. A null space ends the following. Calling SetView directly leaves
    // these subscriptions where they are.
    if (space != m_followedSpace)
    {
        if (m_followedSpace)
        {
            m_followedSpace->NamedSound().Unsubscribe<&GameControlBase::OnSpaceMusic>(this);
            m_followedSpace->SoundAt().Unsubscribe<&GameControlBase::OnSpaceSound>(this);
        }
        m_followedSpace = space;
        if (space)
        {
            space->NamedSound().Subscribe<&GameControlBase::OnSpaceMusic>(this);
            space->SoundAt().Subscribe<&GameControlBase::OnSpaceSound>(this);
        }
    }
    SetView(space, position);
}

void GameControlBase::Activate()
{
    if (!IsInputEnabled())
        return;
    GameAudio* audio = GameAudio::Get(m_guiManager);
    if (audio->GetListener() != static_cast<AudioListener*>(this))
        audio->SetListener(this);
    // A view that is not listed, such as a detached one, is not raised.
    if (ObservableList* list = GetList(); list && list->HasController(this))
        list->RaiseController(this);
}

void GameControlBase::PlaySoundAt(const std::string& name, const Vector3f& point, bool unique)
{
    GameAudio* audio = GameAudio::Get(m_guiManager);
    if (audio->GetListener() && audio->GetListener() != static_cast<AudioListener*>(this))
        return;
    audio->Play(name, GC::New<ActionTarget>(point, GetSpace()), unique);
}

void GameControlBase::PlaySoundOn(const std::string& name, WeakReference* sprite, bool unique)
{
    // Null for a missing reference, a sprite that is gone or an object that is not a sprite; in
    // each case nothing plays.
    Sprite* target = sprite ? dynamic_cast<Sprite*>(sprite->Get()) : nullptr;
    if (!target)
        return;
    GameAudio* audio = GameAudio::Get(m_guiManager);
    if (audio->GetListener() && audio->GetListener() != static_cast<AudioListener*>(this))
        return;
    audio->Play(name, GC::New<ActionTarget>(target), unique);
}

void GameControlBase::OpenSpriteMenu(Sprite* sprite)
{
    if (!sprite || !s_spriteMenuOpener)
        return;
    s_spriteMenuOpener(std::u16string(), GetParent(), sprite, this);
}

void GameControlBase::QueueSpriteSound(Sprite* sprite, SoundEventArgs& args)
{
    // The position is fixed now, so a sprite that moves during the delay does not take the sound
    // along. Tile (10, 4, 0) with offset (0.25, -0.5, 0) gives (10.25, 3.5, 0).
    const TilePosition& tile = sprite->GetCurrentTile();
    const Vector3f offset = sprite->GetGroundOffset();
    m_soundQueue.push_back(SoundRequest{args.GetName(), args.GetVariant(), nullptr, args.GetValue(),
                                        Vector3f{static_cast<float>(tile.x) + offset.x,
                                                 static_cast<float>(tile.y) + offset.y,
                                                 static_cast<float>(tile.z) + offset.z}});
    // A step of zero ages nothing but plays a sound without delay immediately instead of at the
    // next frame.
    ProcessSoundQueue(0.0f);
}

void GameControlBase::QueueSpaceSound(PositionedSoundEventArgs& args)
{
    // The empty variant sends this request to PlaySoundAt once it is due.
    m_soundQueue.push_back(SoundRequest{args.GetName(), std::string(), nullptr, args.GetValue(), args.GetPosition()});
    ProcessSoundQueue(0.0f);
}

void GameControlBase::ProcessSoundQueue(float timeStep)
{
    // Taken out before it is handled: playing may queue further sounds.
    std::vector<SoundRequest> due;
    for (SoundRequest& request : m_soundQueue)
        request.delay -= timeStep;
    // Waiting requests move to the front and due ones to the back, both in queue order. Delays of
    // 0.5, 0.25, 1 and 0.125 with a step of 0.25 become 0.25, 0, 0.75 and -0.125: the second and
    // fourth are due, because exactly zero counts as run out.
    const auto firstDue = std::stable_partition(m_soundQueue.begin(), m_soundQueue.end(),
                                                [](const SoundRequest& request) { return request.delay > 0.0f; });
    due.assign(std::make_move_iterator(firstDue), std::make_move_iterator(m_soundQueue.end()));
    m_soundQueue.erase(firstDue, m_soundQueue.end());
    for (const SoundRequest& request : due)
    {
        // A request with a variant but no object is dropped here, which is what happens to a
        // sprite sound that names a variant.
        if (request.variant.empty())
            PlaySoundAt(request.name, request.position, false);
        else if (request.object)
            HandleSoundRequest(request.object);
    }
}

std::string GameControlBase::GetArtClass() const
{
    return std::string(m_rendererSettings->GetString("Art Class"));
}

ControlledSpritesSource* GameControlBase::GetActiveSpritesSource() const
{
    // A controller need not be a source of sprites; for one that is not, as for an empty stack,
    // this is null.
    return dynamic_cast<ControlledSpritesSource*>(GetActiveController());
}

GCObject* GameControlBase::GetControlled()
{
    // Gives null when several sprites are controlled, whereas GetControlledSprites lists them all.
    return GetControlledSprite();
}

std::vector<Sprite*> GameControlBase::GetControlledSprites()
{
    return GetSourceSprites(GetActiveSpritesSource());
}

GCObject* GameControlBase::Query()
{
    return GetActiveSpritesSource();
}

void GameControlBase::Trace()
{
    // The collector learns of raw pointers only through this method, so a collectable object held
    // in a new field has to be reported here as well. Queued requests are included to keep their
    // objects alive through the delay.
    ContainerControl::Trace();
    SpriteTracker::Trace();
    GameView::Trace();
    GC::TraceMember(m_notification);
    GC::TraceMember(m_painted);
    for (GameControlController* controller : m_controllers)
        GC::AddRoot(controller);
    GC::AddRoot(m_guiManager);
    GC::AddRoot(m_rendererSettings);
    GC::AddRoot(m_followedSpace);
    GC::AddRoot(m_playerController);
    for (const SoundRequest& request : m_soundQueue)
        GC::AddRoot(request.object);
}

std::size_t GameControlBase::GetExternalSize() const
{
    // Counts capacity rather than size, since the vectors hold that memory even when they are
    // empty.
    return ContainerControl::GetExternalSize() + m_controllers.capacity() * sizeof(GameControlController*) +
           m_soundQueue.capacity() * sizeof(SoundRequest);
}

void GameControlBase::OnAddedHook(Sprite* sprite, const TilePosition& tile, const Vector3f& offset)
{
    SpriteTracker::OnAddedHook(sprite, tile, offset);
    sprite->SoundRequested().Subscribe<&GameControlBase::OnSpriteSound>(this);
}

void GameControlBase::OnRemovedHook(Sprite* sprite, const SpritePlacement& placement, bool destroyed)
{
    // Undoes OnAddedHook in reverse order: the sound subscription goes first, then the tracker
    // handles the removal.
    sprite->SoundRequested().Unsubscribe<&GameControlBase::OnSpriteSound>(this);
    SpriteTracker::OnRemovedHook(sprite, placement, destroyed);
}

void GameControlBase::OnFrame(TimerEventArgs& args)
{
    SyncViewList();
    // Queued delays stand still while the view is detached. Input is bound before Refresh, so a
    // new player controller is refreshed in the same frame.
    if (IsAttached())
    {
        BindPlayerInput();
        Refresh(args.GetSecondsActual());
    }
}

void GameControlBase::BindPlayerInput()
{
    // Tried every frame until it succeeds, then never again: m_playerController is not reset, even
    // when that controller is later removed.
    if (!m_takesPlayerInput || m_playerController != nullptr || !IsInputEnabled())
        return;
    ObservableList* controllables = GetList();
    if (controllables == nullptr || dynamic_cast<Model::Creature*>(controllables->GetNext(nullptr)) == nullptr)
        return;
    auto* controller = GC::New<PlayerInputController>(controllables);
    // Set before AddController, so the choice is already in place when Attach runs.
    controller->SetAutoSelect(true);
    m_playerController = controller;
    AddController(controller);
    // A view hosted by a window that hands it its keys (the game window) never takes the focus.
    if (HasFlag(AcceptsFocus))
        Focus();
}

void GameControlBase::SyncViewList()
{
    ObservableList* list = GetList();
    if (!list)
        return;
    const bool attached = IsAttached();
    const bool listed = list->HasController(this);
    // Acts only on a mismatch, so calling it every frame changes nothing once the list is right. A
    // newly attached view enters at the bottom, and Activate is what raises it.
    if (attached && !listed)
        list->AddControllerAtBottom(this);
    else if (!attached && listed)
        list->DeactivateController(this);
}

void GameControlBase::OnSourceSpritesChanged(ControlledSpritesChangedEventArgs& args)
{
    RaiseControlledSpritesChanged(args);
}

void GameControlBase::OnSpriteSound(Sprite* sprite, SoundEventArgs& args)
{
    QueueSpriteSound(sprite, args);
}

void GameControlBase::OnSpaceMusic(NamedSoundEventArgs& args)
{
    // Any attached view that follows the space sets the music, whether or not it is the listener.
    if (!IsAttached())
        return;
    if (SoundManager* sounds = m_guiManager->GetSoundManager())
        sounds->SetMusic(args.GetName());
}

void GameControlBase::OnSpaceSound(PositionedSoundEventArgs& args)
{
    QueueSpaceSound(args);
}

std::vector<Sprite*> GameControlBase::GetSourceSprites(ControlledSpritesSource* source) const
{
    // A missing source counts as controlling no sprites, which gives the change event an empty
    // list for that side.
    return source ? source->GetControlledSprites() : std::vector<Sprite*>();
}

std::vector<Sprite*> GameControlBase::UnrelaySource()
{
    ControlledSpritesSource* source = GetActiveSpritesSource();
    if (source)
        source->ControlledSpritesChanged().Unsubscribe<&GameControlBase::OnSourceSpritesChanged>(this);
    return GetSourceSprites(source);
}

void GameControlBase::RelaySource(std::vector<Sprite*> before)
{
    ControlledSpritesSource* source = GetActiveSpritesSource();
    if (source)
        source->ControlledSpritesChanged().Subscribe<&GameControlBase::OnSourceSpritesChanged>(this);
    // Built once the new controller is in place. Going from a source with one sprite to a plain
    // controller reports that sprite before and nothing after; the event is raised even if both
    // lists are equal.
    ControlledSpritesChangedEventArgs args(std::move(before), GetSourceSprites(source));
    RaiseControlledSpritesChanged(args);
}

} // namespace Corvanth
