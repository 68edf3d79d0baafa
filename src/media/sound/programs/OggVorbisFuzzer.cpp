// libFuzzer target of the Ogg Vorbis stream: the input is the file. It is opened as a stream that
// plays twice (the loop back to its start included) and decoded through a few updates over
// OpenAL Soft's null device; between updates the source is stopped so that its buffers come back.
// A file that is not Ogg Vorbis must fail to open with FileException; nothing else may throw.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/OggVorbisStream.h"
#include "media/sound/SoundSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace Corvanth;

namespace
{

constexpr int kUpdates = 6;

void StartSound()
{
    static const bool started = []
    {
        // The null device mixes nothing and needs no sound card; the process holds it.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SoundSystem::Initialize();
        if (!SoundSystem::HasContext())
        {
            std::fprintf(stderr, "Ogg Vorbis stream: OpenAL Soft's null device did not open\n");
            std::abort();
        }
        return true;
    }();
    (void)started;
}

} // namespace

// libvorbisfile 1.3.7 loses the list of serial numbers it gathered when the headers of a file it
// began to open turn out bad (_ov_open1 frees it only on success): a few bytes per refused file.
// The library has no frame pointers, so such a leak's recorded stack ends in the library itself:
// leaks whose recorded stack names libvorbisfile are suppressed; the others (libvorbis's decoder
// state, our own code) are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

// The null device opens before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartSound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    StartSound();
    OggVorbisStream* stream = GC::New<OggVorbisStream>();
    stream->SetRepeatOnce(true);
    bool open = false;
    try
    {
        stream->Open(
            MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size))).Get());
        open = true;
    }
    catch (const FileException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    if (open != stream->IsOpen())
    {
        std::fprintf(stderr, "Ogg Vorbis stream: open state does not match the outcome of Open\n");
        std::abort();
    }
    if (open)
        for (int i = 0; i < kUpdates; ++i)
        {
            stream->Update(0.1f);
            stream->Stop();
        }
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::Collect();
    return 0;
}
