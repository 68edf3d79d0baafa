#pragma once
// A world's controlled sprites and the stack of controllers (the game-view controls that take
// turns in steering; the top one is current). Every change is announced, and a sprite that
// leaves the world leaves the list by itself. Main thread only.

#include "OwnerReference.h"
#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstddef>
#include <vector>

namespace Corvanth
{

class Creature;
class ObservableList;
class Sprite;
class SpriteManager;
class SpriteRemovedEventArgs;

class SpriteEventArgs : public EventArgs
{
public:
    // A null sprite throws the argument-null error.
    explicit SpriteEventArgs(Sprite* sprite);

    Sprite* GetSprite() const { return m_sprite; }

private:
    Sprite* m_sprite;
};

class ControlledSpritesChangedEventArgs : public EventArgs
{
public:
    ControlledSpritesChangedEventArgs(std::vector<Sprite*> oldSprites, std::vector<Sprite*> newSprites);

    const std::vector<Sprite*>& GetOldSprites() const { return m_oldSprites; }
    const std::vector<Sprite*>& GetNewSprites() const { return m_newSprites; }

private:
    std::vector<Sprite*> m_oldSprites;
    std::vector<Sprite*> m_newSprites;
};

class ObservableListEventArgs : public EventArgs
{
public:
    explicit ObservableListEventArgs(ObservableList* list) : m_list(list) {}

    ObservableList* GetList() const { return m_list; }

private:
    ObservableList* m_list;
};

// The steering part of a game-view control; the game view implements the queries.
class GameViewController : public virtual GCObject
{
public:
    // The object the controller steers (the player's creature), or null.
    virtual GCObject* GetControlled() = 0;
    // The controlled object's sprites.
    virtual std::vector<Sprite*> GetControlledSprites() = 0;
    // The second query that the list passes on.
    virtual GCObject* Query() = 0;

    ObservableList* GetList() const { return m_list; }
    void SetList(ObservableList* list) { m_list = list; }
    // Each does nothing while the controller belongs to no list.
    void Activate();
    void Deactivate();
    void Raise();

    // Raised by the list, in this order, on the old and on the new current controller.
    Event<GameViewController, ObservableListEventArgs>& CurrentChanging() { return m_currentChanging; }
    Event<GameViewController, ObservableListEventArgs>& CurrentChanged() { return m_currentChanged; }
    // Raised by the controller's own view: its controlled sprites changed, or its view did. The
    // list repeats those of its current controller as ControlledSpritesChanged and
    // ControllerChangedAfter.
    Event<GameViewController, ControlledSpritesChangedEventArgs>& ControlledSpritesChanged()
    {
        return m_controlledSpritesChanged;
    }
    Event<GameViewController>& ViewChanged() { return m_viewChanged; }

    void Trace() override;

protected:
    GameViewController() = default;
    ~GameViewController() override = default;

private:
    ObservableList* m_list = nullptr;
    Event<GameViewController, ObservableListEventArgs> m_currentChanging;
    Event<GameViewController, ObservableListEventArgs> m_currentChanged;
    Event<GameViewController, ControlledSpritesChangedEventArgs> m_controlledSpritesChanged;
    Event<GameViewController> m_viewChanged;
};

class ObservableListBase : public virtual GCObject
{
public:
    Event<ObservableList, SpriteEventArgs>& Adding() { return m_adding; }
    Event<ObservableList, SpriteEventArgs>& Added() { return m_added; }
    Event<ObservableList, SpriteEventArgs>& Removed() { return m_removed; }
    Event<ObservableList, SpriteEventArgs>& Removing() { return m_removing; }

    void Trace() override;

protected:
    ObservableListBase() = default;
    ~ObservableListBase() override = default;

    Event<ObservableList, SpriteEventArgs> m_adding;
    Event<ObservableList, SpriteEventArgs> m_added;
    Event<ObservableList, SpriteEventArgs> m_removed;
    Event<ObservableList, SpriteEventArgs> m_removing;
};

class ObservableList : public ObservableListBase, public virtual OwnerReference
{
public:
    // A null owner throws the argument-null error; the list follows the owner's SpriteRemoved
    // through a handler that does not keep the list alive, and keeps its owner alive.
    explicit ObservableList(SpriteManager* owner);

    // No duplicate check.
    virtual void AddSprite(Sprite* sprite);
    // Raises both events also when the sprite is absent.
    virtual void RemoveSprite(Sprite* sprite);
    // The sprite after the given one; the first for null, the last or an absent sprite.
    virtual Sprite* GetNext(Sprite* sprite);
    virtual std::vector<Sprite*> GetAll();
    virtual bool Contains(Sprite* sprite);
    virtual void OnAdding(SpriteEventArgs& args);
    virtual void OnAdded(SpriteEventArgs& args);
    virtual void OnRemoved(SpriteEventArgs& args);
    virtual void OnRemoving(SpriteEventArgs& args);
    virtual void OnControllerChanged(EventArgs& args);
    virtual void OnControllerChangedAfter(EventArgs& args);
    virtual void OnControlledSpritesChanged(ControlledSpritesChangedEventArgs& args);

    // Pushes a controller that is not on the stack. These three move the list's handlers of the
    // current controller's own two events whenever the current controller changes.
    void ActivateController(GameViewController* controller);
    // Takes the first occurrence off the stack.
    void DeactivateController(GameViewController* controller);
    // Moves a stacked controller to the top.
    void RaiseController(GameViewController* controller);
    // Puts a controller that is not on the stack at the bottom, behind the current one (a view
    // that is shown but not yet chosen).
    void AddControllerAtBottom(GameViewController* controller);
    bool HasController(const GameViewController* controller) const;
    GameViewController* GetCurrentController() const;
    std::size_t GetControllerCount() const { return m_controllers.size(); }
    // Counted from the oldest; an index at or past the count throws the argument-out-of-range error.
    GameViewController* GetController(std::size_t index) const;
    GCObject* GetCurrentControlled() const;
    GCObject* QueryCurrentController() const;
    Creature* GetCurrentCreature() const;
    SpriteManager* GetOwner() const;

    Event<ObservableList>& ControllerChanged() { return m_controllerChanged; }
    Event<ObservableList>& ControllerChangedAfter() { return m_controllerChangedAfter; }
    Event<ObservableList, ControlledSpritesChangedEventArgs>& ControlledSpritesChanged()
    {
        return m_controlledSpritesChanged;
    }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ObservableList"; }
    std::size_t GetSize() const override { return sizeof(ObservableList); }

protected:
    ~ObservableList() override = default;

private:
    void OnOwnerSpriteRemoved(SpriteRemovedEventArgs& args);
    void AnnounceIfChanged(GameViewController* previous);
    void OnCurrentSpritesChanged(ControlledSpritesChangedEventArgs& args);
    void OnCurrentViewChanged(EventArgs& args);

    Event<ObservableList> m_controllerChanged;
    Event<ObservableList> m_controllerChangedAfter;
    Event<ObservableList, ControlledSpritesChangedEventArgs> m_controlledSpritesChanged;
    std::vector<GameViewController*> m_controllers;
    std::vector<Sprite*> m_sprites;
};

} // namespace Corvanth
