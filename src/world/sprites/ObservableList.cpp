/*
 * Keeps two separate collections, the listed sprites and a stack of controllers whose last element
 * is the current one. Each method that changes the stack notes the current controller, edits the
 * stack and hands the noted one to AnnounceIfChanged, which does all the announcing. The list
 * subscribes to the current controller's own events and repeats them as its own. Sprites come and
 * go through AddSprite and RemoveSprite, which raise one event before and one after the change.
 */
#include "ObservableList.h"

#include "Sprite.h"
#include "SpriteManager.h"
#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/GameContracts.h"

#include <algorithm>
#include <utility>

namespace Corvanth
{

SpriteEventArgs::SpriteEventArgs(Sprite* sprite) : m_sprite(sprite)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
}

ControlledSpritesChangedEventArgs::ControlledSpritesChangedEventArgs(std::vector<Sprite*> oldSprites,
                                                                     std::vector<Sprite*> newSprites)
    : m_oldSprites(std::move(oldSprites)), m_newSprites(std::move(newSprites))
{
}

void GameViewController::Activate()
{
    // SetList only stores the pointer; it is this call that puts the controller on the stack.
    if (m_list)
        m_list->ActivateController(this);
}

void GameViewController::Deactivate()
{
    if (m_list)
        m_list->DeactivateController(this);
}

void GameViewController::Raise()
{
    if (m_list)
        m_list->RaiseController(this);
}

void GameViewController::Trace()
{
    GC::AddRoot(m_list);
    GC::TraceMember(m_currentChanging);
    GC::TraceMember(m_currentChanged);
    GC::TraceMember(m_controlledSpritesChanged);
    GC::TraceMember(m_viewChanged);
}

void ObservableListBase::Trace()
{
    GC::TraceMember(m_adding);
    GC::TraceMember(m_added);
    GC::TraceMember(m_removed);
    GC::TraceMember(m_removing);
}

// The base constructor rejects a null owner before this body uses it. OwnerReference is a virtual
// base without a default constructor, so a class derived from this one must also name it in its
// own initializer list.
ObservableList::ObservableList(SpriteManager* owner) : OwnerReference(owner)
{
    owner->SpriteRemoved().Subscribe<&ObservableList::OnOwnerSpriteRemoved>(this);
}

void ObservableList::AddSprite(Sprite* sprite)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    SpriteEventArgs adding(sprite);
    // Handlers of Adding see the list without the sprite, handlers of Added see it with the
    // sprite.
    OnAdding(adding);
    m_sprites.push_back(sprite);
    SpriteEventArgs added(sprite);
    OnAdded(added);
}

void ObservableList::RemoveSprite(Sprite* sprite)
{
    if (!sprite)
        ThrowNullPointerException("sprite");
    SpriteEventArgs removing(sprite);
    OnRemoving(removing);
    // Searched only after Removing was raised, because a handler may change the vector and make an
    // earlier iterator invalid. Only the first occurrence goes, so a sprite added twice stays
    // listed once.
    const auto found = std::find(m_sprites.begin(), m_sprites.end(), sprite);
    if (found != m_sprites.end())
        m_sprites.erase(found);
    SpriteEventArgs removed(sprite);
    OnRemoved(removed);
}

Sprite* ObservableList::GetNext(Sprite* sprite)
{
    if (m_sprites.empty())
        return nullptr;
    const auto found = std::find(m_sprites.begin(), m_sprites.end(), sprite);
    // Wraps around: with A, B, C in the list, B gives C and C gives A. The end test must come
    // before std::next, which may not step past the end.
    if (!sprite || found == m_sprites.end() || std::next(found) == m_sprites.end())
        return m_sprites.front();
    return *std::next(found);
}

std::vector<Sprite*> ObservableList::GetAll()
{
    // Returns a copy, so a caller can add or remove sprites while walking through the result.
    return m_sprites;
}

bool ObservableList::Contains(Sprite* sprite)
{
    return std::find(m_sprites.begin(), m_sprites.end(), sprite) != m_sprites.end();
}

void ObservableList::OnAdding(SpriteEventArgs& args)
{
    m_adding.Raise(this, args);
}

void ObservableList::OnAdded(SpriteEventArgs& args)
{
    m_added.Raise(this, args);
}

void ObservableList::OnRemoved(SpriteEventArgs& args)
{
    m_removed.Raise(this, args);
}

void ObservableList::OnRemoving(SpriteEventArgs& args)
{
    m_removing.Raise(this, args);
}

void ObservableList::OnControllerChanged(EventArgs& args)
{
    m_controllerChanged.Raise(this, args);
}

void ObservableList::OnControllerChangedAfter(EventArgs& args)
{
    m_controllerChangedAfter.Raise(this, args);
}

void ObservableList::OnControlledSpritesChanged(ControlledSpritesChangedEventArgs& args)
{
    m_controlledSpritesChanged.Raise(this, args);
}

void ObservableList::ActivateController(GameViewController* controller)
{
    GameViewController* previous = GetCurrentController();
    // A controller already on the stack keeps its place; RaiseController is what moves it to the
    // top.
    if (std::find(m_controllers.begin(), m_controllers.end(), controller) == m_controllers.end())
        m_controllers.push_back(controller);
    AnnounceIfChanged(previous);
}

void ObservableList::DeactivateController(GameViewController* controller)
{
    // Noted before the erase. Taking off the top makes the one beneath current and is announced;
    // taking off a lower one changes nothing for listeners.
    GameViewController* previous = GetCurrentController();
    const auto found = std::find(m_controllers.begin(), m_controllers.end(), controller);
    if (found != m_controllers.end())
        m_controllers.erase(found);
    AnnounceIfChanged(previous);
}

void ObservableList::RaiseController(GameViewController* controller)
{
    GameViewController* previous = GetCurrentController();
    const auto found = std::find(m_controllers.begin(), m_controllers.end(), controller);
    // Nothing moves when the controller is absent or already on top. Otherwise raising A in the
    // stack A, B, C gives B, C, A.
    if (found != m_controllers.end() && std::next(found) != m_controllers.end())
    {
        m_controllers.erase(found);
        m_controllers.push_back(controller);
    }
    AnnounceIfChanged(previous);
}

void ObservableList::AddControllerAtBottom(GameViewController* controller)
{
    GameViewController* previous = GetCurrentController();
    // Adding A to the stack B, C gives A, B, C, and C stays current. On an empty stack the new
    // controller becomes current at once and is announced.
    if (!HasController(controller))
        m_controllers.insert(m_controllers.begin(), controller);
    AnnounceIfChanged(previous);
}

bool ObservableList::HasController(const GameViewController* controller) const
{
    return std::find(m_controllers.begin(), m_controllers.end(), controller) != m_controllers.end();
}

// Compares the present top with the one noted before the stack was edited, so a caller must fetch
// previous first. Either side may be null, when the stack was empty before or is empty now.
void ObservableList::AnnounceIfChanged(GameViewController* previous)
{
    GameViewController* current = GetCurrentController();
    if (current == previous)
        return;
    // The handlers move before any event is raised, so that the list repeats only the events of
    // the new current controller from here on.
    if (previous)
    {
        previous->ControlledSpritesChanged().Unsubscribe<&ObservableList::OnCurrentSpritesChanged>(this);
        previous->ViewChanged().Unsubscribe<&ObservableList::OnCurrentViewChanged>(this);
    }
    if (current)
    {
        current->ControlledSpritesChanged().Subscribe<&ObservableList::OnCurrentSpritesChanged>(this);
        current->ViewChanged().Subscribe<&ObservableList::OnCurrentViewChanged>(this);
    }
    std::vector<Sprite*> oldSprites;
    std::vector<Sprite*> newSprites;
    if (previous)
    {
        // Read before the old controller hears of the change, so that the announcement carries the
        // sprites it had until then.
        oldSprites = previous->GetControlledSprites();
        ObservableListEventArgs args(this);
        previous->CurrentChanging().Raise(previous, args);
        previous->CurrentChanged().Raise(previous, args);
    }
    if (current)
    {
        newSprites = current->GetControlledSprites();
        ObservableListEventArgs args(this);
        current->CurrentChanging().Raise(current, args);
        current->CurrentChanged().Raise(current, args);
    }
    EventArgs changed;
    OnControllerChanged(changed);
    EventArgs after;
    OnControllerChangedAfter(after);
    // Two controllers that steer the same object, or two that steer none, count as no change of
    // controlled sprites, although the controller events were raised.
    GCObject* oldControlled = previous ? previous->GetControlled() : nullptr;
    GCObject* newControlled = current ? current->GetControlled() : nullptr;
    if (oldControlled != newControlled)
    {
        ControlledSpritesChangedEventArgs args(std::move(oldSprites), std::move(newSprites));
        OnControlledSpritesChanged(args);
    }
}

void ObservableList::OnCurrentSpritesChanged(ControlledSpritesChangedEventArgs& args)
{
    OnControlledSpritesChanged(args);
}

void ObservableList::OnCurrentViewChanged(EventArgs& args)
{
    // ControllerChanged is not raised, since the current controller is still the same one.
    OnControllerChangedAfter(args);
}

GameViewController* ObservableList::GetCurrentController() const
{
    return m_controllers.empty() ? nullptr : m_controllers.back();
}

GameViewController* ObservableList::GetController(std::size_t index) const
{
    if (index >= m_controllers.size())
        ThrowArgumentOutOfRangeException("index");
    return m_controllers[index];
}

GCObject* ObservableList::GetCurrentControlled() const
{
    GameViewController* current = GetCurrentController();
    // Null has two meanings here: no controller, or a current controller that steers nothing.
    return current ? current->GetControlled() : nullptr;
}

GCObject* ObservableList::QueryCurrentController() const
{
    GameViewController* current = GetCurrentController();
    return current ? current->Query() : nullptr;
}

SpriteManager* ObservableList::GetOwner() const
{
    // The base stores the owner as a plain GCObject, so its type is recovered here.
    return dynamic_cast<SpriteManager*>(OwnerReference::GetOwner());
}

Creature* ObservableList::GetCurrentCreature() const
{
    // Also null when the steered object is not a Creature.
    return dynamic_cast<Creature*>(GetCurrentControlled());
}

void ObservableList::OnOwnerSpriteRemoved(SpriteRemovedEventArgs& args)
{
    // The test is needed because RemoveSprite raises its events even for a sprite that is not
    // listed.
    if (Contains(args.GetSprite()))
        RemoveSprite(args.GetSprite());
}

void ObservableList::Trace()
{
    ObservableListBase::Trace();
    OwnerReference::Trace();
    GC::TraceMember(m_controllerChanged);
    GC::TraceMember(m_controllerChangedAfter);
    GC::TraceMember(m_controlledSpritesChanged);
    // Both vectors hold raw pointers, so stacked controllers and listed sprites are reported to
    // the collector here.
    for (GameViewController* controller : m_controllers)
        GC::AddRoot(controller);
    for (Sprite* sprite : m_sprites)
        GC::AddRoot(sprite);
}

} // namespace Corvanth
