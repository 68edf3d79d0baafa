#pragma once
// The 48-bit linear congruential engine (rand48) behind every random draw of the particle
// systems, with the process-wide engines each kind of draw has of its own. Main thread only.

#include <cstdint>
#include <memory>

namespace Corvanth
{

class ParticleRandom
{
public:
    // The default seed 1: the state starts at 0x1330E.
    ParticleRandom();
    explicit ParticleRandom(std::uint32_t seed);
    ParticleRandom(const ParticleRandom&) = delete;
    ParticleRandom& operator=(const ParticleRandom&) = delete;
    ~ParticleRandom();

    // The next 31-bit value (bits 17 to 47 of the new state).
    std::uint32_t Next();
    // The next value scaled by 2^-31 into [0, 1).
    double NextUniform();
    // Back to the state of the seed.
    void Seed(std::uint32_t seed);

    // The engines of emitter lifetimes, random directions, randomly scaled vectors and the
    // legacy factory's per-system phases.
    static ParticleRandom& Lifetimes();
    static ParticleRandom& Directions();
    static ParticleRandom& Scales();
    static ParticleRandom& LegacyPhases();
    // Puts every process-wide engine back to the default seed.
    static void ResetAll();

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace Corvanth
