// The session's per-frame effects in the whole client, through the harness against the test game
// server's sample world and the real game view: the light of channel 9 darkens the drawn map (and
// not the windows over it) by the sky brightness, moving there at 0.1 a second; the weather of
// channel 80 draws rain or snow as dense as its intensity; shake (34) and sway (171) move the
// drawn view; the map's music and ambient sounds of channel 85 play through the sound manager
// and the view's audio on the real OpenAL device.

#include "LoginTestSupport.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/game/GameWindowForm.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/draw/LightMap.h"
#include "game/view/frame/GameAudio.h"
#include "game/view/frame/ViewWeather.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleWorld.h"
#include "media/sound/MidiStream.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundManager.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr int kLightChannel = kChannelLight;
constexpr int kShakeChannel = kChannelShake;
constexpr int kWeatherChannel = kChannelWeather;
constexpr int kMusicChannel = kChannelMusic;
constexpr int kSwayChannel = kChannelSway;

GameWindowForm* GameWindow(GuiManager* manager)
{
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find(GameWindowForm::kObjectName);
    return found == named.end() ? nullptr : dynamic_cast<GameWindowForm*>(found->second);
}

GameControl2D* View(GuiManager* manager)
{
    GameWindowForm* window = GameWindow(manager);
    return window != nullptr ? dynamic_cast<GameControl2D*>(window->GetGameControl()) : nullptr;
}

ClientGameSession* Session(GuiManager* manager)
{
    return dynamic_cast<ClientGameSession*>(GetCurrentGameSession(manager));
}

int Channel(std::uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

int Luminance(std::uint32_t colour)
{
    return Channel(colour, 0) + Channel(colour, 8) + Channel(colour, 16);
}

struct Area
{
    int left;
    int top;
    int right;
    int bottom;
};

class WorldEffectsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        // The creatures that came into sight have faded in; the frame's size is known once a
        // frame was saved.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        harness.SaveFrame("world-effects-entered");
        width = harness.GetFrameWidth();
        height = harness.GetFrameHeight();
        // The map above the lower toolbar, clear of the windows at the sides.
        map = Area{width / 8, height / 8, width * 5 / 8, height * 5 / 8};
        // A stretch of the map below the player where no creature walks.
        openGround = Area{width / 20, height * 58 / 100, width * 67 / 100, height * 75 / 100};
    }

    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([channel, payload](TestGameServer& server) { server.SendToGame(channel, payload); });
    }

    std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) const
    {
        return frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    // The median ratio of a colour channel after to before, over the area's pixels bright enough
    // to measure.
    double MedianRatio(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                       const Area& area) const
    {
        std::vector<double> ratios;
        for (int y = area.top; y < area.bottom; y += 2)
            for (int x = area.left; x < area.right; x += 2)
                for (int shift : {0, 8, 16})
                    if (const int value = Channel(At(before, x, y), shift); value >= 80)
                        ratios.push_back(static_cast<double>(Channel(At(after, x, y), shift)) / value);
        if (ratios.empty())
            return -1.0;
        std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
        return ratios[ratios.size() / 2];
    }

    // The share of the area's pixels that are brighter after than before by more than a little,
    // less the share that is darker: creatures walking between the frames add both alike, weather
    // drawn over the map only brightens.
    double BrightenedShare(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                           const Area& area) const
    {
        int brighter = 0;
        int all = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x, ++all)
            {
                const int change = Luminance(At(after, x, y)) - Luminance(At(before, x, y));
                brighter += change > 24 ? 1 : change < -24 ? -1 : 0;
            }
        return static_cast<double>(brighter) / all;
    }

    // The mean absolute difference of the area shifted by (dx, dy) in the later frame.
    double ShiftedDifference(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                             const Area& area, int dx, int dy) const
    {
        double sum = 0.0;
        int count = 0;
        for (int y = area.top; y < area.bottom; y += 3)
            for (int x = area.left; x < area.right; x += 3, ++count)
                sum += std::abs(Luminance(At(after, x + dx, y + dy)) - Luminance(At(before, x, y)));
        return sum / count;
    }

    ClientHarness harness;
    int width = 0;
    int height = 0;
    Area map{};
    Area openGround{};
};

TEST_F(WorldEffectsDisplayTest, ALightPacketDarkensTheMapByTheSkyBrightnessAtATenthASecond)
{
    const bool linear [[maybe_unused]] = harness.Call(
        [](GuiManager* manager)
        {
            ClientGameSession* session = Session(manager);
            EXPECT_NE(session, nullptr);
            // The sample world's daylight arrived with the world: the level at once.
            EXPECT_FLOAT_EQ(session->GetBrightness(), 1.0f);
            EXPECT_FLOAT_EQ(View(manager)->GetLightMap()->GetAmbientLight(), 1.0f);
            return View(manager)->GetLightMap()->IsLinear();
        });
    const std::vector<std::uint32_t> daylight = harness.SaveFrame("world-effects-daylight");

    // Level 3 (byte 131): the sky brightness 0.6, reached in 4 seconds.
    const auto sent = std::chrono::steady_clock::now();
    Send(kLightChannel, Byte(131));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Session(manager)->GetBrightness() < 0.99f; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const float midway = harness.Call([](GuiManager* manager) { return Session(manager)->GetBrightness(); });
    EXPECT_GT(midway, 0.75f) << "the light does not jump to the new level";
    EXPECT_LT(midway, 0.95f);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Session(manager)->GetBrightness() == 0.6f; },
                                 std::chrono::seconds(15)));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(3500));
    harness.RunPasses(3);
    EXPECT_FLOAT_EQ(harness.Call([](GuiManager* manager) { return View(manager)->GetLightMap()->GetAmbientLight(); }),
                    0.6f);
    const std::vector<std::uint32_t> dusk = harness.SaveFrame("world-effects-dusk");

    // The light map multiplies the map by the level: in gamma-encoded pixels by the level to the
    // power 1/2.2, whether the light map is written with that gamma or (sRGB window) the blend
    // runs on linear values.
    const double factor = std::pow(0.6, 1.0 / 2.2);
    EXPECT_NEAR(MedianRatio(daylight, dusk, map), factor, 0.03);
    // The lower toolbar's buttons are not darkened.
    EXPECT_NEAR(MedianRatio(daylight, dusk, Area{width * 46 / 100, height * 905 / 1000, width * 98 / 100, height * 93 / 100}),
                1.0, 0.02);
}

TEST_F(WorldEffectsDisplayTest, AWeatherPacketDrawsRainOrSnowAsDenseAsItsIntensity)
{
    const std::vector<std::uint32_t> clear = harness.SaveFrame("world-effects-clear");
    const std::vector<std::uint32_t> clearAgain = harness.SaveFrame("world-effects-clear-again");
    const double noise = std::abs(BrightenedShare(clear, clearAgain, openGround));

    struct Case
    {
        std::uint8_t kind;
        std::uint16_t intensity;
        std::size_t particles;
        const char* frame;
    };
    const Case cases[] = {
        {WeatherOverlay::kRain, 32767, WeatherOverlay::kMaxRainDrops, "world-effects-rain"},
        {WeatherOverlay::kRain, 8192, 150, "world-effects-light-rain"},
        {WeatherOverlay::kSnow, 32767, WeatherOverlay::kMaxSnowFlakes, "world-effects-snow"},
    };
    std::vector<double> shares;
    for (const Case& weather : cases)
    {
        SCOPED_TRACE(weather.frame);
        Send(kWeatherChannel, Byte(weather.kind) + Short(weather.intensity));
        ASSERT_TRUE(harness.RunUntil(
            [&weather](GuiManager* manager)
            {
                const WeatherOverlay& shown = View(manager)->GetWeather();
                return shown.GetKind() == weather.kind && shown.GetParticleCount() == weather.particles;
            }));
        // The view value is the weather code.
        EXPECT_EQ(harness.Call([](GuiManager* manager) { return View(manager)->GetViewValue(); }), weather.kind);
        shares.push_back(BrightenedShare(clear, harness.SaveFrame(weather.frame), openGround));
    }
    EXPECT_GT(shares[0], noise + 0.02) << "heavy rain shows";
    EXPECT_GT(shares[1], noise + 0.005) << "light rain shows";
    EXPECT_LT(shares[1], shares[0] * 0.6) << "light rain is sparser than heavy rain";
    EXPECT_GT(shares[2], noise + 0.01) << "snow shows";
    std::printf("brightened shares: clear %.4f, rain %.4f, light rain %.4f, snow %.4f\n", noise, shares[0],
                shares[1], shares[2]);

    // A clear sky again: nothing drawn over the map.
    Send(kWeatherChannel, Byte(0) + Short(0));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !View(manager)->GetWeather().IsShowing(); }));
    EXPECT_LT(BrightenedShare(clear, harness.SaveFrame("world-effects-clear-after"), openGround), noise + 0.005);
}

TEST_F(WorldEffectsDisplayTest, ShakeMovesTheDrawnViewAndSwaySwingsItSideways)
{
    const std::vector<std::uint32_t> still = harness.SaveFrame("world-effects-still");
    // 58, 111: five seconds of shaking.
    Send(kShakeChannel, Byte(58) + Byte(111));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            float sway = 0.0f;
            float shake = 0.0f;
            Session(manager)->GetCountdowns(sway, shake);
            return shake > 4.0f;
        }));
    harness.RunPasses(2);
    const std::vector<std::uint32_t> shaken = harness.SaveFrame("world-effects-shaken");
    // The whole map moved by one offset on the ellipse of 24 by 12 pixels.
    const Area inner{map.left + 30, map.top + 20, map.right - 30, map.bottom - 20};
    int bestX = 0;
    int bestY = 0;
    double best = ShiftedDifference(still, shaken, inner, 0, 0);
    const double unshifted = best;
    for (int dy = -13; dy <= 13; ++dy)
        for (int dx = -25; dx <= 25; ++dx)
            if (const double difference = ShiftedDifference(still, shaken, inner, dx, dy); difference < best)
            {
                best = difference;
                bestX = dx;
                bestY = dy;
            }
    const double radius = std::hypot(bestX / 24.0, bestY / 12.0);
    EXPECT_NEAR(radius, 1.0, 0.2) << "moved by (" << bestX << ", " << bestY << ")";
    EXPECT_LT(best, unshifted * 0.5);
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            float sway = 0.0f;
            float shake = 0.0f;
            Session(manager)->GetCountdowns(sway, shake);
            return shake == 0.0f && View(manager)->GetDrawOffset() == PointF{0.0f, 0.0f};
        },
        std::chrono::seconds(10)));

    // Sway: sideways only, at most 20 pixels, back at rest once its level has gone.
    Send(kSwayChannel, Byte(1));
    float widest = 0.0f;
    ASSERT_TRUE(harness.RunUntil(
        [&widest](GuiManager* manager)
        {
            const PointF offset = View(manager)->GetDrawOffset();
            EXPECT_EQ(offset.y, 0.0f);
            EXPECT_LE(std::abs(offset.x), 20.0f);
            widest = std::max(widest, std::abs(offset.x));
            return widest > 0.0f;
        }));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return View(manager)->GetDrawOffset() == PointF{0.0f, 0.0f}; },
                                 std::chrono::seconds(10)));
}

TEST_F(WorldEffectsDisplayTest, AGameViewThatLeavesTheDesktopLeavesTheSessionsWeather)
{
    auto first = [](GuiManager* manager)
    {
        auto* sprites = dynamic_cast<SessionSprites*>(Session(manager)->GetSpriteManager());
        return sprites != nullptr ? sprites->GetFirstGameView() : nullptr;
    };
    harness.Call(
        [&first](GuiManager* manager)
        {
            ViewWeather* weather = GameWindow(manager)->GetWeather();
            ASSERT_NE(weather, nullptr);
            EXPECT_EQ(first(manager), weather);
            EXPECT_EQ(weather->GetView(), View(manager));
            EXPECT_TRUE(weather->IsListed());
            Element::RemoveChild(View(manager)->GetParentElement(), View(manager));
        });
    ASSERT_TRUE(harness.RunUntil([&first](GuiManager* manager) { return first(manager) == nullptr; }));
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return GameWindow(manager)->GetWeather()->IsListed(); }));
    // The session runs on without a view: nothing for its weather to act on.
    Send(kShakeChannel, Byte(58) + Byte(50));
    harness.RunPasses(10);
}

TEST_F(WorldEffectsDisplayTest, TheMapsMusicAndAmbientSoundsPlayAndFollowChannel85)
{
    const std::string music = "MusDir/m" + std::to_string(SampleWorld::kMapMusic) + ".mid";
    // The sample world's music: faded in on the device.
    ASSERT_TRUE(harness.RunUntil(
        [&music](GuiManager* manager)
        {
            SoundManager* sounds = manager->GetSoundManager();
            return sounds->GetCurrentMusic() == music && sounds->GetFade() >= 1.0f;
        },
        std::chrono::seconds(15)));
    EXPECT_TRUE(harness.Call([](GuiManager* manager)
                             { return manager->GetSoundManager()->GetMusic()->IsPlaying(); }));

    // Both ambient sounds play near the player, now and then.
    std::set<std::string> heard;
    const std::set<std::string> ambient{"SfxDir/snd" + std::to_string(SampleWorld::kAmbientSounds[0]) + ".wav",
                                        "SfxDir/snd" + std::to_string(SampleWorld::kAmbientSounds[1]) + ".wav"};
    ASSERT_TRUE(harness.RunUntil(
        [&heard, &ambient](GuiManager* manager)
        {
            for (AudioSource* source : GameAudio::Get(manager)->GetSources())
                if (ambient.count(source->GetName()) != 0 && source->IsPlaying())
                    heard.insert(source->GetName());
            return heard == ambient;
        },
        std::chrono::seconds(30)))
        << heard.size() << " of the ambient sounds heard";

    // Another piece and no ambient sounds: the music changes, the sounds stop coming.
    Send(kMusicChannel, Short(8) + Short(0) + Short(0));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            SoundManager* sounds = manager->GetSoundManager();
            return sounds->GetCurrentMusic() == "MusDir/m8.mid" && sounds->GetFade() >= 1.0f;
        },
        std::chrono::seconds(15)));
    harness.RunUntil(
        [&ambient](GuiManager* manager)
        {
            for (AudioSource* source : GameAudio::Get(manager)->GetSources())
                if (ambient.count(source->GetName()) != 0)
                    return false;
            return true;
        });
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int played = 0;
    harness.RunUntil(
        [&](GuiManager* manager)
        {
            for (AudioSource* source : GameAudio::Get(manager)->GetSources())
                played += ambient.count(source->GetName()) != 0 ? 1 : 0;
            return std::chrono::steady_clock::now() >= quiet;
        },
        std::chrono::seconds(5));
    EXPECT_EQ(played, 0);
}

} // namespace
} // namespace Corvanth
