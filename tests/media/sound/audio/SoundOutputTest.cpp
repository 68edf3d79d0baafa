// The OpenAL layer against OpenAL Soft: its wave-file back end records what was played.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/sound/BufferedSound.h"
#include "media/sound/SoundBuffer.h"
#include "media/sound/SoundListener.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"
#include "media/sound/StreamedSound.h"
#include "AudioTestSupport.h"
#include "support/ExpectThrowText.h"
#include "support/Patience.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CollectSounds;
using Testing::kOutputRate;

// A stream that queues a 440 Hz sine of a given length in mono 16-bit buffers when asked.
class ToneStream : public StreamedSound
{
public:
    // The length is turned into whole frames and truncated. The default of 0.0 makes a stream that
    // answers requests without queuing data, for tests that queue by hand or want a dry stream.
    ToneStream(std::int32_t bufferCount, std::int32_t bufferLength, double seconds = 0.0)
        : StreamedSound(bufferCount, bufferLength),
          m_framesLeft(static_cast<std::int64_t>(seconds * kOutputRate))
    {
    }

    void SetLooping(bool) override {}
    bool IsLooping() const override { return false; }
    void ReadData(EventArgs& args) override
    {
        StreamedSound::ReadData(args);
        ++requests;
        // The buffer length is in bytes and a mono 16-bit frame takes two, so 1024 bytes give at
        // most 512 frames. The last buffer is shorter when fewer frames are left.
        const std::int64_t frames = std::min<std::int64_t>(m_framesLeft, GetBufferLength() / 2);
        // The request is already counted here, but nothing is queued. That is how the stream tells
        // its caller that it has run dry.
        if (frames <= 0)
            return;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
        // m_frame runs on from buffer to buffer, so the sine keeps its phase where two buffers
        // meet.
        for (auto& sample : samples)
            sample = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440.0 * m_frame++ / kOutputRate));
        m_framesLeft -= frames;
        QueueData(kOutputRate, static_cast<std::uint32_t>(frames * 2), samples.data(), 1);
    }
    // Nothing is queued here. The added frames go out when a later update asks through ReadData.
    void AddSeconds(double seconds) { m_framesLeft += static_cast<std::int64_t>(seconds * kOutputRate); }

    int requests = 0;

private:
    std::int64_t m_framesLeft;
    std::int64_t m_frame = 0;
};

// Gives each test a sound system that writes to the wave back end. A test that releases the system
// to read the recording must initialize it again, because TearDown releases it once more.
class SoundOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before Initialize, since OpenAL reads its driver list once per process.
        Testing::UseWaveOutput();
        SoundSystem::Initialize();
        // A fatal failure in SetUp skips the test body, so no test runs without a context.
        ASSERT_TRUE(SoundSystem::HasContext()) << "OpenAL Soft's wave back end did not open";
    }
    void TearDown() override
    {
        // Sounds the test left behind are collected while the system is still held, and only then
        // is SetUp's hold given back.
        CollectSounds();
        SoundSystem::Release();
    }
};

TEST_F(SoundOutputTest, StreamedSoundAcceptsBufferCountsAndLengthsInRange)
{
    struct Case
    {
        std::int32_t count;
        std::int32_t length;
        const char* error;
    };
    // The accepted rows sit on or just inside the limits and the refused rows just past them. Each
    // refused row has one bad value, so its message shows which check fired. A null error marks a
    // row that must be accepted.
    const Case cases[] = {
        {2, 64, nullptr},
        {32, 32767, nullptr},
        {1, 1024, "bufferCount: Out of range [2, 32]."},
        {33, 1024, "bufferCount: Out of range [2, 32]."},
        {2, 63, "bufferLength: Out of range [64, 32768)."},
        {2, 32768, "bufferLength: Out of range [64, 32768)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " buffers of " << c.length);
        if (!c.error)
        {
            ToneStream* stream = GC::New<ToneStream>(c.count, c.length);
            EXPECT_EQ(stream->GetFreeCount(), static_cast<std::size_t>(c.count));
            EXPECT_EQ(stream->GetBufferLength(), c.length);
        }
        else
        {
            EXPECT_THROW_TEXT(GC::New<ToneStream>(c.count, c.length), std::invalid_argument, c.error);
        }
    }
}

TEST_F(SoundOutputTest, SetDataRefusesBadArguments)
{
    // Every refused call below has one wrong argument among otherwise valid ones, so the exception
    // can be tied to that argument.
    SoundBuffer* buffer = GC::New<SoundBuffer>();
    const std::uint8_t data[4] = {};
    EXPECT_THROW_TEXT(buffer->SetData(data, 0, 1, 44100), std::invalid_argument, "length: Out of range.");
    EXPECT_THROW_TEXT(buffer->SetData(data, 4, 4, 44100), std::invalid_argument,
                      "format: Unrecognized format.");
    EXPECT_THROW_TEXT(buffer->SetData(data, 4, 1, 0), std::invalid_argument, "frequency: Out of range.");
    EXPECT_THROW(buffer->SetData(nullptr, 4, 1, 44100), NullPointerException);
    // Format 3 reads back as 16-bit stereo, so these four bytes are a single frame.
    buffer->SetData(data, 4, 3, 22050);
    const SoundBuffer::Info info = buffer->GetInfo();
    EXPECT_EQ(info.frequency, 22050);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.size, 4);
}

TEST_F(SoundOutputTest, QueueDataSpendsTheBudgetAndRefusesUnrequestedData)
{
    // The budget is counted in seconds and may go below zero: 16384 bytes at 4 bytes a frame and
    // 44100 Hz cost about 0.093 s.
    ToneStream* stream = GC::New<ToneStream>(2, 16384);
    std::vector<std::uint8_t> data(16384);
    stream->QueueData(44100, 16384, data.data(), 3);
    EXPECT_FLOAT_EQ(stream->GetBudget(), -16384.0f / (4 * 44100));
    EXPECT_EQ(stream->GetQueuedCount(), 1u);
    // Started: playing, or already played out if this thread was held up for 93 ms.
    EXPECT_TRUE(stream->IsPlaying() || stream->IsStopped());
    // This takes the second of two buffers. No update runs in between, so the next call finds no
    // free one.
    stream->QueueData(44100, 16384, data.data(), 3);
    EXPECT_THROW_TEXT(stream->QueueData(44100, 16384, data.data(), 3), InvalidOperationException,
                      "No data was requested.");

    // Both buffers are free here, so the refusal comes from the finished flag and not from a lack
    // of room.
    ToneStream* finished = GC::New<ToneStream>(2, 1024);
    finished->SetFinished(true);
    EXPECT_THROW_TEXT(finished->QueueData(44100, 16, data.data(), 1), InvalidOperationException,
                      "No data was requested.");
}

TEST_F(SoundOutputTest, UpdateQueuesTheTimeStepPlusALittleAndNoMore)
{
    // 1024-byte mono buffers hold 512 frames, 11.6 ms: 0.1 s + 0.05 s takes 13 of them.
    ToneStream* stream = GC::New<ToneStream>(32, 1024, 10.0);
    int raised = 0;
    struct Counter : public virtual GCObject
    {
        int* count = nullptr;
        void OnData(GCObject*, EventArgs&) { ++*count; }
    };
    Counter* counter = GC::New<Counter>();
    // The handler writes to a local variable, so the stream must not be updated after this test
    // returns.
    counter->count = &raised;
    stream->DataRequested.Subscribe<&Counter::OnData>(counter);
    // Twelve buffers last 139.3 ms, which leaves 10.7 ms of the 150 ms to fill. The thirteenth
    // brings the total to 150.9 ms and ends the requests.
    stream->Update(0.1f);
    EXPECT_EQ(stream->GetQueuedCount(), 13u);
    EXPECT_EQ(stream->requests, 13);
    EXPECT_EQ(raised, 13);
    // A stream that has nothing more to give is asked once per update.
    ToneStream* empty = GC::New<ToneStream>(4, 1024, 0.0);
    // Time is still owed and four buffers are free, yet the request that brings nothing ends the
    // round and marks the stream drained.
    empty->Update(0.1f);
    EXPECT_EQ(empty->requests, 1);
    EXPECT_TRUE(empty->IsDrained());
}

TEST_F(SoundOutputTest, StreamThatRanDryPlaysAgainWhenDataComes)
{
    // The largest buffers: the refill queues about twelve seconds, so a loaded machine cannot
    // play them out between the refill and the check.
    ToneStream* stream = GC::New<ToneStream>(32, 32766, 0.1);
    // The whole 0.1 s fits into one buffer, which holds 16383 frames or about 0.37 s, so the
    // source stops soon after.
    stream->Update(0.2f);
    Testing::PollUntil([&] { return stream->IsStopped(); }, [] {});
    ASSERT_TRUE(stream->IsStopped());
    stream->Update(0.0f);
    EXPECT_TRUE(stream->IsDrained());
    // 32 buffers of 16383 frames hold about 11.9 s, so twelve seconds are enough to fill them all.
    stream->AddSeconds(12.0);
    stream->Update(0.2f);
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_FALSE(stream->IsDrained());
}

TEST_F(SoundOutputTest, RepeatOnceBufferPlaysTwiceAndStops)
{
    Testing::TempDir folder;
    Testing::Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (folder / "tone.wav").string(), "synth", "1",
                  "sine", "440", "vol", "0.5"});
    SoundBuffer* buffer = GC::New<SoundBuffer>();
    {
        // The file systems and the opened file are let go at the end of this block, before
        // playback starts, so the buffer must have its samples by then.
        RefPtr<NativeFileSystem> files = MakeRef<NativeFileSystem>(folder.Path().string());
        auto vfs = MakeRef<VirtualFileSystem>();
        vfs->Mount(files);
        SoundBuffer::LoadWave(vfs->Open("tone.wav", 5).Get(), buffer);
    }
    BufferedSound* sound = GC::New<BufferedSound>(buffer, false);
    // Repeating once reports as looping until the second play. Both flags must be off again when
    // the sound has stopped.
    sound->SetRepeatOnce(true);
    EXPECT_TRUE(sound->IsLooping());
    // 400 rounds of 20 ms allow at least eight seconds for a two-second sound. The bound keeps a
    // sound that never stops from hanging the test, and the check after the loop reports it.
    for (int i = 0; i < 400 && !sound->IsStopped(); ++i)
    {
        sound->Update(0.02f);
        Testing::Sleep(0.02);
    }
    EXPECT_TRUE(sound->IsStopped());
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_FALSE(sound->IsRepeatOnce());

    // The order matters: the sounds go first, then releasing the system closes the device, and
    // only then is the recording read.
    CollectSounds();
    SoundSystem::Release();
    const Testing::PlayedSound played = Testing::ReadPlayedOutput();
    // Takes a new hold to match the Release in TearDown.
    SoundSystem::Initialize();
    // Two plays of the one-second tone. A single play would give 1.0 and a third 3.0, both far
    // outside the tolerance.
    EXPECT_NEAR(played.Duration(), 2.0, 0.03);
    // A 0.5 sine at full gain in the middle of the listener has an RMS of 0.5 / sqrt(2).
    EXPECT_NEAR(played.Rms(played.Start() + 0.1, played.End() - 0.1), 0.5 / std::sqrt(2.0), 0.02);
}

TEST(SoundListenerTest, OrientationTurnsTheViewAndUpVectors)
{
    // Six floats in the layout OpenAL uses for a listener's orientation: the view vector first,
    // then the up vector.
    float atUp[6];
    OrientationOf(Quaternion{}, atUp);
    const float identity[6] = {0, 0, -1, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(atUp[i] + 0.0f, identity[i]) << i;
    // A quarter turn about y looks down -x.
    const float half = std::sqrt(0.5f);
    // The components are w, x, y, z. Half of 90 degrees has a sine and cosine of 0.7071, which
    // turns the view from -z to -x and leaves up alone.
    OrientationOf(Quaternion{half, 0, half, 0}, atUp);
    const float turned[6] = {-1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(atUp[i], turned[i], 1e-6) << i;
}

// OpenAL reads its driver list once per process, so the case without a device runs in a child.
TEST(SoundWithoutDeviceTest, NothingPlaysAndConstructorsRefuse)
{
    // The threadsafe style runs the test program afresh for the child, so OpenAL has not yet read
    // its drivers when the environment is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            setenv("ALSOFT_CONF", "/dev/null", 1);
            int faults = 0;
            auto expect = [&faults](bool ok, const char* what)
            {
                // Expectations that fail in the child do not reach the parent's results. Faults
                // are counted and printed instead, and the exit code and last line carry the
                // verdict.
                if (!ok)
                {
                    std::fprintf(stderr, "failed: %s\n", what);
                    ++faults;
                }
            };
            SoundSystem::Initialize();
            expect(!SoundSystem::HasContext() && SoundSystem::IsInitialized(), "no context, still held");
            try
            {
                // The constructor has to throw, so reaching the next line is itself a fault.
                GC::New<ToneStream>(2, 1024);
                expect(false, "a sound was made");
            }
            catch (const InvalidOperationException& error)
            {
                // The label is the text that was thrown, so a mismatch prints the actual message.
                expect(std::string(error.what()) == "No sound card. Sources cannot be created.",
                       error.what());
            }
            try
            {
                GC::New<SoundBuffer>();
                expect(false, "a buffer was made");
            }
            catch (const InvalidOperationException& error)
            {
                expect(std::string(error.what()) == "No sound card. Buffers cannot be created.",
                       error.what());
            }
            SoundListener::GetInstance()->SetPosition(1, 2, 3);
            auto vfs = MakeRef<VirtualFileSystem>();
            SoundManager* manager = GC::New<SoundManager>(vfs);
            expect(manager->GetMusic() == nullptr, "no music stream");
            expect(manager->Play("click.wav") == nullptr, "Play gives null");
            manager->SetMusic("m1.mid");
            manager->Pump(0.1f);
            expect(manager->GetSounds().empty(), "nothing kept");
            SoundSystem::Release();
            expect(SoundSystem::GetUseCount() == 1, "the listener still holds the system");
            std::fprintf(stderr, faults == 0 ? "no-device-ok\n" : "no-device-failed\n");
            std::fflush(stderr);
            std::_Exit(faults == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "no-device-ok");
}

} // namespace
} // namespace Corvanth
