// The streaming decoders (Ogg Vorbis through vorbisfile, MIDI through FluidSynth) against OpenAL
// Soft's wave-file back end, on files made by sox and MIDI files made here.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/MidiStream.h"
#include "media/sound/OggVorbisStream.h"
#include "media/sound/SoundSystem.h"
#include "AudioTestSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Corvanth
{
namespace
{

using Testing::CollectSounds;
using Testing::TempDir;

RefPtr<Stream> StreamOf(const std::string& bytes)
{
    return MakeRef<MemoryStream>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

class SoundStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Testing::UseWaveOutput();
        SoundSystem::Initialize();
        ASSERT_TRUE(SoundSystem::HasContext());
    }
    void TearDown() override
    {
        CollectSounds();
        SoundSystem::Release();
    }

    std::string MakeOgg(const std::string& name, const std::string& channels, const std::string& seconds)
    {
        const auto path = m_folder / name;
        Testing::Sox({"-n", "-r", "44100", "-c", channels, path.string(), "synth", seconds, "sine", "440",
                      "vol", "0.5"});
        return TempDir::ReadFile(path);
    }
    // Plays the output to its end, then closes the device and reads back what it wrote.
    Testing::PlayedSound PlayOut(StreamedSound* stream)
    {
        for (int i = 0; i < 500 && !(stream->IsDrained() && stream->IsStopped()); ++i)
        {
            stream->Update(0.02f);
            Testing::Sleep(0.02);
        }
        EXPECT_TRUE(stream->IsStopped());
        CollectSounds();
        SoundSystem::Release();
        Testing::PlayedSound played = Testing::ReadPlayedOutput();
        SoundSystem::Initialize();
        return played;
    }

    TempDir m_folder;
};

// Seconds of audio queued by one update with a large time step: the budget it spent.
double SecondsQueuedBy(StreamedSound* stream)
{
    stream->Update(10.0f);
    return 10.05 - stream->GetBudget();
}

TEST_F(SoundStreamTest, OggStreamQueuesTheWholeFileInBuffers)
{
    OggVorbisStream* stream = GC::New<OggVorbisStream>();
    EXPECT_EQ(stream->GetFreeCount(), 16u);
    EXPECT_EQ(stream->GetBufferLength(), 8192);
    stream->Open(StreamOf(MakeOgg("tone.ogg", "2", "0.15")).Get());
    EXPECT_NEAR(SecondsQueuedBy(stream), 0.15, 1e-4);
    // Started: playing, or already played out when this thread was held up for 0.15 s. A source
    // that was never started is in neither state.
    EXPECT_TRUE(stream->IsPlaying() || stream->IsStopped());
}

TEST_F(SoundStreamTest, OggStreamRefusesOtherFilesAndDropsOtherChannelCounts)
{
    OggVorbisStream* stream = GC::New<OggVorbisStream>();
    Testing::ExpectThrowText<FileException>([&] { stream->Open(StreamOf(std::string(4096, 'x')).Get()); },
                                            "Couldn't open file with Ogg Vorbis.");
    EXPECT_FALSE(stream->IsOpen());

    stream->Open(StreamOf(MakeOgg("six.ogg", "6", "0.1")).Get());
    EXPECT_TRUE(stream->IsOpen());
    EXPECT_EQ(SecondsQueuedBy(stream), 10.05 - (10.0f + 0.05f));
    EXPECT_TRUE(stream->IsDrained());

    stream->Open(nullptr);
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_NEAR(SecondsQueuedBy(stream), 0.0, 1e-6);
}

TEST_F(SoundStreamTest, OggStreamRepeatedOncePlaysTwiceWithoutAGap)
{
    OggVorbisStream* stream = GC::New<OggVorbisStream>();
    stream->Open(StreamOf(MakeOgg("tone.ogg", "1", "0.5")).Get());
    stream->SetRepeatOnce(true);
    // Both plays are queued at once, as far as the buffers go, so that a busy machine starving
    // this thread cannot put a gap of its own into the output.
    for (int i = 0; i < 20 && !stream->IsDrained(); ++i)
        stream->Update(10.0f);
    const Testing::PlayedSound played = PlayOut(stream);
    EXPECT_NEAR(played.Duration(), 1.0, 0.01);
    // A 440 Hz sine stays below 1 % of full scale for a sample or two at each zero crossing; a gap
    // at the loop would be far longer.
    std::size_t quiet = 0, longestQuiet = 0;
    const auto first = static_cast<std::size_t>(played.Start() * Testing::kOutputRate);
    const auto last = static_cast<std::size_t>(played.End() * Testing::kOutputRate);
    for (std::size_t i = first; i < last; ++i)
    {
        quiet = std::abs(played.samples[i]) > 327 ? 0 : quiet + 1;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 10u);
}

TEST_F(SoundStreamTest, MidiStreamRendersAtTheDeviceRate)
{
    Testing::SoundFontFolder soundFont;
    MidiStream* stream = GC::New<MidiStream>();
    EXPECT_EQ(stream->GetFreeCount(), 32u);
    EXPECT_EQ(stream->GetBufferLength(), 16384);
    EXPECT_EQ(stream->GetSampleRate(), 44100u);
    stream->SetLooping(false);
    stream->Open(StreamOf(Testing::MakeMidiFile(19, 60, 1.0)).Get());
    ASSERT_TRUE(Testing::WaitForRendered(stream, 2));
    // 4096 frames a buffer, 92.9 ms: 0.1 s + 0.05 s takes two.
    stream->Update(0.1f);
    EXPECT_EQ(stream->GetQueuedCount(), 2u);
    EXPECT_FLOAT_EQ(stream->GetBudget(), 0.15f - 2 * 4096.0f / 44100);
    for (int i = 0; i < 60; ++i)
    {
        stream->Update(0.02f);
        Testing::Sleep(0.02);
    }
    // The stream goes on with the synthesizer's silence after the song.
    EXPECT_TRUE(stream->IsPlaying());
    CollectSounds();
    SoundSystem::Release();
    const Testing::PlayedSound played = Testing::ReadPlayedOutput();
    SoundSystem::Initialize();
    EXPECT_GT(played.Rms(played.Start(), played.Start() + 0.8), 0.01);
    // The one-second note, and the instrument's release after it.
    EXPECT_GT(played.Duration(), 0.95);
    EXPECT_LT(played.Duration(), 1.8);
}

TEST_F(SoundStreamTest, LoopingMidiStreamStartsTheSongAgain)
{
    Testing::SoundFontFolder soundFont;
    MidiStream* stream = GC::New<MidiStream>();
    stream->SetLooping(true);
    stream->Open(StreamOf(Testing::MakeMidiFile(19, 60, 0.3)).Get());
    ASSERT_TRUE(Testing::WaitForRendered(stream, 1));
    for (int i = 0; i < 75; ++i)
    {
        stream->Update(0.02f);
        Testing::Sleep(0.02);
    }
    CollectSounds();
    SoundSystem::Release();
    const Testing::PlayedSound played = Testing::ReadPlayedOutput();
    SoundSystem::Initialize();
    // The song is a 0.3 s note; a second second of sound means it came round again.
    EXPECT_GT(played.Rms(played.Start() + 1.0, played.Start() + 1.2), 0.01);
    EXPECT_GT(played.Duration(), 1.2);
}

TEST_F(SoundStreamTest, MidiStreamWithoutTheSoundFontFails)
{
    Testing::ExpectThrowText<NotSupportedException>([] { GC::New<MidiStream>(); },
                                                    "Failed to load SoundFont.");
}

// The synthesizer renders on the stream's worker, a few buffers ahead and without an update
// asking; an update only queues what waits, and the worker fills up again.
TEST_F(SoundStreamTest, MidiStreamRendersAheadOnItsWorker)
{
    Testing::SoundFontFolder soundFont;
    MidiStream* stream = GC::New<MidiStream>();
    stream->Open(StreamOf(Testing::MakeMidiFile(19, 60, 4.0)).Get());
    ASSERT_TRUE(Testing::WaitForRendered(stream, MidiStream::kRenderedAhead));
    Testing::Sleep(0.05);
    EXPECT_EQ(stream->GetRenderedCount(), MidiStream::kRenderedAhead);
    EXPECT_EQ(stream->GetQueuedCount(), 0u);
    stream->Update(0.1f);
    EXPECT_EQ(stream->GetQueuedCount(), 2u);
    EXPECT_TRUE(Testing::WaitForRendered(stream, MidiStream::kRenderedAhead));
}

// The SoundFont loads on the worker. Here it is a pipe that nobody writes yet, so the load waits:
// the stream is made at once, takes its song and queues nothing. When the pipe closes empty the
// load fails, which the next update reports once. A stream dropped during the load waits for it.
TEST_F(SoundStreamTest, MidiStreamLoadsTheSoundFontOnItsWorker)
{
    struct WorkingFolder
    {
        std::filesystem::path previous = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::create_directories(m_folder / "Music/SoundFonts");
    const std::filesystem::path pipe = m_folder / "Music/SoundFonts/FluidR3_GM.sf2";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::current_path(m_folder.Path());
    const auto closePipe = [pipe](double after)
    {
        return std::thread(
            [pipe, after]
            {
                Testing::Sleep(after);
                const int descriptor = open(pipe.c_str(), O_WRONLY);
                if (descriptor >= 0)
                    close(descriptor);
            });
    };

    MidiStream* stream = GC::New<MidiStream>();
    stream->SetLooping(true);
    stream->Open(StreamOf(Testing::MakeMidiFile(19, 60, 1.0)).Get());
    for (int i = 0; i < 5; ++i)
    {
        stream->Update(0.1f);
        Testing::Sleep(0.01);
    }
    EXPECT_FALSE(stream->IsSoundFontLoaded());
    EXPECT_EQ(stream->GetQueuedCount(), 0u);
    std::thread writer = closePipe(0.0);
    writer.join();
    for (int i = 0; i < 5000 && !stream->IsSoundFontLoaded(); ++i)
        Testing::Sleep(0.001);
    ASSERT_TRUE(stream->IsSoundFontLoaded());
    testing::internal::CaptureStderr();
    stream->Update(0.1f);
    stream->Update(0.1f);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_THAT(output, testing::HasSubstr("Audio error: Failed to load SoundFont.\n"));
    EXPECT_EQ(output.find("Audio error"), output.rfind("Audio error")) << output;
    EXPECT_EQ(stream->GetQueuedCount(), 0u);

    GC::New<MidiStream>()->Open(StreamOf(Testing::MakeMidiFile(19, 60, 1.0)).Get());
    writer = closePipe(0.2);
    CollectSounds();
    writer.join();
}

// Found by the MIDI fuzzer: FluidSynth restarts a looping song that ends as soon as it starts (no
// tracks, or tracks of nothing but their end) again and again inside one rendering, so the first
// update never returned. It runs in a child that an alarm ends should it hang.
TEST_F(SoundStreamTest, LoopingMidiStreamOfASongWithoutLengthKeepsRendering)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noTracks("MThd\0\0\0\6\0\0\0\0\0\x60", 14);
    const std::string onlyEnds = std::string("MThd\0\0\0\6\0\1\0\2\0\x60", 14) +
                                 std::string("MTrk\0\0\0\4\0\xFF\x2F\0", 12) +
                                 std::string("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
    EXPECT_EXIT(
        {
            alarm(20);
            Testing::SoundFontFolder soundFont;
            MidiStream* stream = GC::New<MidiStream>();
            stream->SetLooping(true);
            for (const std::string& song : {noTracks, onlyEnds, Testing::MakeMidiFile(19, 60, 0.05)})
            {
                stream->Open(StreamOf(song).Get());
                // The worker renders the song; a rendering that never returns leaves this waiting.
                while (stream->GetRenderedCount() < 4)
                    Testing::Sleep(0.001);
                for (int i = 0; i < 8; ++i)
                {
                    stream->Update(0.1f);
                    stream->Stop();
                }
            }
            std::fprintf(stderr, "rendered\n");
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "rendered");
}

// The device's rate is read once per process, so the 192 kHz device runs in a child.
TEST(MidiRateTest, SynthesizerRunsAtMost96kHz)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Testing::UseWaveOutput();
            const auto config = Testing::AudioFolder() / "fast.conf";
            std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 192000\n[wave]\nfile = "
                                  << (Testing::AudioFolder() / "fast.wav").string() << "\n";
            setenv("ALSOFT_CONF", config.c_str(), 1);
            Testing::SoundFontFolder soundFont;
            SoundSystem::Initialize();
            MidiStream* stream = GC::New<MidiStream>();
            const bool rendered = Testing::WaitForRendered(stream, 4);
            stream->Update(0.1f);
            const bool ok = rendered && SoundSystem::GetDeviceFrequency() == 192000 && stream->GetSampleRate() == 96000 &&
                            stream->GetQueuedCount() == 4 &&
                            std::abs(stream->GetBudget() - (0.15f - 4 * 4096.0f / 96000)) < 1e-5f;
            std::fprintf(stderr, "device %d synthesizer %u queued %zu budget %f: %s\n",
                         SoundSystem::GetDeviceFrequency(), stream->GetSampleRate(), stream->GetQueuedCount(),
                         stream->GetBudget(), ok ? "rate-ok" : "rate-wrong");
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "rate-ok");
}

} // namespace
} // namespace Corvanth
