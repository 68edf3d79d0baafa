/*
 * Checks what FreeStandingLight and FixedLightLevel hand to a caller that takes their current
 * value, and how a sprite with a lifetime leaves the manager. Both refuse to give a value until
 * Initialize binds them to the fixture's manager. After that, Refresh moves the time on, and the
 * take calls combine the sprite's own settings with the manager's phase and blink state.
 */
#include "world/support/WorldTestSupport.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class LightTest : public Testing::WorldTest
{
};

TEST_F(LightTest, FreeStandingLightEntries)
{
    FreeStandingLight* light = GC::New<FreeStandingLight>();
    EXPECT_EQ(light->GetTypeName(), "FreeStandingLight");
    EXPECT_EQ(light->GetRadius(), 5.0f);
    EXPECT_EQ(light->GetColor(), (ColorF{1.0f, 1.0f, 1.0f, 1.0f}));
    LightEntry entry;
    EXPECT_FALSE(light->TakeLightEntry(entry)) << "unbound";

    light->Initialize(manager);
    light->SetFlags(Sprite::kExpiringFlag);
    light->SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    light->SetRadius(3.0f);
    manager->Refresh(0.5f);
    ASSERT_TRUE(light->TakeLightEntry(entry));
    EXPECT_EQ(entry.color, (ColorF{0.2f, 0.4f, 0.6f, 1.0f}));
    EXPECT_EQ(entry.radius, 3.0f);
    EXPECT_FALSE(entry.directional);
    EXPECT_EQ(entry.angle, 0.0f);
    EXPECT_EQ(entry.intensity, 1.0f);
    EXPECT_EQ(light->GetExpiryTimer(), 0.0f) << "a drawn light does not expire";

    light->SetRotating(true);
    // Rules out a phase of 0, which would make the angle 0 at whatever speed and so hide a speed
    // that is ignored.
    ASSERT_NE(manager->GetPhaseA(), 0.0f);
    ASSERT_TRUE(light->TakeLightEntry(entry));
    EXPECT_TRUE(entry.directional);
    EXPECT_EQ(entry.angle, 0.0f) << "rotation speed 0 always points at angle 0";

    light->SetRotationSpeed(1.0f);
    ASSERT_TRUE(light->TakeLightEntry(entry));
    EXPECT_FLOAT_EQ(entry.angle, manager->GetPhaseA() * 360.0f);

    light->SetRotating(false);
    light->SetBlinking(true);
    // The light is now out of step with the manager's blink state. That hides it only while it
    // also rotates, so the same setting passes the next check and fails the one after it.
    light->SetBlinkPhase(!manager->IsBlinkOn());
    EXPECT_TRUE(light->TakeLightEntry(entry)) << "blinking needs rotation";
    light->SetRotating(true);
    EXPECT_FALSE(light->TakeLightEntry(entry));
    light->SetBlinkPhase(manager->IsBlinkOn());
    EXPECT_TRUE(light->TakeLightEntry(entry));
}

TEST_F(LightTest, CodeValues)
{
    struct LevelCase
    {
        std::int32_t digit;
        float level;
    };
    // From 1 to 5 the level is (6 - digit) / 5, so 3 gives 0.6. Digit 0 counts as full light, and
    // from 6 on the level stays at 0.024 instead of reaching 0.
    const LevelCase levels[] = {{0, 1.0f}, {1, 1.0f},   {2, 0.8f},  {3, 0.6f},
                                {5, 0.2f}, {6, 0.024f}, {9, 0.024f}};
    for (const LevelCase& c : levels)
        EXPECT_FLOAT_EQ(FixedLightLevel::LevelFromDigit(c.digit), c.level) << c.digit;
    EXPECT_EQ(FixedLightLevel::LevelFromDigit(6), 0.024f);

    // Letters map evenly onto 0 to 1 in steps of 1/25: F is five steps after A, hence 5 / 25 =
    // 0.2.
    EXPECT_EQ(FreeStandingLight::ComponentFromLetter('A'), 0.0f);
    EXPECT_FLOAT_EQ(FreeStandingLight::ComponentFromLetter('Z'), 1.0f);
    EXPECT_FLOAT_EQ(FreeStandingLight::ComponentFromLetter('F'), 0.2f);
}

TEST_F(LightTest, FixedLightLevelGivesItsLevelWhileBound)
{
    FixedLightLevel* level = GC::New<FixedLightLevel>();
    EXPECT_EQ(level->GetTypeName(), "FixedLightLevel");
    float value = -1.0f;
    EXPECT_FALSE(level->TakeLevel(value));
    // A refused call must leave the caller's variable untouched.
    EXPECT_EQ(value, -1.0f);
    level->Initialize(manager);
    EXPECT_TRUE(level->TakeLevel(value));
    EXPECT_EQ(value, 1.0f);
    level->SetLevel(FixedLightLevel::LevelFromDigit(4));
    level->SetFlags(Sprite::kExpiringFlag);
    manager->Refresh(1.0f);
    EXPECT_TRUE(level->TakeLevel(value));
    EXPECT_FLOAT_EQ(value, 0.4f);
    EXPECT_EQ(level->GetExpiryTimer(), 0.0f);
}

TEST_F(LightTest, EffectSpriteLifetimeCountsDownAndLeavesOnceExpired)
{
    FixedLightLevel* level = GC::New<FixedLightLevel>();
    level->Initialize(manager);
    EXPECT_FALSE(level->IsExpired());
    manager->Refresh(100.0f);
    EXPECT_TRUE(manager->Contains(level)) << "no lifetime, no end";
    level->SetLifetime(0.5f);
    EXPECT_TRUE(level->HasLifetime());
    manager->Refresh(0.3f);
    EXPECT_FLOAT_EQ(level->GetRemainingLifetime(), 0.2f);
    // Only 0.2 s is left, so a step of 0.3 s would give -0.1 without the clamp.
    manager->Refresh(0.3f);
    EXPECT_EQ(level->GetRemainingLifetime(), 0.0f) << "not below 0";
    EXPECT_TRUE(level->IsExpired());
    EXPECT_TRUE(manager->Contains(level)) << "leaves in the refresh after it ran out";
    manager->Refresh(0.3f);
    EXPECT_FALSE(manager->Contains(level));
}

} // namespace
} // namespace Corvanth
