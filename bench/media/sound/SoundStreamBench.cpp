// Refilling an Ogg Vorbis stream: our OggVorbisStream decoding into OpenAL buffers (OpenAL Soft's
// null back end) beside a bare ov_read loop over the same file in memory. Both report seconds of
// audio decoded per second ("audio_s"). The file is 20 s of stereo music-like sound at 44100 Hz,
// made by sox; both loop over it.

#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/OggVorbisStream.h"
#include "media/sound/SoundSystem.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <vorbis/vorbisfile.h>

// POSIX leaves this declaration to the program; posix_spawnp below hands the environment on to
// sox.
extern char** environ;

using namespace Corvanth;

namespace
{

const std::string& OggFile()
{
    // The lambda runs once, on the first call. Both benchmarks then share the same bytes, which
    // stay valid until program exit, so pointers into them may be kept.
    static const std::string bytes = []
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "velmor-bench-music.ogg";
        const std::string output = path.string();
        // The list ends with a null pointer, as the spawn call requires. It borrows the characters
        // of output, which must therefore outlive the call. "-n" means no input file: the sound is
        // synthesised, one plucked string per channel.
        std::vector<const char*> argv{"sox",          "-n",      "-r", "44100",  "-c",  "2",
                                      output.c_str(), "synth",   "20", "pluck",  "220", "pluck",
                                      "330",          "tremolo", "3",  "reverb", "50",  nullptr};
        pid_t pid = -1;
        int status = 0;
        // The order of the tests matters: the process is waited for only if it was started, and
        // the exit status is read only after a normal exit.
        if (posix_spawnp(&pid, "sox", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) !=
                0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("sox could not make the benchmark file");
        std::ifstream file(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return data;
    }();
    return bytes;
}

void BM_OggStreamRefill(benchmark::State& state)
{
    // The final 0 keeps a value the user has already set. OpenAL Soft reads the variable when it
    // starts up, so this comes before the sound system is created.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SoundSystemScope sound;
    if (!SoundSystem::HasContext())
    {
        state.SkipWithError("no OpenAL device");
        return;
    }
    const std::string& file = OggFile();
    auto stream =
        MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(file.data(), static_cast<std::uint32_t>(file.size())));
    OggVorbisStream* ogg = GC::New<OggVorbisStream>();
    // Looping lets the stream continue past the end of the 20 s file, however many iterations run.
    ogg->SetLooping(true);
    ogg->Open(stream.Get());
    double seconds = 0.0;
    for (auto _ : state)
    {
        // A stopped source hands every queued buffer back, so each update refills all sixteen.
        ogg->Stop();
        ogg->Update(100.0f);
        // The audio gained by an update is taken as 100.05 minus the budget left over: with 99.30
        // left, 0.75 s are added.
        seconds += 100.05 - ogg->GetBudget();
    }
    state.counters["audio_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    // The stream is let go and the source deleted while the sound scope above is still alive.
    ogg->Open(nullptr);
    ogg->DeleteSource();
}

struct MemoryFile
{
    const std::string* bytes;
    // Stays between 0 and the size of bytes; ReadMemory relies on this, since its subtraction is
    // unsigned.
    std::size_t position;
};

size_t ReadMemory(void* destination, size_t size, size_t count, void* source)
{
    auto& file = *static_cast<MemoryFile*>(source);
    // Follows fread: only whole elements are copied. With 10 bytes left and elements of 4, 8 bytes
    // are copied and 2 is returned; at the end the result is 0. The element size must not be 0.
    const size_t bytes = std::min(size * count, file.bytes->size() - file.position) / size * size;
    std::memcpy(destination, file.bytes->data() + file.position, bytes);
    file.position += bytes;
    return bytes / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto& file = *static_cast<MemoryFile*>(source);
    const auto base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file.position)
                                           : static_cast<ogg_int64_t>(file.bytes->size());
    // A target outside the data is refused and the position stays as it was. The end itself is
    // allowed, since vorbisfile seeks there and asks TellMemory for the length.
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(file.bytes->size()))
        return -1;
    file.position = static_cast<std::size_t>(base + offset);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->position);
}

void BM_BareOvRead(benchmark::State& state)
{
    MemoryFile file{&OggFile(), 0};
    OggVorbis_File vorbis;
    // The close callback is null because the bytes belong to OggFile, so ov_clear has nothing to
    // close.
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, {ReadMemory, SeekMemory, nullptr, TellMemory}) < 0)
    {
        state.SkipWithError("ov_open_callbacks failed");
        return;
    }
    // Two channels of 16-bit samples take 4 bytes per sample frame, so 44100 Hz gives 176,400
    // bytes per second.
    const double bytesPerSecond = 4.0 * ov_info(&vorbis, -1)->rate;
    std::vector<char> pcm(8192);
    double bytes = 0.0;
    for (auto _ : state)
    {
        // The same amount of audio as one refill of sixteen 8192-byte buffers.
        for (int buffer = 0; buffer < 16;)
        {
            int bitstream = 0;
            // The arguments 0, 2 and 1 ask for little-endian, 16-bit, signed samples.
            const long count =
                ov_read(&vorbis, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &bitstream);
            if (count > 0)
            {
                // ov_read may return less than was asked for, so the rate is built from the bytes
                // really delivered.
                bytes += static_cast<double>(count);
                ++buffer;
            }
            else if (count == 0)
            {
                // 0 means the end of the file. Decoding restarts at the beginning, with the seam
                // smoothed by lapping, and buffer is not advanced because nothing was delivered.
                ov_time_seek_lap(&vorbis, 0.0);
            }
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["audio_s"] = benchmark::Counter(bytes / bytesPerSecond, benchmark::Counter::kIsRate);
    ov_clear(&vorbis);
}

} // namespace

BENCHMARK(BM_OggStreamRefill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMicrosecond);
