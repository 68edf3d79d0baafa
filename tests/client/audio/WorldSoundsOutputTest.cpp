// The world's ambient sounds and the map's music as the sound device receives them: the client
// runs in the harness against the test game server, and OpenAL Soft's wave-file back end keeps
// what it played. In a program of its own, since OpenAL reads its configuration once per process
// and the display tests open the null device first.

#include "gameserver/GameScript.h"
#include "game/view/frame/GameAudio.h"
#include "gui/GuiManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/audio/AudioTestSupport.h"
#include "net/wire/GameChannels.h"
#include "support/client/ClientHarness.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Testing;

constexpr int kMusicChannel = kChannelMusic;

// What the client played, read back from OpenAL Soft's wave-file back end.
class WorldSoundsOutputTest : public ::testing::Test
{
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override
    {
        // Before the client's first OpenAL call, over the harness's null driver.
        UseWaveOutput();
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }

    void Send(int channel, const ScriptBytes& payload)
    {
        harness.CallServer([channel, payload](TestGameServer& server) { server.SendToGame(channel, payload); });
    }

    void SetMusicVolume(float volume)
    {
        harness.Call([volume](GuiManager* manager) { manager->GetSoundManager()->SetMusicVolume(volume); });
    }

    // Runs the client for the seconds.
    void Run(double seconds)
    {
        const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(seconds));
        harness.RunUntil([until](GuiManager*) { return Clock::now() >= until; }, std::chrono::seconds(60));
    }

    ClientHarness harness;
};

TEST_F(WorldSoundsOutputTest, TheAmbientSoundsAndTheMapsMusicReachTheDevice)
{
    // The music silenced: only the sample world's ambient sounds play.
    SetMusicVolume(0.0f);
    const Clock::time_point ambientFrom = Clock::now();
    int ambientPlayed = 0;
    harness.RunUntil(
        [&ambientPlayed](GuiManager* manager)
        {
            for (AudioSource* source : GameAudio::Get(manager)->GetSources())
                ambientPlayed += source->GetName().rfind("SfxDir/snd", 0) == 0 && source->IsPlaying() ? 1 : 0;
            return false;
        },
        std::chrono::seconds(8));
    const Clock::time_point ambientTo = Clock::now();
    EXPECT_GT(ambientPlayed, 0);

    // No ambient sounds any more and still no music: silence.
    Send(kMusicChannel, Short(8) + Short(0) + Short(0));
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            for (AudioSource* source : GameAudio::Get(manager)->GetSources())
                if (source->IsPlaying())
                    return false;
            return true;
        }));
    const Clock::time_point quietFrom = Clock::now();
    Run(4.0);
    const Clock::time_point quietTo = Clock::now();

    // The music back: the map's new piece fades in and plays.
    SetMusicVolume(1.0f);
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            SoundManager* sounds = manager->GetSoundManager();
            return sounds->GetCurrentMusic() == "MusDir/m8.mid" && sounds->GetFade() >= 1.0f;
        },
        std::chrono::seconds(15)));
    const Clock::time_point musicFrom = Clock::now();
    Run(4.0);
    const Clock::time_point musicTo = Clock::now();
    ASSERT_EQ(harness.Stop(), 0);
    const Clock::time_point stopped = Clock::now();

    // The file ends when the device closed, at the latest when the run ended: times count back
    // from there, each stretch shortened by a margin at both ends.
    const PlayedSound output = ReadPlayedOutput();
    const double end = static_cast<double>(output.samples.size()) / kOutputRate;
    const auto at = [&](Clock::time_point when)
    { return end - std::chrono::duration<double>(stopped - when).count(); };
    constexpr double kMargin = 1.0;
    const double ambient = output.Rms(at(ambientFrom) + kMargin, at(ambientTo) - kMargin);
    const double quiet = output.Rms(at(quietFrom) + kMargin, at(quietTo) - kMargin);
    const double music = output.Rms(at(musicFrom) + kMargin, at(musicTo) - kMargin);
    std::printf("output RMS: ambient %.5f, quiet %.5f, music %.5f (%.1f s)\n", ambient, quiet, music, end);
    EXPECT_LT(quiet, 0.0005);
    EXPECT_GT(ambient, quiet * 4 + 0.0005);
    EXPECT_GT(music, quiet * 4 + 0.002);
}

} // namespace
} // namespace Corvanth
