// The status-bar fractions of a sprite drawable, eased from the sprite's properties, and where
// its bars go beside the sprite's frame.

#include "game/view/draw/SpriteVitals.h"

#include "game/view/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Kind = SpriteVitals::Kind;

// Fractions come into the vitals from a sprite's properties or directly as pairs of current value
// and maximum, and the bar rectangles are then computed from them. A shown value of -1 means that
// there is no bar, which differs from an empty bar at 0. The first value after such a gap is taken
// at once, and later ones are eased by the elapsed time.
class SpriteVitalsTest : public Testing::CollectingTest
{
protected:
    // Mana and energy are left unset, so the tests can see how absent properties behave.
    Testing::OffsetSprite* NewSprite(std::int32_t health, std::int32_t maxHealth)
    {
        auto* sprite = GC::New<Testing::OffsetSprite>();
        sprite->SetIntProperty("Current Health", health);
        sprite->SetIntProperty("Max Health", maxHealth);
        return sprite;
    }
};

TEST_F(SpriteVitalsTest, AFractionJumpsInThenEasesTowardsTheSpritesValue)
{
    Testing::OffsetSprite* sprite = NewSprite(50, 100);
    SpriteVitals vitals;
    vitals.Update(*sprite, 0.1f);
    EXPECT_EQ(vitals.Get(Kind::Health).shown, 0.5f) << "at once in the first frame";
    EXPECT_EQ(vitals.Get(Kind::Health).second, -1.0f);
    EXPECT_EQ(vitals.Get(Kind::Mana).shown, -1.0f) << "absent properties read 0: not shown";

    sprite->SetIntProperty("Current Health", 100);
    vitals.Update(*sprite, 0.1f);
    // A step of 0.1 out of 0.3 seconds covers a third of the gap from 0.5 to 1, giving about
    // 0.667.
    EXPECT_NEAR(vitals.Get(Kind::Health).shown, 0.5f + 0.5f * 0.1f / 0.3f, 1e-6f);

    // A value that goes away hides the bar at once, and the next one jumps in again.
    sprite->SetIntProperty("Max Health", 0);
    vitals.Update(*sprite, 0.1f);
    EXPECT_EQ(vitals.Get(Kind::Health).shown, -1.0f);
    // Current health is still 100, so 100 of 400 gives 0.25, reached without easing because the
    // bar was hidden.
    sprite->SetIntProperty("Max Health", 400);
    vitals.Update(*sprite, 0.1f);
    EXPECT_EQ(vitals.Get(Kind::Health).shown, 0.25f);

    vitals.Clear();
    EXPECT_EQ(vitals.Get(Kind::Health).shown, -1.0f);

    struct Case
    {
        float current;
        float max;
        float fraction;
    };
    // Too much is capped at 1. A negative current value or a maximum of 0 or less gives -1, while
    // 0 of 10 is a true 0.
    const Case cases[] = {{50.0f, 100.0f, 0.5f}, {150.0f, 100.0f, 1.0f}, {-1.0f, 100.0f, -1.0f},
                          {5.0f, 0.0f, -1.0f},   {5.0f, -3.0f, -1.0f},   {0.0f, 10.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(SpriteVitals::Fraction(c.current, c.max), c.fraction) << c.current << " of " << c.max;
}

TEST_F(SpriteVitalsTest, BarsStandSideBySideEndingAtTheFramesLeftEdge)
{
    // Bars end at x 90, the position 100 less the frame's 10. Large ones are 9 wide at steps of 8
    // and small ones 6 wide at steps of 5, so neighbours share one pixel. Heights 33 and 32 lie on
    // the two sides of the change of size.
    struct Case
    {
        const char* name;
        float health, mana, energy;
        std::int32_t frameHeight;
        std::vector<StatusBarPlacement> bars;
    };
    // Position (100, 200); the frame spans x -10 .. 10 and y -frameHeight .. 0 around it.
    const Case cases[] = {
        {"health, mana and energy, large", 0.5f, 0.25f, 1.0f, 33,
         {{1, 0.5f, {65.0f, 74.0f, 167.0f, 200.0f}, false},
          {2, 0.25f, {73.0f, 82.0f, 167.0f, 200.0f}, false},
          {3, 1.0f, {81.0f, 90.0f, 167.0f, 200.0f}, false}}},
        {"health and energy, small", 0.5f, -1.0f, 0.75f, 32,
         {{1, 0.5f, {79.0f, 85.0f, 168.0f, 200.0f}, true}, {3, 0.75f, {84.0f, 90.0f, 168.0f, 200.0f}, true}}},
        {"no health: no bars at all", -1.0f, 0.5f, 0.5f, 40, {}},
    };
    for (const Case& c : cases)
    {
        // New vitals for each case make the first update jump to its value, so no easing blurs the
        // numbers.
        SpriteVitals vitals;
        // A health of -1 is passed as a maximum of 0, which hides the bar.
        vitals.Update(Kind::Health, c.health * 100.0f, c.health < 0.0f ? 0.0f : 100.0f, 0.1f);
        vitals.Update(Kind::Mana, c.mana * 100.0f, c.mana < 0.0f ? 0.0f : 100.0f, 0.1f);
        vitals.Update(Kind::Energy, c.energy * 100.0f, c.energy < 0.0f ? 0.0f : 100.0f, 0.1f);
        EXPECT_EQ(PlaceStatusBars(PointF{100.0f, 200.0f}, RectI{-10, 10, -c.frameHeight, 0}, vitals), c.bars)
            << c.name;
    }
}

} // namespace
} // namespace Corvanth
