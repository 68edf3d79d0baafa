#pragma once
// The 48-bit linear congruential engine (rand48) behind every random draw of the particle
// systems, with the process-wide engines each kind of draw has of its own. Main thread only.

#include <boost/random/linear_congruential.hpp>
#include <cstdint>

namespace Corvanth
{

class ParticleRandom
{
public:
    // The default seed 1: the state starts at 0x1330E.
    ParticleRandom() : ParticleRandom(1) {}
    explicit ParticleRandom(std::uint32_t seed) { Seed(seed); }
    ParticleRandom(const ParticleRandom&) = delete;
    ParticleRandom& operator=(const ParticleRandom&) = delete;

    // The next 31-bit value (bits 17 to 47 of the new state). Inline with the engine held by
    // value: a particle takes one or two draws, and a call through a pointer cost more than the
    // draw itself.
    std::uint32_t Next() { return static_cast<std::uint32_t>(m_generator()); }
    // The next value scaled by 2^-31 into [0, 1).
    double NextUniform() { return static_cast<double>(Next()) * (1.0 / 2147483648.0); }
    // Back to the state of the seed.
    void Seed(std::uint32_t seed);

    // The engines of emitter lifetimes, random directions, randomly scaled vectors and the
    // legacy factory's per-system phases.
    static ParticleRandom& Lifetimes() { return s_lifetimes; }
    static ParticleRandom& Directions() { return s_directions; }
    static ParticleRandom& Scales() { return s_scales; }
    static ParticleRandom& LegacyPhases() { return s_legacyPhases; }
    // Puts every process-wide engine back to the default seed.
    static void ResetAll();

private:
    // Plain globals rather than function-local statics: no guard test on every draw.
    static ParticleRandom s_lifetimes;
    static ParticleRandom s_directions;
    static ParticleRandom s_scales;
    static ParticleRandom s_legacyPhases;

    boost::random::rand48 m_generator;
};

} // namespace Corvanth
