#pragma once
// Effectors that create particles: each new particle takes the emitter's colour and mass, a
// lifetime drawn between two bounds, the sum of the velocity sources and the system's position
// plus the position sources. The rate emitter emits continuously during the open part of a
// repeating duty cycle. Main thread only.

#include "ColorF.h"
#include "ParticleEffector.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvanth
{

class VectorSource;

class ParticleEmitter : public ParticleEffector
{
public:
    ParticleEmitter() = default;

    // Creates count particles at once, then Update.
    void OnEmit(float timeStep, std::int32_t count) override;
    // Updates every position source, then every velocity source.
    virtual void Update(float timeStep);
    // One particle; dropped silently when the pool refuses it.
    void EmitOne();

    // Null throws the argument-null error.
    void AddPositionSource(VectorSource* source);
    void AddVelocitySource(VectorSource* source);
    const std::vector<VectorSource*>& GetPositionSources() const { return m_positionSources; }
    const std::vector<VectorSource*>& GetVelocitySources() const { return m_velocitySources; }

    // Red, green and blue of new particles and their target alpha.
    const ColorF& GetColor() const { return m_color; }
    void SetColor(const ColorF& color) { m_color = color; }
    float GetMass() const { return m_mass; }
    void SetMass(float mass) { m_mass = mass; }
    float GetMinimumLifetime() const { return m_minimumLifetime; }
    float GetMaximumLifetime() const { return m_maximumLifetime; }
    // Sets both bounds.
    void SetLifetime(float seconds);
    void SetLifetimeRange(float minimum, float maximum);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ParticleEmitter"; }
    std::size_t GetSize() const override { return sizeof(ParticleEmitter); }

protected:
    ~ParticleEmitter() override = default;
    void OnRegistered() override;

private:
    ColorF m_color;
    std::vector<VectorSource*> m_positionSources;
    std::vector<VectorSource*> m_velocitySources;
    float m_minimumLifetime = 3.0f;
    float m_maximumLifetime = 3.0f;
    float m_mass = 0.001f;
};

class RateEmitter : public ParticleEmitter
{
public:
    // The lowest rate used: a rate of 0 still emits one particle about every minute.
    static constexpr float kMinimumRate = 0.016667f;

    RateEmitter() = default;

    // Advances the duty cycle; inside its open part, emits one particle per interval of 1 / rate
    // that has accumulated.
    void Update(float timeStep) override;

    // Particles per second.
    float GetRate() const { return m_rate; }
    void SetRate(float rate) { m_rate = rate; }
    float GetAccumulator() const { return m_accumulator; }
    // The part of each cycle during which it emits.
    float GetWindow() const { return m_window; }
    void SetWindow(float window) { m_window = window; }
    float GetPhase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }
    float GetPhaseRate() const { return m_phaseRate; }
    // The cycle's length in seconds (the phase rate is its reciprocal).
    void SetPeriod(float seconds);

    std::string_view GetTypeName() const override { return "Corvanth.RateEmitter"; }
    std::size_t GetSize() const override { return sizeof(RateEmitter); }

protected:
    ~RateEmitter() override = default;

private:
    float m_rate = 1.0f;
    float m_accumulator = 0.0f;
    float m_window = 1.0f;
    float m_phase = 0.0f;
    float m_phaseRate = 1.0f;
};

} // namespace Corvanth
