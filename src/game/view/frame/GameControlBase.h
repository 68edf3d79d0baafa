#pragma once
// The base of every game view: a container control that shows a piece of the world. It keeps
// the stack of controllers (the last one is active and refreshed), its place in the sprite
// manager's view list (the last entry is the active view), the queue of sounds that the sprites
// and the space it follows raise, and the frame: Refresh runs the audio, the sound queue and
// the active controller; Paint stores the painter, calls Draw and raises Painted. Drawing,
// projection and input belong to the derived views. Collectable; main thread.

#include "AudioListener.h"
#include "GameView.h"
#include "core/Event.h"
#include "gui/ContainerControl.h"
#include "gui/TimerEventArgs.h"
#include "world/spaces/SpriteTracker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvanth
{

class GameControlController;
class GuiManager;
class NamedSoundEventArgs;
class Painter;
class PositionedSoundEventArgs;
class SoundEventArgs;
class SpriteManager;
class SpriteSpace;
class StorageObject;
class WeakReference;

namespace Model
{
class Creature;
}

// A sound waiting for its delay to run out.
struct SoundRequest
{
    std::string name;
    // A request with a variant is not played by the view.
    std::string variant;
    GCObject* object = nullptr;
    float delay = 0.0f;
    Vector3f position;
};

class GameControlBase : public ContainerControl,
                        public SpriteTracker,
                        public GameView,
                        public AudioListener
{
public:
    // The in-game windows' player context menu: (title, parent, sprite, view).
    using SpriteMenuOpener = void (*)(const std::u16string& title, Element* parent, Sprite* sprite,
                                      GameControlBase* view);
    // Installed by the in-game windows; without one OpenSpriteMenu does nothing.
    static void SetSpriteMenuOpener(SpriteMenuOpener opener);

    // A null GUI manager or renderer entry throws the argument-null error, and so does a sprite
    // manager without a view list.
    GameControlBase(GuiManager* manager, SpriteManager* spriteManager, StorageObject* rendererSettings);

    // ---- Control ----
    // Throws the argument-null error for a null painter before anything is drawn.
    void Paint(Painter* painter) override;
    // The view fills what its parent offers; an unbounded axis keeps the children's extent.
    SizeF MeasureOverride(const SizeF& available) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;
    void OnParentChanged(EventArgs& args) override;
    GuiManager* GetManager() override { return m_guiManager; }
    const GuiManager* GetManager() const override { return m_guiManager; }

    // ---- The view's own operations ----
    virtual Painter* GetPainter() const { return m_painter; }
    // The single sprite the active controller steers; null for none or several.
    Sprite* GetControlledSprite() const;
    Model::Creature* GetControlledCreature() const;
    virtual bool IsInputEnabled() const = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    // A screen direction step as a world step.
    virtual std::pair<std::int32_t, std::int32_t> TransformDirection(std::int32_t dx, std::int32_t dy) const = 0;
    virtual GCObject* GetHoverTarget() const = 0;
    // x0, x1, y0, y1 in view pixels.
    virtual RectF GetViewRectangle() const = 0;
    virtual void SetView(SpriteSpace* space, const Vector3f& position) = 0;
    virtual void RaiseNotification();
    virtual std::int32_t HandleSoundRequest(GCObject* object);
    virtual void Draw();
    virtual void Refresh(float timeStep);
    virtual void RaisePainted(PaintEventArgs& args);

    // "controller: Already in list." for a controller on the stack; the argument-null error for null.
    void AddController(GameControlController* controller);
    // "controller: Not in list." for one that is not on the stack.
    void RemoveController(GameControlController* controller);
    GameControlController* GetActiveController() const;
    const std::vector<GameControlController*>& GetControllers() const { return m_controllers; }

    // Follows the space's music and positioned sounds, then shows it around the position.
    void SetSpace(SpriteSpace* space, const Vector3f& position);
    // With input on: becomes the listener and the active view.
    void Activate();
    // Only the listening view plays (any view while there is none).
    void PlaySoundAt(const std::string& name, const Vector3f& point, bool unique);
    void PlaySoundOn(const std::string& name, WeakReference* sprite, bool unique);
    void OpenSpriteMenu(Sprite* sprite);

    void QueueSpriteSound(Sprite* sprite, SoundEventArgs& args);
    void QueueSpaceSound(PositionedSoundEventArgs& args);
    void ProcessSoundQueue(float timeStep);
    const std::vector<SoundRequest>& GetSoundQueue() const { return m_soundQueue; }

    StorageObject* GetRendererSettings() const { return m_rendererSettings; }
    std::string GetArtClass() const;
    std::uint16_t GetViewValue() const { return m_viewValue; }
    bool IsStatic() const { return m_static; }
    // Set by the map preview on its own view; nothing clears it.
    void SetStatic() { m_static = true; }
    // A view that takes the player's input makes its own player controller once its world
    // lists a creature the player may control, pushes it and takes the keyboard focus.
    void SetTakesPlayerInput(bool takes) { m_takesPlayerInput = takes; }
    bool TakesPlayerInput() const { return m_takesPlayerInput; }
    // Null until it was made.
    GameControlController* GetPlayerController() const { return m_playerController; }

    // ---- GameView ----
    ControlledSpritesSource* GetActiveSpritesSource() const override;
    void SetViewValue(std::uint16_t value) override { m_viewValue = value; }
    GCObject* GetControlled() override;
    std::vector<Sprite*> GetControlledSprites() override;
    GCObject* Query() override;

    Event<GameControlBase, EventArgs>& Notification() { return m_notification; }
    Event<GameControlBase, PaintEventArgs>& Painted() { return m_painted; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "GameControl"; }
    std::size_t GetSize() const override { return sizeof(GameControlBase); }
    std::size_t GetExternalSize() const override;

protected:
    ~GameControlBase() override = default;

    // A tracked sprite's sounds are queued while it is tracked.
    void OnAddedHook(Sprite* sprite, const TilePosition& tile, const Vector3f& offset) override;
    void OnRemovedHook(Sprite* sprite, const SpritePlacement& placement, bool destroyed) override;

    GuiManager* GetGuiManager() const { return m_guiManager; }

private:
    void OnFrame(TimerEventArgs& args);
    void BindPlayerInput();
    // Listed in the view list exactly while attached to the desktop.
    void SyncViewList();
    void OnSourceSpritesChanged(ControlledSpritesChangedEventArgs& args);
    void OnSpriteSound(Sprite* sprite, SoundEventArgs& args);
    void OnSpaceMusic(NamedSoundEventArgs& args);
    void OnSpaceSound(PositionedSoundEventArgs& args);
    std::vector<Sprite*> GetSourceSprites(ControlledSpritesSource* source) const;
    // Around a change of the active controller: the relay leaves the old source with its sprites
    // as the list before, and joins the new one, raising ControlledSpritesChanged.
    std::vector<Sprite*> UnrelaySource();
    void RelaySource(std::vector<Sprite*> before);

    GuiManager* m_guiManager;
    Event<GameControlBase, EventArgs> m_notification;
    Event<GameControlBase, PaintEventArgs> m_painted;
    std::vector<GameControlController*> m_controllers;
    Painter* m_painter = nullptr;
    StorageObject* m_rendererSettings;
    std::vector<SoundRequest> m_soundQueue;
    SpriteSpace* m_followedSpace = nullptr;
    std::uint16_t m_viewValue = 0;
    bool m_static = false;
    bool m_takesPlayerInput = false;
    GameControlController* m_playerController = nullptr;
};

} // namespace Corvanth
