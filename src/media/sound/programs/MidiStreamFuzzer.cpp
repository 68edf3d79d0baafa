// libFuzzer target of the MIDI stream: the input is a flags byte (bit 0: the stream loops) and
// then the file. One stream, with the General MIDI SoundFont loaded once, is opened on each input
// and rendered through a few updates over OpenAL Soft's null device; between updates the source
// is stopped so that its buffers come back. The stream renders on a worker of its own: each input
// waits for it to render the song's first buffers, so that a song that hangs the synthesizer
// hangs that input. The SoundFont is the one the sample data links below
// the data folder (scripts/make-gui-data.sh, run by the build). A file the player refuses must
// fail with FileException; nothing else may throw, and no file may make rendering hang.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/MidiStream.h"
#include "media/sound/SoundSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fluidsynth.h>
#include <new>
#include <unistd.h>

using namespace Corvanth;

namespace
{

constexpr int kUpdates = 3;

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "MIDI stream: %s %s\n", what, detail);
    std::abort();
}

MidiStream* GetStream()
{
    static MidiStream* stream = []
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        // FluidSynth reports every malformed file on standard error; the fuzzer's output stays
        // readable without it.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        SoundSystem::Initialize();
        if (!SoundSystem::HasContext())
            Fail("OpenAL Soft's null device did not open");
        // The SoundFont is found when the stream is made, relative to the working folder; the
        // fuzzer's own folder is current again afterwards, for its relative corpus paths.
        const int previous = open(".", O_RDONLY | O_DIRECTORY);
        if (previous < 0 || chdir(VELMOR_DATA_DIR) != 0)
            Fail("cannot enter the data folder", VELMOR_DATA_DIR);
        MidiStream* made = nullptr;
        try
        {
            // Never collected: no collection runs in this process.
            made = GC::New<MidiStream>();
        }
        catch (const std::exception& error)
        {
            Fail("start-up failed:", error.what());
        }
        if (fchdir(previous) != 0)
            Fail("cannot leave the data folder");
        close(previous);
        while (!made->IsSoundFontLoaded())
            usleep(1000);
        return made;
    }();
    return stream;
}

} // namespace

// Loading the SoundFont runs before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 0xFFFFFFFFu)
        return 0;
    MidiStream* stream = GetStream();
    stream->SetLooping((data[0] & 1) != 0);
    try
    {
        stream->Open(
            MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data + 1, static_cast<std::uint32_t>(size - 1)))
                .Get());
    }
    catch (const FileException&)
    {
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    while (stream->GetRenderedCount() < static_cast<std::size_t>(kUpdates))
        usleep(100);
    for (int i = 0; i < kUpdates; ++i)
    {
        stream->Update(0.1f);
        stream->Stop();
    }
    return 0;
}
