/*
 * Ages, fades and moves particles kept in arrays of kCapacity slots. A bit mask hands out the
 * lowest free slot, and m_liveCount is one past the highest slot that may be in use, so loops up
 * to it also meet dead slots. Refresh drives the virtual Update. The physical version ages the
 * particles first, then turns forces into velocities and velocities into positions, raising events
 * between these stages so that effectors can add forces or correct the result.
 */
#include "world/ParticleSystem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/ParticleEffector.h"
#include "world/SpriteManager.h"

#include <algorithm>
#include <bit>

namespace Corvanth
{

namespace
{

// Free fall is limited at the single-precision value of -2.08333.
constexpr double kTerminalFall = PhysicalParticleSystem::kTerminalFallSpeed;

} // namespace

ParticleSystem::ParticleSystem()
{
    // A set bit marks a free slot: index 70 is bit 6 of word 1.
    for (std::uint32_t index = 0; index < kCapacity; ++index)
        m_freeIndices[index / 64] |= std::uint64_t{1} << (index % 64);
}

void ParticleSystem::Refresh(float timeStep)
{
    // A long frame counts as kMaxStep at most, so particles fall behind real time instead of
    // jumping. Without viewers or a manager they stand still and do not age.
    if (m_viewerCount > 0 && GetManager())
        Update(std::min(timeStep, kMaxStep));
    EffectSprite::Refresh(timeStep);
}

bool ParticleSystem::IsFinished() const
{
    // Without viewers the system counts as finished even while particles are alive, since Refresh
    // no longer ages them.
    return m_liveCount == 0 || m_viewerCount == 0;
}

void ParticleSystem::Update(float timeStep)
{
    const double step = timeStep;
    const double fadeIn = m_fadeInTime;
    const double fadeOut = m_fadeOutTime;
    std::uint32_t liveCount = 0;
    for (std::uint32_t index = 0; index < m_liveCount; ++index)
    {
        // A slot that died earlier holds 0. Skipping it keeps Free from counting the same slot
        // twice.
        if (!(m_lifetimes[index] > 0.0f))
            continue;
        const float lifetime = static_cast<float>(static_cast<double>(m_lifetimes[index]) - step);
        if (lifetime <= 0.0f)
        {
            Free(index);
            m_lifetimes[index] = 0.0f;
            Kill(index);
            continue;
        }
        m_lifetimes[index] = lifetime;
        // Ends one past the last survivor: if slots 0, 3 and 7 are in use and 7 dies, the count
        // drops to 4 and slots 1 and 2 remain as gaps.
        liveCount = index + 1;

        // The target drops to 0 once the remaining lifetime is shorter than the fade-out time.
        const float target = m_fadeOutTime > lifetime ? 0.0f : m_targetAlphas[index];
        // The fade times are for a full change of 1: with a fade-out of 2 seconds, a step of 0.1
        // lowers alpha by 0.05, and an alpha of 0.5 is gone after 1 second. Both directions stop
        // at the target, and a fade time of 0 jumps straight to it.
        float alpha = m_colors[index].alpha;
        if (target < alpha)
            alpha =
                fadeOut > 0.0 ? static_cast<float>(std::max<double>(target, alpha - step / fadeOut)) : target;
        if (target > alpha)
            alpha =
                fadeIn > 0.0 ? static_cast<float>(std::min<double>(target, alpha + step / fadeIn)) : target;
        m_colors[index].alpha = alpha;
    }
    m_liveCount = liveCount;
    ResetExpiry();
}

void ParticleSystem::Kill(std::uint32_t index)
{
    // A dead slot can stay inside the live range until the slots above it die, so it is made fully
    // transparent.
    m_colors[index].alpha = 0.0f;
}

bool ParticleSystem::CanAllocate() const
{
    if (const SpriteManager* manager = GetManager(); manager && manager->IsSnapToTarget())
        return false;
    if (m_freeCount == 0)
        return false;
    return !IsExpired();
}

std::uint32_t ParticleSystem::Allocate(float lifetime)
{
    if (!CanAllocate())
        throw InvalidOperationException("Cannot allocate any more particles!");
    if (!(lifetime > 0.0f))
        throw ArgumentOutOfRangeException("lifetime: Must be positive.");
    std::uint32_t word = 0;
    // Ends within the array because CanAllocate has refused a free count of 0, and that count
    // follows the set bits.
    while (m_freeIndices[word] == 0)
        ++word;
    const auto bit = static_cast<std::uint32_t>(std::countr_zero(m_freeIndices[word]));
    // Clears the lowest set bit, the one just found: binary 1100 gives bit 2 and leaves 1000.
    m_freeIndices[word] &= m_freeIndices[word] - 1;
    --m_freeCount;
    const std::uint32_t index = word * 64 + bit;
    m_liveCount = std::max(m_liveCount, index + 1);
    m_lifetimes[index] = lifetime;
    return index;
}

void ParticleSystem::Free(std::uint32_t index)
{
    // Expects a slot in use, as the count rises even if the bit is already set. m_liveCount is
    // left alone; Update works it out again.
    m_freeIndices[index / 64] |= std::uint64_t{1} << (index % 64);
    ++m_freeCount;
}

void ParticleSystem::SetParticle(std::uint32_t index, const Vector3f& position, const ColorF& color)
{
    m_positions[index] = position;
    // The particle starts invisible and its own alpha becomes the target, so the next updates fade
    // it in.
    m_colors[index] = {color.red, color.green, color.blue, 0.0f};
    m_targetAlphas[index] = color.alpha;
}

void ParticleSystem::SetFadeInTime(float seconds)
{
    if (seconds < 0.0f)
        throw ArgumentOutOfRangeException("fadeTime: Must be non-negative.");
    m_fadeInTime = seconds;
}

void ParticleSystem::SetFadeOutTime(float seconds)
{
    if (seconds < 0.0f)
        throw ArgumentOutOfRangeException("fadeTime: Must be non-negative.");
    m_fadeOutTime = seconds;
}

void ParticleSystem::SetScaleFactor(float scaleFactor)
{
    // Written as a negated test so that NaN is refused as well as zero and negative values.
    if (!(scaleFactor > 0.0f))
        throw ArgumentOutOfRangeException("scaleFactor: Must be positive.");
    m_scaleFactor = scaleFactor;
}

void ParticleSystem::AddViewer()
{
    ++m_viewerCount;
}

void ParticleSystem::RemoveViewer()
{
    // A count that wrapped below 0 would keep the system from ever finishing.
    if (m_viewerCount > 0)
        --m_viewerCount;
}

void ParticleSystem::Start(std::int32_t burstCount, EffectSprite* sprite)
{
    // A burst of 0 returns before the sprite is checked, so a null sprite passes without an
    // exception in that case.
    if (burstCount == 0)
        return;
    if (!sprite)
        ThrowNullPointerException("sprite");
    sprite->SetLifetime(0.1f);
    if (auto* physical = dynamic_cast<PhysicalParticleSystem*>(sprite))
    {
        ParticleTimeStepEventArgs args(0.0f, burstCount);
        physical->RaiseEmitting(args);
        physical->SetStarted();
    }
}

ParticleTimeStepEventArgs::ParticleTimeStepEventArgs(float timeStep, std::int32_t count)
    : TimeStepEventArgs(timeStep), m_count(count)
{
}

PhysicalParticleSystem::PhysicalParticleSystem() = default;

void PhysicalParticleSystem::Update(float timeStep)
{
    ParticleSystem::Update(timeStep);
    const std::uint32_t count = GetLiveCount();
    if (timeStep < 0.0f)
        throw ArgumentOutOfRangeException("timeStep: Must be non-negative.");
    // Until m_started is set, each update raises emitting with a count of 0 and the real time
    // step, whereas Start passes its burst count and a step of 0.
    if (!m_started)
    {
        ParticleTimeStepEventArgs args(timeStep, 0);
        m_emitting.Raise(this, args);
    }
    TimeStepEventArgs stepArgs(timeStep);
    m_updating.Raise(this, stepArgs);

    const double step = timeStep;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const double mass = m_masses[index];
        // A mass of zero or less gives a factor of 0, so forces cannot move such a particle and
        // nothing is divided by zero. Step 0.1 and mass 2 give 0.05.
        const double factor = step * (mass > 0.0 ? 1.0 / mass : 0.0);
        Vector3f& velocity = m_velocities[index];
        const Vector3f& force = m_forces[index];
        velocity.x = static_cast<float>(velocity.x + force.x * factor);
        velocity.y = static_cast<float>(velocity.y + force.y * factor);
        const float z = static_cast<float>(velocity.z + force.z * factor);
        // Only the downward speed is limited; rising and sideways motion are not.
        velocity.z = z < kTerminalFallSpeed ? kTerminalFallSpeed : z;
    }

    // Raised between the two loops so that a collider's new velocity is the one that moves the
    // particle below.
    m_updated.Raise(this, stepArgs);

    Vector3f* positions = GetPositions();
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const Vector3f& velocity = m_velocities[index];
        Vector3f& position = positions[index];
        position.x = static_cast<float>(position.x + velocity.x * step);
        position.y = static_cast<float>(position.y + velocity.y * step);
        position.z = static_cast<float>(position.z + velocity.z * step);
    }
    // Effectors add to the forces, so without this reset the push of this step would be applied
    // again in the next.
    std::fill_n(m_forces.begin(), count, Vector3f{});
}

void PhysicalParticleSystem::Kill(std::uint32_t index)
{
    ParticleSystem::Kill(index);
    // Emit sets a velocity but no force, so the force is cleared here to keep a reused slot from
    // inheriting it.
    m_forces[index] = {};
    m_velocities[index] = {};
}

void PhysicalParticleSystem::Emit(const ColorF& color, float lifetime, float mass, const Vector3f& position,
                                  const Vector3f& velocity)
{
    // A system that cannot take more drops the particle quietly; Allocate alone would throw. A
    // lifetime that is not positive still throws there.
    if (!CanAllocate())
        return;
    const std::uint32_t index = Allocate(lifetime);
    SetParticle(index, position, color);
    m_masses[index] = mass;
    m_velocities[index] = velocity;
}

void PhysicalParticleSystem::Emit(float lifetime, float mass, const Vector3f& position,
                                  const Vector3f& velocity)
{
    Emit(ColorF{}, lifetime, mass, position, velocity);
}

void PhysicalParticleSystem::Emit(float lifetime, float mass, const Vector3f& position)
{
    Emit(ColorF{}, lifetime, mass, position, Vector3f{});
}

void PhysicalParticleSystem::RaiseEmitting(ParticleTimeStepEventArgs& args)
{
    m_emitting.Raise(this, args);
}

void PhysicalParticleSystem::Trace()
{
    ParticleSystem::Trace();
    GC::TraceMember(m_emitting);
    GC::TraceMember(m_updating);
    GC::TraceMember(m_updated);
    // Effectors report their system in their own Trace, so the link is followed in both
    // directions.
    for (ParticleEffector* effector : m_effectors)
        GC::AddRoot(effector);
}

} // namespace Corvanth
