/*
 * Makes particles from summed position and velocity sources and a random lifetime, and hands them
 * to the system's pool. The system's Emitting event leads to OnEmit, which first makes the
 * requested count and then calls the virtual Update. The base Update advances the sources;
 * RateEmitter extends it with a duty cycle and an accumulator that calls EmitOne at its own rate.
 * The emitter must be registered before EmitOne runs.
 */
#include "ParticleEmitter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ParticleRandom.h"
#include "ParticleSystem.h"
#include "VectorSource.h"

#include <algorithm>

namespace Corvanth
{

void ParticleEmitter::OnEmit(float timeStep, std::int32_t count)
{
    for (std::int32_t made = 0; made < count; ++made)
        EmitOne();
    Update(timeStep);
}

void ParticleEmitter::Update(float timeStep)
{
    for (VectorSource* source : m_positionSources)
        source->Update(timeStep);
    for (VectorSource* source : m_velocitySources)
        source->Update(timeStep);
}

void ParticleEmitter::EmitOne()
{
    PhysicalParticleSystem* system = GetSystem();
    if (!system)
        ThrowNullPointerException("system");
    ParticleRandom& lifetimes = ParticleRandom::Lifetimes();
    if (!system->CanAllocate())
    {
        // The pool drops the particle; the engines still advance as if it had been built.
        for (VectorSource* source : m_velocitySources)
            source->Skip();
        // The skips follow the order of the build below (velocities, one lifetime draw,
        // positions), so a full pool does not shift later random results. Keep both paths in step
        // when changing either.
        lifetimes.Next();
        for (VectorSource* source : m_positionSources)
            source->Skip();
        return;
    }

    Vector3f velocity;
    for (VectorSource* source : m_velocitySources)
    {
        const Vector3f part = source->Get();
        velocity = {velocity.x + part.x, velocity.y + part.y, velocity.z + part.z};
    }
    const double minimum = m_minimumLifetime;
    // Linear between the limits: 0.72 to 1.17 with a draw of 0.5 gives 0.945 s.
    const auto lifetime = static_cast<float>(minimum + (static_cast<double>(m_maximumLifetime) - minimum) *
                                                           lifetimes.NextUniform());
    Vector3f position = system->GetWorldPosition();
    for (VectorSource* source : m_positionSources)
    {
        const Vector3f part = source->Get();
        position = {position.x + part.x, position.y + part.y, position.z + part.z};
    }
    system->Emit(m_color, lifetime, m_mass, position, velocity);
}

void ParticleEmitter::AddPositionSource(VectorSource* source)
{
    if (!source)
        ThrowNullPointerException("source");
    m_positionSources.push_back(source);
}

void ParticleEmitter::AddVelocitySource(VectorSource* source)
{
    if (!source)
        ThrowNullPointerException("source");
    m_velocitySources.push_back(source);
}

void ParticleEmitter::SetLifetime(float seconds)
{
    m_minimumLifetime = seconds;
    m_maximumLifetime = seconds;
}

void ParticleEmitter::SetLifetimeRange(float minimum, float maximum)
{
    m_minimumLifetime = minimum;
    m_maximumLifetime = maximum;
}

// Sources are held in plain vectors, so each has to be reported to the collector here, along with
// what the base class holds.
void ParticleEmitter::Trace()
{
    ParticleEffector::Trace();
    for (VectorSource* source : m_positionSources)
        GC::AddRoot(source);
    for (VectorSource* source : m_velocitySources)
        GC::AddRoot(source);
}

void ParticleEmitter::OnRegistered()
{
    SubscribeEmitting();
}

void RateEmitter::Update(float timeStep)
{
    // Sources advance first, so particles made below use their state after this step.
    ParticleEmitter::Update(timeStep);
    float phase = static_cast<float>(static_cast<double>(m_phase) +
                                     static_cast<double>(m_phaseRate) * static_cast<double>(timeStep));
    // Only one whole cycle is taken off: 1.2 becomes 0.2, but after a very long step 2.4 becomes
    // 1.4 and restarts at 0.
    if (phase >= 1.0f)
    {
        phase = static_cast<float>(static_cast<double>(phase) - 1.0);
        if (phase > 1.0f)
            phase = 0.0f;
    }
    m_phase = phase;
    // Outside the window the accumulator stands still, so a pause builds up no backlog. A window
    // of 1 never pauses, since the phase cannot exceed 1 here.
    if (phase > m_window)
        return;

    const double rate = std::max(m_rate, kMinimumRate);
    const double interval = 1.0 / rate;
    m_accumulator = static_cast<float>(static_cast<double>(m_accumulator) + static_cast<double>(timeStep));
    // Makes as many particles as fit and keeps the remainder for the next step: at rate 44.444 the
    // interval is 0.0225 s, so a step of 0.05 s from zero makes two and leaves about 0.005.
    while (m_accumulator >= interval)
    {
        const auto rest = static_cast<float>(static_cast<double>(m_accumulator) - interval);
        // An interval too small to change the accumulator would never end the loop.
        if (rest == m_accumulator)
        {
            m_accumulator = 0.0f;
            break;
        }
        m_accumulator = rest;
        EmitOne();
    }
}

void RateEmitter::SetPeriod(float seconds)
{
    // Stored as cycles per second, so the period must not be 0; 2.25035 s gives about 0.444.
    m_phaseRate = static_cast<float>(1.0 / static_cast<double>(seconds));
}

} // namespace Corvanth
