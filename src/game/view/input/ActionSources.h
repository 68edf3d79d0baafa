#pragma once
// The sources of the player input controller's actions: each takes the input action names it
// handles, remembers what the press asked for and produces the action when the creature's queue
// is idle. Owned by one controller; collectable; main thread only.

#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class ActionTarget;
class PlayerInputController;

namespace Model
{
class Action;
class MenuAction;
} // namespace Model

class ActionSource : public virtual GCObject
{
public:
    explicit ActionSource(PlayerInputController* controller) : m_controller(controller) {}

    // The action to start now, or null.
    virtual Model::Action* TryStart() = 0;
    // Whether its own running action is to stop.
    virtual bool ShouldInterrupt() { return false; }
    virtual void OnValueChanged(const std::string&, GCObject*) {}
    // Whether the source consumed the press.
    virtual bool OnPressed(const std::string&, GCObject*, bool) { return false; }
    virtual void OnReleased(const std::string&) {}

    PlayerInputController* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ActionSource); }

protected:
    ~ActionSource() override = default;

private:
    PlayerInputController* m_controller;
};

// The eight direction keys: walks one tile, or turns toward it.
class KeyboardMoveSource final : public ActionSource
{
public:
    using ActionSource::ActionSource;

    Model::Action* TryStart() override;
    bool OnPressed(const std::string& name, GCObject* value, bool repeated) override;
    void OnReleased(const std::string& name) override;

    std::string_view GetTypeName() const override { return "Corvanth.KeyboardMoveSource"; }
    std::size_t GetSize() const override { return sizeof(KeyboardMoveSource); }

private:
    // The screen step of the direction keys held now; (0, 0) for none.
    void GetHeldStep(std::int32_t& x, std::int32_t& y) const;

    std::int32_t m_stepX = 0;
    std::int32_t m_stepY = 0;
    bool m_fresh = false;
};

// A menu action at a target; a held press repeats a repeatable one whenever the queue is idle.
class MenuActionSource : public ActionSource
{
public:
    using ActionSource::ActionSource;

    Model::Action* TryStart() override;
    bool ShouldInterrupt() override { return m_retarget; }
    void OnValueChanged(const std::string& name, GCObject* value) override;
    bool OnPressed(const std::string& name, GCObject* value, bool repeated) override;
    void OnReleased(const std::string& name) override;

    virtual ActionTarget* GetTarget() const = 0;
    virtual bool Handles(const std::string& name) const = 0;

    // The menu action and the target of the last accepted press or retarget.
    Model::MenuAction* GetMenuAction() const { return m_menuAction; }
    ActionTarget* GetChosenTarget() const { return m_target; }

    void Trace() override;

protected:
    // The first creature, else player, in front of the controlled creature (live ones first
    // unless onlyAlive); null for none.
    ActionTarget* FindInFront(bool onlyAlive) const;

private:
    void Clear()
    {
        m_fresh = false;
        m_retarget = false;
    }

    Model::MenuAction* m_menuAction = nullptr;
    ActionTarget* m_target = nullptr;
    bool m_held = false;
    bool m_fresh = false;
    bool m_retarget = false;
};

class MouseMenuActionSource final : public MenuActionSource
{
public:
    using MenuActionSource::MenuActionSource;
    ActionTarget* GetTarget() const override;
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.MouseMenuActionSource"; }
    std::size_t GetSize() const override { return sizeof(MouseMenuActionSource); }
};

class FacingMenuActionSource final : public MenuActionSource
{
public:
    using MenuActionSource::MenuActionSource;
    ActionTarget* GetTarget() const override { return FindInFront(false); }
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.FacingMenuActionSource"; }
    std::size_t GetSize() const override { return sizeof(FacingMenuActionSource); }
};

class GroundObjectMenuActionSource final : public MenuActionSource
{
public:
    using MenuActionSource::MenuActionSource;
    ActionTarget* GetTarget() const override;
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.GroundObjectMenuActionSource"; }
    std::size_t GetSize() const override { return sizeof(GroundObjectMenuActionSource); }
};

class FacingDetailsSource final : public MenuActionSource
{
public:
    using MenuActionSource::MenuActionSource;
    ActionTarget* GetTarget() const override { return FindInFront(true); }
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.FacingDetailsSource"; }
    std::size_t GetSize() const override { return sizeof(FacingDetailsSource); }
};

// The creature's selected action (a spell or skill), prepared when the press is offered.
class SelectedActionSource : public ActionSource
{
public:
    using ActionSource::ActionSource;

    Model::Action* TryStart() override;
    bool OnPressed(const std::string& name, GCObject* value, bool repeated) override;

    virtual bool TargetsSelf() const { return false; }
    virtual ActionTarget* GetTarget() const = 0;
    virtual bool Handles(const std::string& name) const = 0;

    void Trace() override;

private:
    Model::Action* m_action = nullptr;
    bool m_ready = false;
};

class MouseSelectedActionSource final : public SelectedActionSource
{
public:
    using SelectedActionSource::SelectedActionSource;
    ActionTarget* GetTarget() const override;
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.MouseSelectedActionSource"; }
    std::size_t GetSize() const override { return sizeof(MouseSelectedActionSource); }
};

class SelfSelectedActionSource final : public SelectedActionSource
{
public:
    using SelectedActionSource::SelectedActionSource;
    bool TargetsSelf() const override { return true; }
    ActionTarget* GetTarget() const override;
    bool Handles(const std::string& name) const override;
    std::string_view GetTypeName() const override { return "Corvanth.SelfSelectedActionSource"; }
    std::size_t GetSize() const override { return sizeof(SelfSelectedActionSource); }
};

} // namespace Corvanth
