#pragma once
// Shared by the sound tests: OpenAL Soft set up once per process to write what it plays to a WAVE
// file (its "wave" back end, mono 16-bit at 44100 Hz), sound files made by sox, the output read
// back through sox for its length and level, and a working folder that holds the SoundFont link.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "media/support/MediaTestSupport.h"
#include "media/sound/MidiStream.h"
#include "media/sound/SoundSystem.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvanth::Testing
{

constexpr int kOutputRate = 44100;
inline const char* const kInstalledSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The folder of this process's OpenAL configuration and output file.
inline const std::filesystem::path& AudioFolder()
{
    static const std::filesystem::path folder = []
    {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("velmor-audio-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline std::filesystem::path WaveOutputPath()
{
    return AudioFolder() / "output.wav";
}

// Points OpenAL Soft at the wave-file back end. It reads its configuration once, at the first
// OpenAL call of the process, so every test calls this first (over the null driver that the
// test script chooses for everything else); extra settings are config lines.
inline void UseWaveOutput(const std::string& extraSettings = "")
{
    const std::filesystem::path config = AudioFolder() / "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
                          << kOutputRate << "\n"
                          << extraSettings << "[wave]\nfile = " << WaveOutputPath().string() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

// Collects everything a test left (sounds, buffers) the way the frame loop does.
inline void CollectSounds()
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::Collect();
}

inline void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs sox by argv; asserts that it succeeded.
inline void Sox(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"sox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(RunTool(command), 0) << "sox failed: " << ::testing::PrintToString(arguments);
}

// A file's audio as mono signed 16-bit samples at the output rate, converted by sox.
inline std::vector<std::int16_t> ReadSamples(const std::filesystem::path& file)
{
    const std::filesystem::path raw = file.string() + ".raw";
    std::vector<std::int16_t> samples;
    EXPECT_EQ(RunTool({"sox", file.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1", "-r",
                       std::to_string(kOutputRate), raw.string()}),
              0);
    const std::string bytes = TempDir::ReadFile(raw);
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// What a stretch of output holds: where the sound begins and ends (first and last sample above
// 1 % of full scale), in seconds, and its RMS level (0 to 1) between two times.
struct PlayedSound
{
    std::vector<std::int16_t> samples;

    double Start() const
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::abs(samples[i]) > 327)
                return static_cast<double>(i) / kOutputRate;
        return -1.0;
    }
    double End() const
    {
        for (std::size_t i = samples.size(); i-- > 0;)
            if (std::abs(samples[i]) > 327)
                return static_cast<double>(i + 1) / kOutputRate;
        return -1.0;
    }
    double Duration() const { return End() - Start(); }
    double Rms(double from, double to) const
    {
        const auto first = static_cast<std::size_t>(std::max(0.0, from) * kOutputRate);
        const auto last = std::min(samples.size(), static_cast<std::size_t>(to * kOutputRate));
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return last > first ? std::sqrt(sum / static_cast<double>(last - first)) / 32768.0 : 0.0;
    }
};

// The output file once the device has been closed (the last holder released).
inline PlayedSound ReadPlayedOutput()
{
    EXPECT_FALSE(SoundSystem::IsInitialized()) << "the device must be closed before its file is read";
    return PlayedSound{ReadSamples(WaveOutputPath())};
}

// Makes "Music/SoundFonts/FluidR3_GM.sf2" resolve in a fresh working folder for the test's life.
class SoundFontFolder
{
public:
    SoundFontFolder() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_folder / "Music/SoundFonts");
        std::filesystem::create_symlink(kInstalledSoundFont, m_folder / "Music/SoundFonts/FluidR3_GM.sf2");
        std::filesystem::current_path(m_folder.Path());
    }
    ~SoundFontFolder() { std::filesystem::current_path(m_previous); }
    SoundFontFolder(const SoundFontFolder&) = delete;
    SoundFontFolder& operator=(const SoundFontFolder&) = delete;

    const TempDir& Folder() const { return m_folder; }

private:
    TempDir m_folder;
    std::filesystem::path m_previous;
};

// A Standard MIDI file of one track: the program, then one note held for the given seconds at 120
// beats a minute (96 ticks a beat).
inline std::string MakeMidiFile(int program, int note, double seconds)
{
    std::string track;
    auto put = [&track](std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            track.push_back(static_cast<char>(b));
    };
    auto putDelta = [&track](std::uint32_t ticks)
    {
        std::string reversed;
        reversed.push_back(static_cast<char>(ticks & 0x7F));
        while (ticks >>= 7)
            reversed.push_back(static_cast<char>(0x80 | (ticks & 0x7F)));
        track.append(reversed.rbegin(), reversed.rend());
    };
    putDelta(0);
    put({0xC0, program});
    putDelta(0);
    put({0x90, note, 100});
    putDelta(static_cast<std::uint32_t>(seconds * 192));
    put({0x80, note, 0});
    putDelta(0);
    put({0xFF, 0x2F, 0x00});
    std::string file = "MThd";
    file += std::string("\0\0\0\6\0\0\0\1\0\x60", 10);
    file += "MTrk";
    const auto length = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<char>((length >> shift) & 0xFF));
    return file + track;
}

// Waits (at most ten seconds) until the stream's worker has loaded the SoundFont and rendered the
// given number of buffers ahead; false when they did not come.
inline bool WaitForRendered(const MidiStream* stream, std::size_t buffers)
{
    for (int i = 0; i < 10000; ++i)
    {
        if (stream->IsSoundFontLoaded() && stream->GetRenderedCount() >= buffers)
            return true;
        Sleep(0.001);
    }
    return false;
}

} // namespace Corvanth::Testing

// Expects the statement to throw the exception type with exactly the text.
#define EXPECT_THROW_TEXT(statement, type, text)                                                             \
    ::Corvanth::Testing::ExpectThrowText<type>([&] { statement; }, text)
