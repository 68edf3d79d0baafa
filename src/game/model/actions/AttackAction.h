#pragma once
// One blow at a creature, planned from the actor's weapon when the order starts: a weapon that
// fires projectiles shoots once a clear line exists (or at once, turning only, with
// holdPosition); anything else walks next to the target first. Then "attacking" is requested and
// the attack command sent. Repeating blows is left to whoever queues the next attack.
// Collectable; main thread only.

#include "game/model/actions/ActionPlan.h"

namespace Corvanth
{
class Sprite;
}

namespace Corvanth::Model
{

class AttackAction : public ApproachingOrder
{
public:
    // A null target throws the argument-null error.
    AttackAction(Creature* target, bool holdPosition);

    void Start(Creature* actor) override;
    // Another attack on the same target.
    bool IsSameAs(Action* other) const override;

    Creature* GetTarget() const { return m_target; }
    bool HoldsPosition() const { return m_holdPosition; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.AttackAction"; }
    std::size_t GetSize() const override { return sizeof(AttackAction); }

protected:
    ~AttackAction() override = default;

private:
    Creature* m_target;
    bool m_holdPosition;
};

// Walks next to the sprite (an item or a portal) and asks the server to pick it up.
class PickUpAction : public ApproachingOrder
{
public:
    // A null target throws the argument-null error.
    explicit PickUpAction(Sprite* target);

    bool IsSameAs(Action* other) const override;

    Sprite* GetTarget() const { return m_target; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.PickUpAction"; }
    std::size_t GetSize() const override { return sizeof(PickUpAction); }

protected:
    ~PickUpAction() override = default;

private:
    Sprite* m_target;
};

// Walks next to the creature, opens the conversation and waits half a second, so that an order
// queued behind it starts no sooner.
class ConverseAction : public ApproachingOrder
{
public:
    static constexpr float kPauseSeconds = 0.5f;

    // A null creature throws the argument-null error.
    explicit ConverseAction(Creature* creature);

    std::string_view GetTypeName() const override { return "Corvanth.ConverseAction"; }
    std::size_t GetSize() const override { return sizeof(ConverseAction); }

protected:
    ~ConverseAction() override = default;
};

// Faces the creature and asks for its details, which only players have; it cannot be stopped.
class GetDetailsAction : public CompositeAction
{
public:
    // A null creature throws the argument-null error.
    explicit GetDetailsAction(Creature* creature);

    std::string_view GetTypeName() const override { return "Corvanth.GetDetailsAction"; }
    std::size_t GetSize() const override { return sizeof(GetDetailsAction); }

protected:
    ~GetDetailsAction() override = default;
};

} // namespace Corvanth::Model
