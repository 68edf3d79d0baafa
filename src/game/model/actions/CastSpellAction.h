#pragma once
// The announcing step of a cast: raises the actor's SpellCastRequested with the spell and the
// target, whose handler (the game session's) checks the cast and sends it; a handler that refuses
// fails the action. Collectable; main thread only.

#include "game/model/actions/Action.h"

#include <string>

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

// An action aimed at a target; without one it aims at an empty RouteTarget.
class SpellActionBase : public Action
{
public:
    ActionTarget* GetTarget() const { return m_target; }

    void Trace() override;

protected:
    explicit SpellActionBase(ActionTarget* target);
    ~SpellActionBase() override = default;

private:
    ActionTarget* m_target;
};

class CastSpellAction : public SpellActionBase
{
public:
    CastSpellAction(ActionTarget* target, std::string spellName)
        : SpellActionBase(target), m_spellName(std::move(spellName))
    {
    }

    void Start(Creature* actor) override;

    const std::string& GetSpellName() const { return m_spellName; }

    std::string_view GetTypeName() const override { return "Corvanth.CastSpellAction"; }
    std::size_t GetSize() const override { return sizeof(CastSpellAction); }

protected:
    ~CastSpellAction() override = default;

private:
    std::string m_spellName;
};

} // namespace Corvanth::Model
