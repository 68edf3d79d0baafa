#pragma once
// The controller that turns the player's keys and mouse buttons over a game view into actions of
// the creature the player controls: keys and buttons become named input actions held in a set,
// each new press is offered to seven action sources in priority order, and whenever the
// creature's action queue is idle the sources are asked for the next action. The view follows
// the controlled creature. Collectable; main thread only.

#include "game/view/frame/ControlledSpritesSource.h"
#include "game/view/frame/SpriteFollowController.h"
#include "platform/input/InputActionSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ActionSource;
class ActionTarget;
class ObservableList;
class SpriteEventArgs;

namespace Model
{
class Creature;
}

class PlayerInputController final : public SpriteFollowController, public ControlledSpritesSource
{
public:
    // Presses are offered for this long after the last buffered press.
    static constexpr float kPressWindowSeconds = 5.0f;

    // The input action bound to an SDL key code, or empty.
    static std::string_view GetKeyAction(std::int32_t key);
    // The input action bound to a mouse button (0 left, 1 middle, 2 right, 3 and 4), or empty.
    static std::string_view GetButtonAction(std::int32_t button);
    // The player controller attached to a view most recently and still attached; null for none.
    static PlayerInputController* GetAttached();

    // A null list throws the argument-null error.
    explicit PlayerInputController(ObservableList* controllables);

    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    ObservableList* GetControllables() const { return m_controllables; }
    // The target viewed as a creature.
    Model::Creature* GetControlledCreature() const;
    // Whether the action is held, and its value.
    bool IsHeld(const std::string& name) const;
    GCObject* GetHeldValue(const std::string& name) const;
    // The action target under the view's pointer, or null.
    ActionTarget* GetHoverActionTarget() const;
    const std::vector<ActionSource*>& GetSources() const { return m_sources; }
    ActionSource* GetActiveSource() const { return m_activeSource; }
    const std::vector<std::string>& GetPending() const { return m_pending; }
    float GetPressWindow() const { return m_pressWindow; }

    // ---- GameControlController ----
    void Attach() override;
    void Detach() override;
    void Refresh(float timeStep) override;
    // ---- GameControlInputController ----
    void OnKeyDown(KeyPressEventArgs& args) override;
    void OnKeyUp(KeyEventArgs& args) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnViewNotification(EventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;
    // ---- SpriteFollowController ----
    void OnTargetChanged(Sprite* oldTarget, Sprite* newTarget) override;
    void ClearTarget() override;

    // ---- ControlledSpritesSource ----
    std::vector<Sprite*> GetControlledSprites() const override;

    // Starts the next action when the creature's queue is idle, or interrupts a running one that
    // a newer kind of input took over from.
    void Dispatch();

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.PlayerInputController"; }
    std::size_t GetSize() const override { return sizeof(PlayerInputController); }

protected:
    ~PlayerInputController() override;

private:
    // The held input actions; it tells the controller of every start, end and value change.
    class HeldActions final : public InputActionSet
    {
    public:
        explicit HeldActions(PlayerInputController* owner) : m_owner(owner) {}

        void OnActivated(const std::string& name, GCObject* value) override;
        void OnDeactivated(const std::string& name) override;
        void OnValueChanged(const std::string& name, GCObject* value) override;

        void Trace() override;
        std::string_view GetTypeName() const override { return "Corvanth.PlayerInputController.HeldActions"; }
        std::size_t GetSize() const override { return sizeof(HeldActions); }

    private:
        PlayerInputController* m_owner;
    };

    void OnActivated(const std::string& name, GCObject* value);
    void OnDeactivated(const std::string& name);
    void OnValueChanged(const std::string& name, GCObject* value);
    void OfferPending(bool repeated);
    void RemovePending(const std::string& name);
    void MoveToFront(ActionSource* source);
    void RebuildSources();
    void OnIdle();
    void OnControllableRemoving(SpriteEventArgs& args);
    // The next target when the current one goes away.
    void PassControlOn();

    HeldActions* m_actions;
    bool m_autoSelect = false;
    ObservableList* m_controllables;
    std::vector<ActionSource*> m_sources;
    ActionSource* m_activeSource = nullptr;
    std::vector<std::string> m_pending;
    float m_pressWindow = 0.0f;
};

} // namespace Corvanth
