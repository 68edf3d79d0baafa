#include "ParticleRandom.h"

namespace Corvanth
{

ParticleRandom ParticleRandom::s_lifetimes;
ParticleRandom ParticleRandom::s_directions;
ParticleRandom ParticleRandom::s_scales;
ParticleRandom ParticleRandom::s_legacyPhases;

void ParticleRandom::Seed(std::uint32_t seed)
{
    // The seed fills the upper 32 bits above the fixed low word 0x330E.
    m_generator.seed(static_cast<boost::uint32_t>(seed));
}

void ParticleRandom::ResetAll()
{
    s_lifetimes.Seed(1);
    s_directions.Seed(1);
    s_scales.Seed(1);
    s_legacyPhases.Seed(1);
}

} // namespace Corvanth
