#pragma once
// The game's particle effects and beacon lights by their small legacy numbers (map codes,
// creature templates, server packets): each number gives a ready, unbound sprite. Main thread
// only.

#include <cstdint>

namespace Corvanth
{

class EffectSprite;
class FreeStandingLight;
class PhysicalParticleSystem;
class RateEmitter;

// The particle images of the art database.
constexpr std::int32_t kLegacyParticleArt = 31201;
constexpr std::int32_t kLegacySmallParticleArt = 31202;
constexpr std::int32_t kLegacyRingParticleArt = 31203;

// The settings of one legacy emitter; the defaults are those of most table rows (always on, no
// lift, no lifetime spread, random direction over the full turn).
struct LegacyEmitterSettings
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float rate = 1.0f;
    float minimumLifetime = 1.0f;
    // Turns per second, speed and start (a fraction of a turn) of the rotating direction.
    float rotationRate = 0.0f;
    float rotationSpeed = 0.0f;
    float rotationStart = 0.0f;
    float spreadSpeed = 0.0f;
    float risingSpeed = 0.0f;
    // Fractions of a turn.
    float spreadFrom = 0.0f;
    float spreadTo = 1.0f;
    float liftSpeed = 0.0f;
    float lifetimeSpread = 0.0f;
    float window = 1.0f;
    float phase = 0.0f;
    float period = 1.0f;
};

// The sprite of a legacy number, or null (after one line "Unimplemented particle system #<n>" on
// the error output) for a number without one. The burst count is 0 without the one-shot flag,
// else 1, or 16 for 101 to 199 (100 more than the number they build, at 16 times the rate).
EffectSprite* CreateLegacyParticleSystem(bool oneShot, std::int32_t number, std::int32_t& burstCount);

// A rate emitter with velocity sources for the speeds above 0 (rising, lift, rotating, spread, in
// that order), registered with the system in the slot, which is created when empty.
RateEmitter* AddLegacyEmitter(PhysicalParticleSystem*& system, const LegacyEmitterSettings& settings);

// A rotating, blinking beacon of radius 9.
FreeStandingLight* MakeLegacyLight(float red, float green, float blue, bool blinkPhase, bool reversed);

} // namespace Corvanth
