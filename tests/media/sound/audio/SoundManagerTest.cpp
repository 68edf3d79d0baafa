// The sound manager over a real data folder: sounds made by sox, MIDI music rendered by
// FluidSynth with the General MIDI SoundFont, played through OpenAL Soft's wave-file back end.

#include "media/sound/SoundManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/NamedWeakCache.h"
#include "media/sound/BufferedSound.h"
#include "media/sound/MidiStream.h"
#include "media/sound/OggVorbisStream.h"
#include "media/sound/SoundBuffer.h"
#include "media/sound/SoundSystem.h"
#include "AudioTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <set>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectSounds;
using Testing::TempDir;

// Gives each test an open wave-file device, a fresh folder with short sounds and two MIDI pieces,
// and a sound manager reading from that folder. Nothing moves by itself here: tests ask for sounds
// or music and then call Pump, directly where only the step counts, or through PumpUntil where the
// stream needs real time to render and play. The device is opened before the manager is made, and
// released only after the manager has been dropped and collected.
class SoundManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before Initialize, since OpenAL Soft reads its configuration only once, at
        // its first call.
        Testing::UseWaveOutput();
        SoundSystem::Initialize();
        // Taken right after the device opens, so that times from OutputTime can be used as
        // positions in the output file.
        m_opened = std::chrono::steady_clock::now();
        ASSERT_TRUE(SoundSystem::HasContext());
        const TempDir& folder = m_soundFont.Folder();
        // All four files have the same content, so tests tell a, b and c apart by their buffers.
        // The rate of 22050 differs from that of the FLAC file, which shows which file was
        // decoded.
        for (const char* name : {"click.WAV", "a.wav", "b.wav", "c.wav"})
            Testing::Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (folder / name).string(), "synth",
                          "0.05", "sine", "880"});
        Testing::Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (folder / "hit.flac").string(), "synth",
                      "0.05", "sine", "500"});
        Testing::Sox(
            {"-n", "-r", "44100", "-c", "2", (folder / "wind.ogg").string(), "synth", "0.1", "pinknoise"});
        // Eight seconds of one held note outlast the 2.5 second fade, and leave a steady level to
        // measure.
        folder.WriteFile("song.mid", Testing::MakeMidiFile(19, 60, 8.0));
        folder.WriteFile("other.mid", Testing::MakeMidiFile(0, 67, 8.0));
        m_fileSystem = MakeRef<VirtualFileSystem>();
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        m_manager = GC::New<SoundManager>(m_fileSystem);
    }
    void TearDown() override
    {
        m_manager = nullptr;
        CollectSounds();
        SoundSystem::Release();
    }

    // Pumps in fixed steps, each after the same time has passed, until the condition holds.
    template <typename Condition>
    bool PumpUntil(Condition condition, float step, int limit)
    {
        // The condition is tested before each pump and once more after the last, so a condition
        // already true costs no pump. The limit times the step is the shortest wait before giving
        // up: 100 steps of 0.02 are 2 seconds.
        for (int i = 0; i < limit; ++i)
        {
            if (condition())
                return true;
            m_manager->Pump(step);
            Testing::Sleep(step);
        }
        return condition();
    }

    // Seconds since the device opened: where the output file is now.
    double OutputTime() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_opened).count();
    }

    std::chrono::steady_clock::time_point m_opened;
    // As a member it is built before SetUp runs, so the working folder with the SoundFont link is
    // in place before the manager exists. It is declared ahead of the file system and so outlives
    // it.
    Testing::SoundFontFolder m_soundFont;
    RefPtr<VirtualFileSystem> m_fileSystem;
    SoundManager* m_manager = nullptr;
};

TEST_F(SoundManagerTest, PlayChoosesTheDecoderByExtension)
{
    // The class of the returned sound shows which way the file was opened: buffered for WAVE and
    // FLAC, streamed for Ogg Vorbis and MIDI.
    auto* wave = dynamic_cast<BufferedSound*>(m_manager->Play("click.WAV"));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetBuffer()->GetInfo().frequency, 22050);
    EXPECT_FALSE(wave->IsLooping());
    // Started: playing, or already played out if this thread was held up that long.
    EXPECT_TRUE(wave->IsPlaying() || wave->IsStopped());
    auto* flac = dynamic_cast<BufferedSound*>(m_manager->Play("hit.flac"));
    ASSERT_NE(flac, nullptr);
    EXPECT_EQ(flac->GetBuffer()->GetInfo().frequency, 44100);
    EXPECT_NE(dynamic_cast<OggVorbisStream*>(m_manager->Play("wind.ogg")), nullptr);
    EXPECT_NE(dynamic_cast<MidiStream*>(m_manager->Play("song.mid")), nullptr);
    EXPECT_EQ(m_manager->GetSounds().size(), 5u); // with the music

    // A name without a known extension throws, while a missing file with a good extension is
    // reported on stderr and gives null.
    Testing::ExpectThrowText<NotSupportedException>([&] { m_manager->Play("noext"); },
                                                    "Audio format could not be determined.");
    Testing::ExpectThrowText<NotSupportedException>([&] { m_manager->Play("a.mp3"); },
                                                    "Audio format not supported.");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_manager->Play("missing.wav"), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("\nAudio error: File not found: File 'missing.wav' was not found.\n"));
    // None of the three failed plays may leave an entry behind.
    EXPECT_EQ(m_manager->GetSounds().size(), 5u);

    // The trying form reports each failure in one line instead.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_manager->TryPlay("noext"), nullptr);
    EXPECT_EQ(m_manager->TryPlay("a.mp3"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Audio error: 'noext' could not be played: Audio format could not be determined.\n"
              "Audio error: 'a.mp3' could not be played: Audio format not supported.\n");
    // The file on disk is "click.WAV", so the name must be accepted in another case.
    EXPECT_NE(m_manager->TryPlay("click.wav"), nullptr);
}

TEST_F(SoundManagerTest, PlayAppliesTheSoundVolumeSquared)
{
    m_manager->SetSoundVolume(0.5f);
    Sound* sound = m_manager->Play("a.wav");
    ASSERT_NE(sound, nullptr);
    // The gain is the square of the volume: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(sound->GetGain(), 0.25f);
}

TEST_F(SoundManagerTest, AWaveFileIsDecodedOnceWhileItsBufferLives)
{
    auto* first = dynamic_cast<BufferedSound*>(m_manager->Play("a.wav"));
    ASSERT_NE(first, nullptr);
    // The second play finds the decoded buffer and does not read the file.
    std::filesystem::remove(m_soundFont.Folder() / "a.wav");
    auto* second = dynamic_cast<BufferedSound*>(m_manager->Play("a.wav"));
    ASSERT_NE(second, nullptr);
    // Each play gets its own sound object, with its own playing state; only the decoded samples
    // are shared.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetBuffer(), first->GetBuffer());
}

TEST_F(SoundManagerTest, NamesJoinedByBarsPlayOneAtRandom)
{
    std::srand(7);
    std::set<SoundBuffer*> buffers;
    for (int i = 0; i < 30; ++i)
    {
        auto* sound = dynamic_cast<BufferedSound*>(m_manager->Play("a.wav|b.wav|c.wav"));
        ASSERT_NE(sound, nullptr);
        buffers.insert(sound->GetBuffer());
    }
    // Plays of the same file share a buffer, so three distinct pointers mean that each name was
    // picked. With even odds, 30 picks miss one of three names about once in 64,000 runs.
    EXPECT_EQ(buffers.size(), 3u);
}

TEST_F(SoundManagerTest, FinishedSoundsLeaveAndTheMusicStays)
{
    Sound* click = m_manager->Play("click.WAV");
    ASSERT_NE(click, nullptr);
    // One remaining entry is the music stream, which is listed even when no piece is set. The
    // click lasts 0.05 s, and the wait allows 2 s.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSounds().size() == 1; }, 0.02f, 100));
    EXPECT_EQ(m_manager->GetSounds().front(), m_manager->GetMusic());
    EXPECT_FALSE(click->HasSource());
}

TEST_F(SoundManagerTest, MusicFadesInOverTwoAndAHalfSeconds)
{
    MidiStream* music = m_manager->GetMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsLooping());
    EXPECT_TRUE(music->IsKept());
    m_manager->SetMusic("song.mid");
    m_manager->Pump(0.1f); // silent and drained: switches to the piece
    EXPECT_EQ(m_manager->GetCurrentMusic(), "song.mid");
    // The fade moves by 0.4 a second, so 0.04 for each step of 0.1, and is full at step 25. No
    // sleep is needed, because it follows the time passed to Pump and not the clock.
    for (int step = 1; step <= 25; ++step)
    {
        m_manager->Pump(0.1f);
        const float fade = std::min(1.0f, 0.04f * static_cast<float>(step));
        EXPECT_NEAR(m_manager->GetFade(), fade, 1e-5) << step;
        // Fade and volume are multiplied with the factor 0.632 and then squared. At step 10 that
        // is (0.4 * 0.632) squared, about 0.064; at full fade it is 0.3994.
        EXPECT_NEAR(music->GetGain(), (fade * 0.632f) * (fade * 0.632f), 1e-5) << step;
    }
    EXPECT_FLOAT_EQ(m_manager->GetFade(), 1.0f);
    EXPECT_NEAR(music->GetGain(), 0.3994, 1e-4);
    m_manager->SetMusicVolume(0.5f);
    m_manager->Pump(0.1f);
    EXPECT_NEAR(music->GetGain(), (0.5 * 0.632) * (0.5 * 0.632), 1e-5);
}

// The music, rendered on its stream's worker, plays at the music volume: halving the volume
// quarters the level (the gain is its square) from the moment it is set.
TEST_F(SoundManagerTest, MusicPlaysAtTheMusicVolume)
{
    // A condition that never holds turns PumpUntil into a timed run: 12 steps of 0.05 keep the
    // music going for at least 0.6 s.
    const auto never = [] { return false; };
    // Waited for first, so that loading the SoundFont does not take time out of the stretch that
    // is measured.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetMusic()->IsSoundFontLoaded(); }, 0.05f, 200));
    m_manager->SetMusic("song.mid");
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() >= 1.0f; }, 0.05f, 120));
    PumpUntil(never, 0.05f, 12);
    const double changed = OutputTime();
    m_manager->SetMusicVolume(0.5f);
    PumpUntil(never, 0.05f, 12);
    // The output can be read only after the device is closed, so the manager is dropped, its
    // sounds are collected and the device is released, in the order TearDown uses.
    m_manager = nullptr;
    CollectSounds();
    SoundSystem::Release();
    const Testing::PlayedSound played = Testing::ReadPlayedOutput();
    // Opened again so that the Release in TearDown has its match. The samples are already in
    // memory, so a new output file does not disturb them.
    SoundSystem::Initialize();
    // The level of most 50 ms stretches: a loaded machine may leave short gaps in the output.
    const auto level = [&played](double from, double to)
    {
        std::vector<double> levels;
        for (double at = from; at + 0.05 <= to; at += 0.05)
            levels.push_back(played.Rms(at, at + 0.05));
        std::sort(levels.begin(), levels.end());
        // Takes the value three quarters up the sorted levels: of nine stretches the seventh
        // lowest, so a few silent gaps at the bottom do not pull the result down.
        return levels.empty() ? 0.0 : levels[levels.size() * 3 / 4];
    };
    // Both ranges keep away from the moment of change, by 0.05 s before and 0.15 s after it,
    // because sound already queued reaches the file a little late.
    const double full = level(changed - 0.5, changed - 0.05);
    const double half = level(changed + 0.15, changed + 0.6);
    // Shows that there was music at all; the ratio below means nothing for silence.
    EXPECT_GT(full, 0.005);
    EXPECT_NEAR(half / full, 0.25, 0.06) << full << " " << half;
}

TEST_F(SoundManagerTest, MusicVolumeZeroFadesOutAndStops)
{
    m_manager->SetMusic("song.mid");
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() >= 1.0f; }, 0.1f, 40));
    EXPECT_FALSE(m_manager->GetMusic()->IsDrained());
    m_manager->SetMusicVolume(0.0f);
    m_manager->Pump(0.1f);
    EXPECT_EQ(m_manager->GetCurrentMusic(), "song.mid");
    // One step down from full, 1 - 0.04. The gain is already zero because the volume is a factor
    // in it, but the fade still runs its course and the piece stays current meanwhile.
    EXPECT_NEAR(m_manager->GetFade(), 0.96f, 1e-5);
    EXPECT_EQ(m_manager->GetMusic()->GetGain(), 0.0f);
    // 2.5 s from full, then the queue drains while nothing more is asked for.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() == 0.0f; }, 0.1f, 30));
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetCurrentMusic().empty(); }, 0.1f, 60));
    // One more pump after the piece is gone must not start a new fade in.
    m_manager->Pump(0.1f);
    EXPECT_EQ(m_manager->GetFade(), 0.0f);
}

TEST_F(SoundManagerTest, ChangingTheMusicFadesOutThenSwitches)
{
    m_manager->SetMusic("song.mid");
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() >= 1.0f; }, 0.1f, 40));
    m_manager->SetMusic("other.mid");
    // The old piece has to fade out for 2.5 s and its queue has to drain before the switch, hence
    // up to 80 steps.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetCurrentMusic() == "other.mid"; }, 0.1f, 80));
    // PumpUntil returns before another pump, so this sees the fade at the switch itself: the new
    // piece starts from silence.
    EXPECT_EQ(m_manager->GetFade(), 0.0f);
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() >= 1.0f; }, 0.1f, 40));
}

TEST_F(SoundManagerTest, MusicThatCannotBeOpenedIsReportedOnceAndIsSilent)
{
    m_manager->SetMusic("missing.mid");
    testing::internal::CaptureStderr();
    // The piece becomes the current one although it cannot be opened. That keeps later pumps from
    // trying it again, and the exact comparison of the output below would show a second report.
    EXPECT_NO_THROW(PumpUntil([&] { return m_manager->GetCurrentMusic() == "missing.mid"; }, 0.1f, 80));
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(m_manager->Pump(0.1f));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output,
              "File not found! missing.mid\nAudio error: Music 'missing.mid' could not be played: File "
              "'missing.mid' was not found.\n");
    // The synthesizer's silence plays once the SoundFont has loaded.
    EXPECT_TRUE(PumpUntil([&] { return m_manager->GetMusic()->IsPlaying(); }, 0.1f, 100));
    // A failed piece must not block the next one.
    m_manager->SetMusic("song.mid");
    EXPECT_TRUE(PumpUntil([&] { return m_manager->GetCurrentMusic() == "song.mid"; }, 0.1f, 80));
}

TEST_F(SoundManagerTest, LoopingMusicThatTheSynthesizerCannotReadPlaysSilence)
{
    // The player would retry such a file forever inside the synthesizer if told to loop over it.
    m_soundFont.Folder().WriteFile("broken.mid", "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\1\0\x90");
    m_manager->SetMusic("broken.mid");
    // Seen from outside, the unreadable piece behaves like any other: it fades in within the usual
    // 25 steps, stays current and its stream keeps playing.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetFade() >= 1.0f; }, 0.1f, 40));
    EXPECT_EQ(m_manager->GetCurrentMusic(), "broken.mid");
    EXPECT_TRUE(m_manager->GetMusic()->IsPlaying());
}

TEST_F(SoundManagerTest, AddSoundPlacesTheSoundAtTheListener)
{
    // The sound is opened without being listed or given a volume; the last argument makes it loop.
    Sound* sound = SoundManager::OpenFile(nullptr, m_fileSystem.Get(), "a.wav", true);
    EXPECT_TRUE(sound->IsLooping());
    m_manager->SetSoundVolume(0.8f);
    m_manager->AddSound(sound, 0, 0, 0);
    // AddSound applies the sound volume itself, squared as in Play: 0.8 * 0.8 = 0.64. The new
    // sound goes to the end of the list.
    EXPECT_FLOAT_EQ(sound->GetGain(), 0.64f);
    EXPECT_EQ(m_manager->GetSounds().back(), sound);
    EXPECT_THROW(m_manager->AddSound(nullptr, 0, 0, 0), NullPointerException);
}

} // namespace
} // namespace Corvanth
