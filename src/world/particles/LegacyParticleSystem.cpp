/*
 * Turns a legacy number into a configured sprite, either a beacon light or a particle system.
 * Lights are answered first; for other numbers BuildSystem picks the table row, and its helpers
 * add emitters one by one through AddLegacyEmitter, which creates the system on the first call.
 * The system pointer, art id and scale factor are passed by reference down this path, so a row
 * changes just what differs from the defaults. Gravity, the ground plane and the fade times are
 * added at the end, alike for each particle system.
 */
#include "LegacyParticleSystem.h"

#include "core/GC.h"
#include "FreeStandingLight.h"
#include "ParticleEffector.h"
#include "ParticleEmitter.h"
#include "ParticleRandom.h"
#include "ParticleSystem.h"
#include "VectorSource.h"

#include <cstdio>

namespace Corvanth
{

namespace
{

constexpr float kFadeInTime = 0.090000898f;
constexpr float kFadeOutTime = 0.36000359f;
constexpr float kScaleFactor = 0.4375f;

// The fountains of 0 to 3: a rotating spray around the tile.
void AddFountain(PhysicalParticleSystem*& system, LegacyEmitterSettings settings, const float* starts,
                 const ColorF* colors, int count)
{
    // The settings are a copy, so the start and colour written here do not reach the caller. The
    // emitters differ in nothing else, and all of them join the one system in the slot.
    for (int k = 0; k < count; ++k)
    {
        settings.rotationStart = starts[k];
        settings.red = colors[k].red;
        settings.green = colors[k].green;
        settings.blue = colors[k].blue;
        AddLegacyEmitter(system, settings);
    }
}

// 4 to 7 and 9: two alike emitters on a duty cycle, their spread pointing at angle 0.
void AddFlare(PhysicalParticleSystem*& system, ColorF color, float rate, float rotationRate, float window,
              float phase, float period)
{
    LegacyEmitterSettings settings;
    settings.red = color.red;
    settings.green = color.green;
    settings.blue = color.blue;
    settings.rate = rate;
    settings.minimumLifetime = 1.35001f;
    settings.rotationRate = rotationRate;
    settings.rotationSpeed = 0.694444f;
    settings.spreadSpeed = 0.347222f;
    settings.risingSpeed = 4.93819f;
    settings.spreadFrom = 0.0f;
    settings.spreadTo = 0.0f;
    // The window is the fraction of the period during which the emitters run: 0.5 of 2.25035 s
    // gives about 1.1 s of spray, then the same time of rest.
    settings.window = window;
    settings.phase = phase;
    settings.period = period;
    // Both emitters get the same settings and phase, so they run and rest together and the flare
    // gives twice the rate passed in.
    AddLegacyEmitter(system, settings);
    AddLegacyEmitter(system, settings);
}

// 10 to 13: rings of 16 emitters, emitter k spraying over its own sixteenth of the turn.
void AddRings(PhysicalParticleSystem*& system, ColorF color, float rate, float minimumLifetime,
              float lifetimeSpread, float risingSpeed, float liftSpeed, int rings)
{
    // The ring index changes no setting: more rings only repeat the same 16 emitters, so 20 rings
    // make 320 emitters and 20 times the particles.
    for (int ring = 0; ring < rings; ++ring)
    {
        for (int k = 0; k < 16; ++k)
        {
            LegacyEmitterSettings settings;
            settings.red = color.red;
            settings.green = color.green;
            settings.blue = color.blue;
            settings.rate = rate;
            settings.minimumLifetime = minimumLifetime;
            settings.lifetimeSpread = lifetimeSpread;
            settings.spreadSpeed = 2.77778f;
            settings.risingSpeed = risingSpeed;
            settings.liftSpeed = liftSpeed;
            // Each range is 0.04 of a turn wide, centred on k/16: k = 4 gives 0.23 to 0.27, and k
            // = 0 starts below zero at -0.02. Neighbours are 0.0625 apart, so a gap stays between
            // the sprays.
            settings.spreadFrom = static_cast<float>(k / 16.0 - 0.02);
            settings.spreadTo = static_cast<float>(k / 16.0 + 0.02);
            RateEmitter* emitter = AddLegacyEmitter(system, settings);
            // Raises the spawn point above the system's own position, since EmitOne adds position
            // sources to it. Adding the source after registration is fine, because registering
            // only subscribes the emitter and emits nothing yet.
            emitter->AddPositionSource(GC::New<ConstantVector>(0.0f, 0.0f, 0.0833333f));
        }
    }
}

// Builds the particle system of a legacy number (already taken down from 101 to 199); false for a
// number without one.
bool BuildSystem(std::int32_t number, float multiplier, PhysicalParticleSystem*& system, std::int32_t& artId,
                 float& scaleFactor)
{
    // Base values shared by the fountains 0 to 3; those cases set the rate and override what
    // differs. The other cases ignore them.
    const ColorF blue{0.0f, 0.25f, 1.0f, 1.0f};
    LegacyEmitterSettings fountain;
    fountain.red = blue.red;
    fountain.green = blue.green;
    fountain.blue = blue.blue;
    fountain.minimumLifetime = 0.675007f;
    fountain.rotationRate = 0.565931f;
    fountain.rotationSpeed = 2.08333f;
    fountain.spreadSpeed = 0.347222f;
    fountain.risingSpeed = 1.48148f;

    switch (number)
    {
    case 0:
    // Reached by 99 itself and by 199, which the caller has taken down to 99. There is no such
    // alias for 100: it is not reduced and ends in the default case.
    case 99:
    {
        fountain.rate = 24.6911f * multiplier;
        const float starts[] = {0.0f};
        const ColorF colors[] = {blue};
        AddFountain(system, fountain, starts, colors, 1);
        return true;
    }
    case 1:
    {
        fountain.rate = 29.6293f * multiplier;
        // Starts half a turn apart at the same rotation rate, so the two jets stay opposite each
        // other as they turn.
        const float starts[] = {0.0f, 0.5f};
        const ColorF colors[] = {blue, blue};
        AddFountain(system, fountain, starts, colors, 2);
        return true;
    }
    case 2:
    {
        fountain.rate = 37.0367f * multiplier;
        fountain.risingSpeed = 1.85185f;
        // Three jets about a third of a turn apart; the last one is slightly greener than the
        // others.
        const float starts[] = {0.0f, 0.33f, 0.66f};
        const ColorF colors[] = {blue, blue, {0.0f, 0.3125f, 1.0f, 1.0f}};
        AddFountain(system, fountain, starts, colors, 3);
        return true;
    }
    case 3:
    {
        fountain.rate = 44.444f * multiplier;
        fountain.minimumLifetime = 1.12501f;
        fountain.rotationSpeed = 6.94444f;
        fountain.risingSpeed = 2.47685f;
        const float starts[] = {0.0f, 0.5f};
        const ColorF pale{0.1875f, 0.625f, 1.0f, 1.0f};
        const ColorF colors[] = {pale, pale};
        AddFountain(system, fountain, starts, colors, 2);
        return true;
    }
    case 4:
    case 5:
    case 6:
    case 7:
    {
        const ColorF colors[] = {{1.0f, 1.0f, 0.75f, 1.0f},
                                 {0.4375f, 0.25f, 1.0f, 1.0f},
                                 {1.0f, 0.25f, 0.125f, 1.0f},
                                 {0.125f, 1.0f, 0.125f, 1.0f}};
        // Picks the colour, the turning direction and the starting phase together. Number 6 gives
        // 2: the third colour, rotation rate -0.565931 and phase 0.5. With a window of 0.5 and
        // phases a quarter cycle apart, the running times of neighbouring colours overlap.
        const int which = number - 4;
        // The four colours take turns.
        AddFlare(system, colors[which], 44.444f * multiplier, which % 2 == 0 ? -0.565931f : 0.565931f, 0.5f,
                 static_cast<float>(which) * 0.25f, 2.25035f);
        return true;
    }
    case 8:
    {
        LegacyEmitterSettings settings;
        settings.red = 0.17f;
        settings.green = 0.17f;
        settings.blue = 0.17f;
        settings.rate = 22.222f * multiplier;
        settings.minimumLifetime = 0.675007f;
        settings.rotationRate = 0.282965f;
        settings.rotationSpeed = 0.694444f;
        settings.spreadSpeed = 1.04167f;
        settings.risingSpeed = 1.22685f;
        RateEmitter* emitter = AddLegacyEmitter(system, settings);
        // Spawn points on a small circle around the tile, a little above the ground.
        RandomDirection* ring = GC::New<RandomDirection>();
        ring->SetSpeed(0.0625f);
        // Position sources add up, so this circle and the random height below are both applied to
        // each particle.
        emitter->AddPositionSource(ring);
        emitter->AddPositionSource(GC::New<ScaledRandomVector>(0.0f, 0.0f, 0.0416667f));
        artId = kLegacySmallParticleArt;
        return true;
    }
    case 9:
    {
        // A short burst roughly every 28 s, at a moment drawn once per system.
        const auto phase = static_cast<float>(ParticleRandom::LegacyPhases().NextUniform());
        // A window of 0.04 of 28.1294 s leaves about 1.1 s of spray per cycle. The phase is drawn
        // once and handed to both emitters, which therefore burst together.
        AddFlare(system, {1.0f, 0.25f, 0.125f, 1.0f}, 44.444f * multiplier, -0.565931f, 0.04f, phase,
                 28.1294f);
        return true;
    }
    case 10:
        AddRings(system, {1.0f, 0.375f, 0.1875f, 1.0f}, 22.222f * multiplier, 0.720007f, 0.450004f, 0.462963f,
                 1.15741f, 1);
        artId = kLegacySmallParticleArt;
        scaleFactor = 0.6875f;
        return true;
    case 11:
        AddRings(system, {0.125f, 1.0f, 0.3125f, 1.0f}, 22.222f * multiplier, 0.720007f, 0.450004f, 0.462963f,
                 1.15741f, 1);
        artId = kLegacySmallParticleArt;
        scaleFactor = 0.6875f;
        return true;
    case 12:
        AddRings(system, {1.0f, 0.5f, 0.125f, 1.0f}, 22.222f * multiplier, 0.720007f, 0.450004f, 0.462963f,
                 1.15741f, 1);
        artId = kLegacyRingParticleArt;
        scaleFactor = 0.375f;
        return true;
    case 13:
        // By far the heaviest row: 320 emitters at 22.222 give about 7111 particles per second
        // before the multiplier. Lifetimes run from 2.16 to 2.88 s. Particles that the pool cannot
        // take are dropped in EmitOne.
        AddRings(system, {0.125f, 1.0f, 0.3125f, 1.0f}, 22.222f * multiplier, 2.16002f, 0.720007f, 3.7037f,
                 3.7037f, 20);
        artId = kLegacySmallParticleArt;
        scaleFactor = 0.875f;
        return true;
    // No emitter was added on this path, so the system slot is still null and nothing has to be
    // undone.
    default:
        return false;
    }
}

} // namespace

RateEmitter* AddLegacyEmitter(PhysicalParticleSystem*& system, const LegacyEmitterSettings& settings)
{
    RateEmitter* emitter = GC::New<RateEmitter>();
    emitter->SetColor({settings.red, settings.green, settings.blue, 1.0f});
    emitter->SetRate(settings.rate);
    // The table keeps a minimum and a spread, the emitter a minimum and a maximum: 0.720007 with a
    // spread of 0.450004 becomes 0.720007 to 1.170011. A spread of 0 gives a fixed lifetime.
    emitter->SetLifetimeRange(settings.minimumLifetime,
                              static_cast<float>(static_cast<double>(settings.minimumLifetime) +
                                                 static_cast<double>(settings.lifetimeSpread)));
    emitter->SetWindow(settings.window);
    emitter->SetPhase(settings.phase);
    emitter->SetPeriod(settings.period);

    // A speed of 0 or less adds no source at all. EmitOne asks the sources in the order they are
    // added here and sums their velocities, so keep the order when adding a new kind.
    if (settings.risingSpeed > 0.0f)
        emitter->AddVelocitySource(GC::New<ScaledRandomVector>(0.0f, 0.0f, settings.risingSpeed));
    if (settings.liftSpeed > 0.0f)
        emitter->AddVelocitySource(GC::New<ConstantVector>(0.0f, 0.0f, settings.liftSpeed));
    if (settings.rotationSpeed > 0.0f)
    {
        RotatingDirection* rotating = GC::New<RotatingDirection>();
        rotating->SetSpeed(settings.rotationSpeed);
        rotating->SetRate(settings.rotationRate);
        rotating->SetAngle(settings.rotationStart);
        emitter->AddVelocitySource(rotating);
    }
    if (settings.spreadSpeed > 0.0f)
    {
        RandomDirection* spread = GC::New<RandomDirection>();
        spread->SetSpeed(settings.spreadSpeed);
        spread->SetRange(settings.spreadFrom, settings.spreadTo);
        emitter->AddVelocitySource(spread);
    }

    // The slot is a reference, so the system created for the first emitter is seen by the caller
    // and reused for the next ones.
    if (!system)
        system = GC::New<PhysicalParticleSystem>();
    emitter->Register(system);
    return emitter;
}

FreeStandingLight* MakeLegacyLight(float red, float green, float blue, bool blinkPhase, bool reversed)
{
    FreeStandingLight* light = GC::New<FreeStandingLight>();
    light->SetColor({red, green, blue, 1.0f});
    light->SetRadius(9.0f);
    light->SetRotating(true);
    // Two turns per cycle of the manager's phase A, the sign choosing the direction.
    light->SetRotationSpeed(reversed ? -2.0f : 2.0f);
    light->SetBlinking(true);
    light->SetBlinkPhase(blinkPhase);
    return light;
}

EffectSprite* CreateLegacyParticleSystem(bool oneShot, std::int32_t number, std::int32_t& burstCount)
{
    // Set before any lookup, so the caller gets a count even when the result is a light or null.
    burstCount = oneShot ? 1 : 0;
    float multiplier = 1.0f;
    // 113 builds number 13 at 16 times the rate, with a burst count of 16 if one-shot and 0
    // otherwise. For 120 to 123 the multiplier has no effect, as lights have no rate.
    if (number >= 101 && number <= 199)
    {
        number -= 100;
        multiplier = 16.0f;
        if (oneShot)
            burstCount = 16;
    }

    switch (number)
    {
    // Red and blue share one blink phase and direction, green and yellow the opposite ones, so the
    // two pairs show in alternation.
    case 20:
        return MakeLegacyLight(1.0f, 0.0f, 0.0f, false, false);
    case 21:
        return MakeLegacyLight(0.0f, 1.0f, 0.0f, true, true);
    case 22:
        return MakeLegacyLight(0.0f, 0.0f, 1.0f, false, false);
    case 23:
        return MakeLegacyLight(1.0f, 1.0f, 0.0f, true, true);
    default:
        break;
    }

    // Defaults that BuildSystem overwrites only for the rows with their own art or scale.
    PhysicalParticleSystem* system = nullptr;
    std::int32_t artId = kLegacyParticleArt;
    float scaleFactor = kScaleFactor;
    if (!BuildSystem(number, multiplier, system, artId, scaleFactor) || !system)
    {
        // Prints the number after the reduction, so 150 is reported as #50.
        std::fprintf(stderr, "Unimplemented particle system #%d\n", static_cast<int>(number));
        return nullptr;
    }
    // Both keep their defaults: standard gravity, and a ground plane at z = 0 with restitution 0,
    // so particles that land do not bounce.
    GC::New<GravityEffector>()->Register(system);
    GC::New<PlaneCollider>()->Register(system);
    system->SetArtId(artId);
    system->SetFadeInTime(kFadeInTime);
    system->SetFadeOutTime(kFadeOutTime);
    system->SetScaleFactor(scaleFactor);
    return system;
}

} // namespace Corvanth
