#include "ParticleRandom.h"

#include <boost/random/linear_congruential.hpp>

namespace Corvanth
{

struct ParticleRandom::Engine
{
    boost::random::rand48 generator;
};

ParticleRandom::ParticleRandom() : ParticleRandom(1) {}

ParticleRandom::ParticleRandom(std::uint32_t seed) : m_engine(std::make_unique<Engine>())
{
    Seed(seed);
}

ParticleRandom::~ParticleRandom() = default;

std::uint32_t ParticleRandom::Next()
{
    return static_cast<std::uint32_t>(m_engine->generator());
}

double ParticleRandom::NextUniform()
{
    return static_cast<double>(Next()) * (1.0 / 2147483648.0);
}

void ParticleRandom::Seed(std::uint32_t seed)
{
    // The seed fills the upper 32 bits above the fixed low word 0x330E.
    m_engine->generator.seed(static_cast<boost::uint32_t>(seed));
}

ParticleRandom& ParticleRandom::Lifetimes()
{
    static ParticleRandom engine;
    return engine;
}

ParticleRandom& ParticleRandom::Directions()
{
    static ParticleRandom engine;
    return engine;
}

ParticleRandom& ParticleRandom::Scales()
{
    static ParticleRandom engine;
    return engine;
}

ParticleRandom& ParticleRandom::LegacyPhases()
{
    static ParticleRandom engine;
    return engine;
}

void ParticleRandom::ResetAll()
{
    Lifetimes().Seed(1);
    Directions().Seed(1);
    Scales().Seed(1);
    LegacyPhases().Seed(1);
}

} // namespace Corvanth
