#pragma once
// An entry of a creature's context menu: says whether it applies to a target and creates the
// action that carries the order out. Every creature owns one of each entry, in the order Get
// Details, Move, Pick Up, Attack, Converse; the game view asks the controlled creature's entries
// and queues the action they create. Collectable; main thread only.

#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

class Action;
class Creature;

class MenuAction : public virtual GCObject
{
public:
    // The modifier input whose holding keeps the actor in place.
    static constexpr const char* kDontMove = "Don't Move";

    // May be chosen as the default entry of a click.
    virtual bool IsDefaultCandidate() const { return true; }
    // The game view performs the entry again while the input stays held.
    virtual bool RepeatsWhileHeld() const { return true; }
    virtual bool IsListed() const { return false; }
    // A second key of the entry, looked up together with the name.
    virtual std::string GetQualifier() const { return {}; }
    virtual std::string GetName() const = 0;
    virtual bool IsEnabled(Creature* actor, ActionTarget* target) const = 0;
    // A new action, not yet started; heldInputs names the modifier inputs held.
    virtual Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const = 0;

    // Builds the five entries in the creature's order.
    static std::vector<MenuAction*> CreateEntries();

protected:
    MenuAction() = default;
    ~MenuAction() override = default;
};

class GetDetailsMenuAction : public MenuAction
{
public:
    bool IsDefaultCandidate() const override { return false; }
    bool RepeatsWhileHeld() const override { return false; }
    bool IsListed() const override { return true; }
    std::string GetName() const override { return "Get Details"; }
    // Any creature, players included.
    bool IsEnabled(Creature* actor, ActionTarget* target) const override;
    Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const override;

    std::string_view GetTypeName() const override { return "Corvanth.GetDetailsMenuAction"; }
};

class MoveMenuAction : public MenuAction
{
public:
    std::string GetName() const override { return "Move"; }
    bool IsEnabled(Creature*, ActionTarget*) const override { return true; }
    // "Don't Move" held only turns the actor; a creature is approached; any other target is
    // walked to as near as the route search gets.
    Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const override;

    std::string_view GetTypeName() const override { return "Corvanth.MoveMenuAction"; }
};

class PickUpMenuAction : public MenuAction
{
public:
    bool RepeatsWhileHeld() const override { return false; }
    bool IsListed() const override { return true; }
    std::string GetName() const override { return "Pick Up"; }
    // An item or a portal.
    bool IsEnabled(Creature* actor, ActionTarget* target) const override;
    Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const override;

    std::string_view GetTypeName() const override { return "Corvanth.PickUpMenuAction"; }
};

class AttackMenuAction : public MenuAction
{
public:
    std::string GetName() const override { return "Attack"; }
    // Another creature that is neither locally friendly nor dead.
    bool IsEnabled(Creature* actor, ActionTarget* target) const override;
    // "Don't Move" held makes the attack hold its position.
    Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const override;

    std::string_view GetTypeName() const override { return "Corvanth.AttackMenuAction"; }
};

class ConverseMenuAction : public MenuAction
{
public:
    bool RepeatsWhileHeld() const override { return false; }
    bool IsListed() const override { return true; }
    std::string GetName() const override { return "Converse"; }
    // A locally friendly creature that holds conversation and is not dead.
    bool IsEnabled(Creature* actor, ActionTarget* target) const override;
    Action* CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const override;

    std::string_view GetTypeName() const override { return "Corvanth.ConverseMenuAction"; }
};

// Null actors and targets throw the argument-null error. False for a target that targets nothing;
// otherwise whether the entry is enabled.
bool CanInvoke(ActionTarget* target, Creature* actor, MenuAction* entry);
// The entry's action, or std::runtime_error "target: CanTarget(target) = false" when the target
// targets nothing or the entry is disabled for it.
Action* InvokeIfTargetable(Creature* actor, const std::vector<std::string>& heldInputs, ActionTarget* target,
                           MenuAction* entry);

} // namespace Corvanth::Model
