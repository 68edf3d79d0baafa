/*
 * Keeps up to 500 particles in parallel arrays, where one index names the same particle in every
 * array and a bit mask records which indices are free. Emitting takes the lowest free index and
 * fills its slot; each refresh with a viewer ages the slots below the live count, and a particle
 * whose time is up gives its index back. The physical kind extends that step in a fixed order:
 * age, emit, gather forces, turn them into velocities, let the updated handlers run, move, clear
 * the forces. Handlers can reach the same arrays the loops read, so moving a stage changes what
 * they see.
 */
#include "ParticleSystem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ParticleEffector.h"
#include "world/sprites/SpriteManager.h"
#include "VectorLoops.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace Corvanth
{

namespace
{

// The per-frame loops below have no branches inside, so that the compiler can run them over
// several particles at once.

// How far one step moves an opacity; a fade time of 0 gives an endless step, which reaches the
// target at once.
struct FadeSteps
{
    // A fade time covers the full opacity range from 0 to 1, whatever the particle's target: a
    // step of 0.25 s with a fade-in of 0.5 s adds 0.5, so a target of 0.5 is reached after one
    // step.
    FadeSteps(float timeStep, float fadeInTime, float fadeOutTime)
        : step(timeStep), fadeOutTime(fadeOutTime),
          fadeInStep(fadeInTime > 0.0f ? step / fadeInTime : std::numeric_limits<double>::infinity()),
          fadeOutStep(fadeOutTime > 0.0f ? step / fadeOutTime : std::numeric_limits<double>::infinity())
    {
    }

    // Members are initialised in the order declared here, and both fade steps are computed from
    // step, so it has to stay ahead of them.
    double step;
    float fadeOutTime;
    double fadeInStep;
    double fadeOutStep;
};

// Ages the particles below the count and fades the survivors; marks those that died (their
// lifetime becomes 0) and answers whether any did.
VELMOR_VECTOR_LOOP bool AgeParticles(std::uint32_t count, const FadeSteps& fades, float* lifetimes,
                                     const float* targetAlphas, float* alphas, std::uint8_t* died)
{
    const double step = fades.step;
    const float fadeOutTime = fades.fadeOutTime;
    const double fadeInStep = fades.fadeInStep;
    const double fadeOutStep = fades.fadeOutStep;
    std::uint8_t anyDied = 0;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const float lifetime = lifetimes[index];
        const float targetAlpha = targetAlphas[index];
        const float alpha = alphas[index];
        const bool alive = lifetime > 0.0f;
        const auto remaining = static_cast<float>(static_cast<double>(lifetime) - step);
        // The single & evaluates both sides without a branch. A free slot has lifetime 0, so it is
        // neither dying nor living and passes through unchanged.
        const bool dies = alive & (remaining <= 0.0f);
        const bool lives = alive & !dies;
        lifetimes[index] = lives ? remaining : (dies ? 0.0f : lifetime);
        died[index] = dies;
        anyDied |= static_cast<std::uint8_t>(dies);

        // The fade-out starts once less time remains than it takes. With a fade-out of 1 s, steps
        // of 0.25 s and an opacity of 1, a particle with 0.75 s left drops to 0.75, then 0.5, then
        // 0.25, and dies on the next step. A fade-out of 0 keeps the full opacity until death.
        const float target = fadeOutTime > remaining ? 0.0f : targetAlpha;
        const double fallen = static_cast<double>(alpha) - fadeOutStep;
        const double risen = static_cast<double>(alpha) + fadeInStep;
        // Both directions stop at the target, so an endless step lands exactly on it.
        const auto down = static_cast<float>(fallen > target ? fallen : static_cast<double>(target));
        const auto up = static_cast<float>(risen < target ? risen : static_cast<double>(target));
        const float faded = target < alpha ? down : (target > alpha ? up : alpha);
        alphas[index] = lives ? faded : alpha;
    }
    return anyDied != 0;
}

// velocity += force x (t / mass), the fall limited at the terminal speed.
VELMOR_VECTOR_LOOP void Accelerate(std::uint32_t count, float timeStep, const double* inverseMasses,
                                   const ParticleVectors& forces, ParticleVectors& velocities)
{
    const double step = timeStep;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        // With a step of 0.25 and a mass of 0.5 the factor is 0.5; a force of -1 then takes a z
        // velocity of -2 to -2.5, which is held at -2.08333. Rising and sideways speeds have no
        // limit.
        const double factor = step * inverseMasses[index];
        velocities.x[index] = static_cast<float>(velocities.x[index] + forces.x[index] * factor);
        velocities.y[index] = static_cast<float>(velocities.y[index] + forces.y[index] * factor);
        const auto z = static_cast<float>(velocities.z[index] + forces.z[index] * factor);
        velocities.z[index] =
            z < PhysicalParticleSystem::kTerminalFallSpeed ? PhysicalParticleSystem::kTerminalFallSpeed : z;
    }
}

// position += velocity x t.
VELMOR_VECTOR_LOOP void Move(std::uint32_t count, float timeStep, const ParticleVectors& velocities,
                             ParticleVectors& positions)
{
    const double step = timeStep;
    for (std::uint32_t index = 0; index < count; ++index)
        positions.x[index] = static_cast<float>(positions.x[index] + velocities.x[index] * step);
    for (std::uint32_t index = 0; index < count; ++index)
        positions.y[index] = static_cast<float>(positions.y[index] + velocities.y[index] * step);
    for (std::uint32_t index = 0; index < count; ++index)
        positions.z[index] = static_cast<float>(positions.z[index] + velocities.z[index] * step);
}

} // namespace

ParticleSystem::ParticleSystem()
{
    // Only bits 0 to 499 are set. The last word's upper 12 bits stay clear, so Allocate can never
    // hand out an index beyond the arrays.
    for (std::uint32_t index = 0; index < kCapacity; ++index)
        m_freeIndices[index / 64] |= std::uint64_t{1} << (index % 64);
}

void ParticleSystem::Refresh(float timeStep)
{
    // A long frame of 1 s ages the particles by 0.25 s only, while the sprite's own countdown
    // below still receives the whole second.
    if (m_viewerCount > 0 && GetManager())
        Update(std::min(timeStep, kMaxStep));
    EffectSprite::Refresh(timeStep);
}

bool ParticleSystem::IsFinished() const
{
    return m_liveCount == 0 || m_viewerCount == 0;
}

void ParticleSystem::Update(float timeStep)
{
    const std::uint32_t count = m_liveCount;
    const FadeSteps fades{timeStep, m_fadeInTime, m_fadeOutTime};
    // Left uninitialised because AgeParticles writes each entry below count, and only those are
    // read.
    std::array<std::uint8_t, kCapacity> died;
    if (AgeParticles(count, fades, m_lifetimes.data(), m_targetAlphas.data(), m_colors.alpha.data(),
                     died.data()))
    {
        // A second pass keeps the virtual Kill calls out of the ageing loop, and it is skipped
        // when nothing died.
        for (std::uint32_t index = 0; index < count; ++index)
        {
            if (died[index])
            {
                Free(index);
                Kill(index);
            }
        }
    }
    std::uint32_t liveCount = count;
    // Gaps below the highest live index stay inside the count: with 0, 3 and 7 alive, the death of
    // 7 gives 4, while the death of 3 leaves 8.
    while (liveCount > 0 && !(m_lifetimes[liveCount - 1] > 0.0f))
        --liveCount;
    m_liveCount = liveCount;
    ResetExpiry();
}

void ParticleSystem::Kill(std::uint32_t index)
{
    // Lifetime and slot are left alone here; Update has already cleared the one and freed the
    // other.
    m_colors.alpha[index] = 0.0f;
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
    // Written as a negated comparison so that NaN is refused too. A lifetime of 0 would mark the
    // taken slot as free.
    if (!(lifetime > 0.0f))
        throw ArgumentOutOfRangeException("lifetime: Must be positive.");
    std::uint32_t word = 0;
    // The search ends because m_freeCount, checked above, equals the number of set bits. If word 0
    // is empty and word 1 holds binary 1100, the bit is 2 and the index 66; the mask below clears
    // just that lowest bit.
    while (m_freeIndices[word] == 0)
        ++word;
    const auto bit = static_cast<std::uint32_t>(std::countr_zero(m_freeIndices[word]));
    m_freeIndices[word] &= m_freeIndices[word] - 1;
    --m_freeCount;
    const std::uint32_t index = word * 64 + bit;
    m_liveCount = std::max(m_liveCount, index + 1);
    m_lifetimes[index] = lifetime;
    return index;
}

void ParticleSystem::Free(std::uint32_t index)
{
    // Call this once per allocated index, since the bit can be set only once but the count would
    // rise again.
    m_freeIndices[index / 64] |= std::uint64_t{1} << (index % 64);
    ++m_freeCount;
}

void ParticleSystem::SetParticle(std::uint32_t index, const Vector3f& position, const ColorF& color)
{
    m_positions.Set(index, position);
    m_colors.red[index] = color.red;
    m_colors.green[index] = color.green;
    m_colors.blue[index] = color.blue;
    // Opacity starts at 0, also when the slot is reused, and the colour's alpha becomes the target
    // that AgeParticles climbs to.
    m_colors.alpha[index] = 0.0f;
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
    // A count of 0 returns before the null check, so no sprite is needed then.
    if (burstCount == 0)
        return;
    if (!sprite)
        ThrowNullPointerException("sprite");
    sprite->SetLifetime(0.1f);
    if (auto* physical = dynamic_cast<PhysicalParticleSystem*>(sprite))
    {
        // The event is raised directly with a step of 0, so the burst appears at once; setting the
        // started flag afterwards stops Update from raising it again.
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
    // Taken after ageing but before emission: a particle emitted below at an index of count or
    // higher first moves on the next step, while one that fills a gap moves in this one.
    const std::uint32_t count = GetLiveCount();
    if (timeStep < 0.0f)
        throw ArgumentOutOfRangeException("timeStep: Must be non-negative.");
    if (!m_started)
    {
        ParticleTimeStepEventArgs args(timeStep, 0);
        m_emitting.Raise(this, args);
    }
    TimeStepEventArgs stepArgs(timeStep);
    m_updating.Raise(this, stepArgs);

    Accelerate(count, timeStep, m_inverseMasses.data(), m_forces, m_velocities);
    m_updated.Raise(this, stepArgs);
    Move(count, timeStep, m_velocities, GetPositions());
    // Forces last for a single step, so handlers have to add them anew each time.
    std::fill_n(m_forces.x.begin(), count, 0.0f);
    std::fill_n(m_forces.y.begin(), count, 0.0f);
    std::fill_n(m_forces.z.begin(), count, 0.0f);
}

void PhysicalParticleSystem::Kill(std::uint32_t index)
{
    ParticleSystem::Kill(index);
    // Emit sets a velocity but no force, so a reused slot relies on this to start without the old
    // particle's force.
    m_forces.Set(index, {});
    m_velocities.Set(index, {});
}

void PhysicalParticleSystem::Emit(const ColorF& color, float lifetime, float mass, const Vector3f& position,
                                  const Vector3f& velocity)
{
    // A full pool is tested first so that it drops the particle instead of making Allocate throw;
    // a lifetime that is not positive still throws.
    if (!CanAllocate())
        return;
    const std::uint32_t index = Allocate(lifetime);
    SetParticle(index, position, color);
    m_masses[index] = mass;
    // The reciprocal 0 makes forces leave such a particle's velocity unchanged and avoids a
    // division by zero.
    m_inverseMasses[index] = mass > 0.0f ? 1.0 / static_cast<double>(mass) : 0.0;
    m_velocities.Set(index, velocity);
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
    for (ParticleEffector* effector : m_effectors)
        GC::AddRoot(effector);
}

} // namespace Corvanth
