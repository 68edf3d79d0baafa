/*
 * Drives the session's weather step with chosen shake, sway and storm settings, and checks what it
 * sends to the view, the space and the world. The fakes record each call; the session asks the
 * world for its first view and the view for its space, so a test joins these links itself to
 * switch the output on. Random results are predicted by a fresh Rand48, which gives the same
 * sequence as a new session. Expected values must therefore be drawn in the same order and number
 * as the session draws them.
 */
#include "net/support/GameSessionTestSupport.h"
#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class RecordingSpace final : public WorldSpace
{
public:
    bool GetTileBounds(std::int32_t& l, std::int32_t& t, std::int32_t& r, std::int32_t& b) const override
    {
        // The map covers columns 0 to 99 and rows 0 to 49; the right and bottom values are the
        // first ones outside.
        l = 0;
        t = 0;
        r = 100;
        b = 50;
        return true;
    }
    void PlaySoundAt(float x, float y, float, float, std::string_view sound) override
    {
        // Packs name and position into one string, as "name@x,y" with the fractions cut off. The
        // two unnamed numbers are not recorded.
        sounds.push_back(std::string(sound) + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void PlayNamedSoundAt(std::string_view name) override { named.emplace_back(name); }
    std::vector<std::string> sounds;
    std::vector<std::string> named;
};

class RecordingView final : public WeatherView
{
public:
    void GetCentre(float& x, float& y, float& z) const override
    {
        // The fractions fall on either side of one half: the lightning test expects the centre
        // tile (40, 21), which shows rounding, since truncation would give row 20.
        x = 40.4f;
        y = 20.6f;
        z = 0.0f;
    }
    WorldSpace* GetSpace() const override { return space; }
    void SetSkyBrightness(float value) override { brightness = value; }
    void SetWeatherCode(std::uint16_t code) override { weatherCode = code; }
    void SetCaption(const std::u16string& text) override { caption = text; }
    void SetScreenOffset(float x, float y) override
    {
        offsetX = x;
        offsetY = y;
    }
    WorldSpace* space = nullptr;
    // The starting values here and below are ones the tests do not expect, so a call that sets
    // zero or an empty caption can be told from no call at all.
    float brightness = -1.0f;
    int weatherCode = -1;
    std::u16string caption = u"unset";
    float offsetX = -1.0f;
    float offsetY = -1.0f;
};

struct SpawnedEffect
{
    std::int32_t number;
    float advance;
    std::int32_t x;
    std::int32_t y;
};

class RecordingWorld final : public SessionWorld
{
public:
    WeatherView* GetFirstGameView() override { return view; }
    float GetFrameStep() const override { return 0.1f; }
    void SpawnFreeStandingEffect(WorldSpace&, std::int32_t number, float advance, std::int32_t x,
                                 std::int32_t y) override
    {
        effects.push_back({number, advance, x, y});
    }
    WeatherView* view = nullptr;
    std::vector<SpawnedEffect> effects;
};

class GameSessionWeatherTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        service = neighbours.MakeService();
        session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
        session->SetWorld(&world);
    }

    // The value the session's next draw would give, seen through a fresh generator.
    static float Draw(Rand48& generator)
    {
        // Scales a 31-bit draw by 2^31, the same sum the session must do for the exact comparisons
        // to hold.
        return static_cast<float>(generator.Next() * (1.0 / 2147483648.0));
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    FakeGameSession* session = nullptr;
    RecordingWorld world;
    RecordingView view;
    RecordingSpace space;
};

// Shake, sway and all three storm bits are on, yet without a view the step must return early. The
// session's next number is still the first of the sequence, which proves that no draw was used up.
TEST_F(GameSessionWeatherTest, WithoutAViewNothingIsDrawnOrChanged)
{
    session->shakeSeconds = 1.0f;
    session->swaySeconds = 1.0f;
    session->stormFlags = 7;
    session->stormRate = 100.0f;
    session->RunWeather(0.5f);
    EXPECT_EQ(session->GetSwayLevel(), 0.0f);
    EXPECT_EQ(session->GetThunderCountdown(), 0.0f);
    Rand48 fresh;
    EXPECT_EQ(session->NextRandom(), Draw(fresh));
}

TEST_F(GameSessionWeatherTest, ShakeOffsetReplacesTheSway)
{
    world.view = &view;
    session->swaySeconds = 2.0f;
    session->RunWeather(0.25f);
    EXPECT_FLOAT_EQ(session->GetSwayLevel(), 0.25f);
    // A quarter second in, the sine is at its peak of 1, so the offset is 1 * 0.25 * 20 = 5.
    EXPECT_FLOAT_EQ(view.offsetX, std::sin(6.283185307179586f * 0.25f) * 0.25f * 20.0f);
    EXPECT_EQ(view.offsetY, 0.0f);
    EXPECT_EQ(view.caption, u"");

    session->shakeSeconds = 1.0f;
    session->RunWeather(0.25f);
    Rand48 fresh;
    // A new generator's first draw fits here because the sway step before it drew nothing. Shake
    // sets both offsets from a single angle and does not add the sway to them.
    const float angle = 6.283185307179586f * Draw(fresh);
    EXPECT_FLOAT_EQ(view.offsetX, std::sin(angle) * 24.0f);
    EXPECT_FLOAT_EQ(view.offsetY, std::cos(angle) * 12.0f);
}

TEST_F(GameSessionWeatherTest, ThunderClapTakesTwoFrames)
{
    world.view = &view;
    view.space = &space;
    session->stormFlags = 4;
    session->skyLevel = 0.2f;
    session->weatherCode = 9;
    // With the countdown at zero, the first frame just starts it. However long the step, 0.25
    // remains and no thunder is heard.
    session->RunWeather(5.0f);
    EXPECT_FLOAT_EQ(session->GetThunderCountdown(), 0.25f);
    EXPECT_TRUE(space.sounds.empty());
    EXPECT_FLOAT_EQ(view.brightness, 0.2f);
    EXPECT_EQ(view.weatherCode, 9);

    // This step outlasts the 0.25 left, so the clap sounds and the flash of 0.5 is added to the
    // sky level: 0.2 + 0.5 = 0.7.
    session->RunWeather(5.0f);
    EXPECT_EQ(session->GetThunderCountdown(), 0.0f);
    EXPECT_FLOAT_EQ(session->GetFlash(), 0.5f);
    EXPECT_FLOAT_EQ(view.brightness, 0.7f);
    ASSERT_EQ(space.sounds.size(), 1u);
    // Only the start of the string is compared, leaving the position open.
    EXPECT_EQ(space.sounds[0].rfind("SfxDir/snd29.wav@", 0), 0u);
    EXPECT_EQ(space.named, (std::vector<std::string>{"wind", "wind"}));
}

TEST_F(GameSessionWeatherTest, LightningBurstSpawnsSixEffectsInsideTheMap)
{
    world.view = &view;
    view.space = &space;
    session->stormFlags = 2;
    session->stormRate = 100.0f;
    session->RunWeather(1.0f);
    // Draws: r, then per effect delay, y offset, x offset.
    Rand48 fresh;
    // Skips the draw that decides whether a burst starts, so the effects' draws line up.
    fresh.Next();
    std::vector<SpawnedEffect> expected;
    for (int i = 0; i < 6; ++i)
    {
        // The three draws are separate statements because their order matters. The delay lies
        // between 100 * 0.001875 = 0.1875 and 400 * 0.001875 = 0.75 seconds.
        const float delay = static_cast<float>(fresh.UniformInt(100, 400)) * 0.001875f;
        const std::int32_t dy = fresh.UniformInt(-25, 25);
        const std::int32_t dx = fresh.UniformInt(-25, 25);
        const std::int32_t x = 40 + dx;
        const std::int32_t y = 21 + dy;
        // Columns run from 15 to 65 and are always inside, but rows run from -4 to 46, so an
        // effect may fall above the map. It is left out after its draws are taken, which keeps the
        // later ones in step.
        if (x >= 0 && x < 100 && y >= 0 && y < 50)
            expected.push_back({30216, -delay, x, y});
    }
    ASSERT_EQ(world.effects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(world.effects[i].number, expected[i].number);
        EXPECT_FLOAT_EQ(world.effects[i].advance, expected[i].advance);
        EXPECT_EQ(world.effects[i].x, expected[i].x);
        EXPECT_EQ(world.effects[i].y, expected[i].y);
    }
}

TEST_F(GameSessionWeatherTest, EffectsOutsideTheTileMapAreNotSpawned)
{
    // The first two cells are opposite corners of the map; the others are one step past the right,
    // bottom and left edges. The delay of 0.5 reaches the world negated, as an advance of -0.5.
    const std::pair<int, int> cells[] = {{0, 0}, {99, 49}, {100, 0}, {0, 50}, {-1, 3}};
    for (const auto& [x, y] : cells)
        session->SpawnEffectAt(space, x, y, 2, 0.5f);
    ASSERT_EQ(world.effects.size(), 2u);
    EXPECT_EQ(world.effects[0].number, 30202);
    EXPECT_FLOAT_EQ(world.effects[0].advance, -0.5f);
    EXPECT_EQ(world.effects[1].x, 99);
    EXPECT_EQ(world.effects[1].y, 49);
}

} // namespace
} // namespace Corvanth
