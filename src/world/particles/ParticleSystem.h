#pragma once
// Sprites that own a fixed pool of small coloured particles which appear, fade in, live for a set
// time and fade out; the physical kind adds masses, velocities and forces with pluggable
// effectors (emitters, gravity, a ground plane). Particles age only while a view shows the
// system. Main thread only, inside the sprite refresh.

#include "core/Event.h"
#include "core/Vector3f.h"
#include "ColorF.h"
#include "world/sprites/EffectSprite.h"
#include "world/GameContracts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ParticleEffector;

constexpr std::uint32_t kParticleCapacity = 500;

// One three-component value per particle, each component in an array of its own so that the
// per-frame loops run over contiguous floats.
struct ParticleVectors
{
    std::array<float, kParticleCapacity> x{};
    std::array<float, kParticleCapacity> y{};
    std::array<float, kParticleCapacity> z{};

    Vector3f Get(std::uint32_t index) const { return {x[index], y[index], z[index]}; }
    void Set(std::uint32_t index, const Vector3f& value)
    {
        x[index] = value.x;
        y[index] = value.y;
        z[index] = value.z;
    }
};

// The colour of every particle, one array per channel; alpha is the current opacity.
struct ParticleColors
{
    std::array<float, kParticleCapacity> red{};
    std::array<float, kParticleCapacity> green{};
    std::array<float, kParticleCapacity> blue{};
    std::array<float, kParticleCapacity> alpha{};

    ColorF Get(std::uint32_t index) const { return {red[index], green[index], blue[index], alpha[index]}; }
};

class ParticleSystem : public EffectSprite
{
public:
    static constexpr std::uint32_t kCapacity = kParticleCapacity;
    // The longest step one refresh ages the particles by.
    static constexpr float kMaxStep = 0.25f;

    ParticleSystem();

    // Ages the particles by the step (at most kMaxStep) while a view shows the system, then runs
    // the lifetime countdown with the full step.
    void Refresh(float timeStep) override;
    // True with no live particle or no viewer.
    bool IsFinished() const override;
    // Ages and fades the particles; the live count shrinks to one above the highest live index.
    virtual void Update(float timeStep);
    // Makes one particle invisible.
    virtual void Kill(std::uint32_t index);

    // False while the manager snaps to target, with no free index, or once the lifetime has run
    // out.
    bool CanAllocate() const;
    // The smallest free index, now holding the lifetime. Throws InvalidOperationException
    // "Cannot allocate any more particles!" when CanAllocate is false, then
    // ArgumentOutOfRangeException "lifetime: Must be positive.".
    std::uint32_t Allocate(float lifetime);
    // The particle starts invisible and fades in to the colour's alpha.
    void SetParticle(std::uint32_t index, const Vector3f& position, const ColorF& color);

    // Gives a one-shot burst: a lifetime of 0.1 s and, for a physical system, one emission of
    // burstCount particles by every emitter and none after. Nothing for a count of 0.
    static void Start(std::int32_t burstCount, EffectSprite* sprite);

    // Loops over particles run over the indices below the live count.
    std::uint32_t GetLiveCount() const { return m_liveCount; }
    std::uint32_t GetCapacity() const { return kCapacity; }
    std::uint32_t GetFreeCount() const { return m_freeCount; }
    ParticleVectors& GetPositions() { return m_positions; }
    const ParticleVectors& GetPositions() const { return m_positions; }
    // Written by the view while it draws (projected x, y and a depth key).
    ParticleVectors& GetScreenPositions() { return m_screenPositions; }
    const ParticleColors& GetColors() const { return m_colors; }
    const float* GetTargetAlphas() const { return m_targetAlphas.data(); }
    // Remaining seconds; 0 marks a free slot.
    const float* GetLifetimes() const { return m_lifetimes.data(); }

    std::int32_t GetArtId() const { return m_artId; }
    void SetArtId(std::int32_t artId) { m_artId = artId; }
    float GetFadeInTime() const { return m_fadeInTime; }
    float GetFadeOutTime() const { return m_fadeOutTime; }
    // A negative time throws ArgumentOutOfRangeException "fadeTime: Must be non-negative.".
    void SetFadeInTime(float seconds);
    void SetFadeOutTime(float seconds);
    float GetScaleFactor() const { return m_scaleFactor; }
    // 0 or less throws ArgumentOutOfRangeException "scaleFactor: Must be positive.".
    void SetScaleFactor(float scaleFactor);

    // Views count themselves in while they draw the system; removing saturates at 0.
    void AddViewer();
    void RemoveViewer();
    std::uint32_t GetViewerCount() const { return m_viewerCount; }

    std::string_view GetTypeName() const override { return "ParticleSystem"; }
    std::size_t GetSize() const override { return sizeof(ParticleSystem); }

protected:
    ~ParticleSystem() override = default;

private:
    static constexpr std::size_t kFreeWords = (kCapacity + 63) / 64;

    void Free(std::uint32_t index);

    std::int32_t m_artId = 0;
    float m_fadeInTime = 1.0f;
    float m_fadeOutTime = 1.0f;
    std::uint32_t m_liveCount = 0;
    std::uint32_t m_freeCount = kCapacity;
    std::uint32_t m_viewerCount = 0;
    float m_scaleFactor = 1.0f;
    // One bit per free index, lowest index in the lowest bit.
    std::array<std::uint64_t, kFreeWords> m_freeIndices{};
    ParticleVectors m_positions;
    ParticleVectors m_screenPositions;
    ParticleColors m_colors;
    std::array<float, kCapacity> m_targetAlphas{};
    std::array<float, kCapacity> m_lifetimes{};
};

// A time step with the number of particles each emitter is to create at once.
class ParticleTimeStepEventArgs : public TimeStepEventArgs
{
public:
    // A negative step throws ArgumentOutOfRangeException "timeStep: Must be non-negative.".
    ParticleTimeStepEventArgs(float timeStep, std::int32_t count);

    std::int32_t GetCount() const { return m_count; }

private:
    std::int32_t m_count;
};

class PhysicalParticleSystem : public ParticleSystem
{
public:
    // Free fall ends at this vertical speed, in tiles per second.
    static constexpr float kTerminalFallSpeed = -2.08333f;

    PhysicalParticleSystem();

    // Ages and fades, lets the emitters emit (until started), applies the forces, limits the fall
    // speed, lets the constraints run and moves the particles. A negative step throws
    // ArgumentOutOfRangeException "timeStep: Must be non-negative.".
    void Update(float timeStep) override;
    // Also clears the particle's force and velocity.
    void Kill(std::uint32_t index) override;

    // Drops the particle silently when CanAllocate is false.
    void Emit(const ColorF& color, float lifetime, float mass, const Vector3f& position,
              const Vector3f& velocity);
    void Emit(float lifetime, float mass, const Vector3f& position, const Vector3f& velocity);
    void Emit(float lifetime, float mass, const Vector3f& position);

    ParticleVectors& GetForces() { return m_forces; }
    // Masses are set by Emit only, which keeps their reciprocals beside them.
    const float* GetMasses() const { return m_masses.data(); }
    ParticleVectors& GetVelocities() { return m_velocities; }
    const ParticleVectors& GetVelocities() const { return m_velocities; }

    // Once started (a one-shot burst) the emitters are not asked to emit again.
    bool IsStarted() const { return m_started; }
    void SetStarted() { m_started = true; }
    void RaiseEmitting(ParticleTimeStepEventArgs& args);

    Event<PhysicalParticleSystem, ParticleTimeStepEventArgs>& Emitting() { return m_emitting; }
    Event<PhysicalParticleSystem, TimeStepEventArgs>& Updating() { return m_updating; }
    Event<PhysicalParticleSystem, TimeStepEventArgs>& Updated() { return m_updated; }
    const std::vector<ParticleEffector*>& GetEffectors() const { return m_effectors; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "PhysicalParticleSystem"; }
    std::size_t GetSize() const override { return sizeof(PhysicalParticleSystem); }

protected:
    ~PhysicalParticleSystem() override = default;

private:
    friend class ParticleEffector;

    // Event subscriptions hold their targets weakly: the system keeps its effectors alive.
    void Keep(ParticleEffector* effector) { m_effectors.push_back(effector); }

    Event<PhysicalParticleSystem, ParticleTimeStepEventArgs> m_emitting;
    Event<PhysicalParticleSystem, TimeStepEventArgs> m_updating;
    Event<PhysicalParticleSystem, TimeStepEventArgs> m_updated;
    bool m_started = false;
    ParticleVectors m_forces;
    std::array<float, kCapacity> m_masses{};
    ParticleVectors m_velocities;
    // 1 / mass, or 0 for a mass that is not above 0.
    std::array<double, kCapacity> m_inverseMasses{};
    std::vector<ParticleEffector*> m_effectors;
};

} // namespace Corvanth
