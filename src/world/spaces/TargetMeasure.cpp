/*
 * Compares an action's actor with its target, by space and by squared tile distance. The target is
 * checked once on construction, while the actor may be null until a measurement needs it, so both
 * measurements check it first.
 */
#include "TargetMeasure.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/GameContracts.h"
#include "world/sprites/Sprite.h"

namespace Corvanth
{

TargetMeasure::TargetMeasure(Sprite* actor, ActionTarget* target) : m_actor(actor), m_target(target)
{
    if (target == nullptr)
        ThrowNullPointerException("target");
}

bool TargetMeasure::IsTargetInActorSpace() const
{
    if (m_actor == nullptr)
        ThrowNullPointerException("actor");
    SpriteLocation* targetSpace = m_target->GetSpace();
    // Without this, a target that is no sprite and has no space would match an actor that also
    // lies in none.
    if (!m_target->IsSprite() && targetSpace == nullptr)
        return false;
    return m_actor->GetSpace() == targetSpace;
}

std::int32_t TargetMeasure::GetDistanceToTarget(bool useSecondTile) const
{
    if (m_actor == nullptr)
        ThrowNullPointerException("actor");
    const TilePosition& from = m_actor->GetCurrentTile();
    const TilePosition to = useSecondTile ? m_target->GetSecondaryTile() : m_target->GetTargetTile();
    // Wrapping 32-bit arithmetic, as the actions compare it.
    const auto dx = static_cast<std::uint32_t>(to.x) - static_cast<std::uint32_t>(from.x);
    const auto dy = static_cast<std::uint32_t>(to.y) - static_cast<std::uint32_t>(from.y);
    const auto dz = static_cast<std::uint32_t>(to.z) - static_cast<std::uint32_t>(from.z);
    // From (10, 10, 0) to (13, 6, 1) this is 9 + 16 + 1 = 26; the wrapped -4 still squares to 16.
    return static_cast<std::int32_t>(dx * dx + dy * dy + dz * dz);
}

void TargetMeasure::Trace()
{
    GC::AddRoot(m_actor);
    GC::AddRoot(m_target);
}

} // namespace Corvanth
