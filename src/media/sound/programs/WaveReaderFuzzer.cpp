// libFuzzer target of the RIFF WAVE reader: the input is the file. A file that reads must give a
// format code, a rate of at least 4 kHz and whole frames' worth of bytes or fewer.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/SoundBuffer.h"

#include <cstddef>
#include <cstdint>
#include <new>

using namespace Corvanth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    try
    {
        auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size)));
        const PcmData pcm = ReadWave(*stream);
        if (pcm.formatCode < 0 || pcm.formatCode > 3 || pcm.frequency < 4000 || pcm.bytes.size() > size)
            __builtin_trap();
        std::uint32_t sum = 0;
        for (const std::uint8_t byte : pcm.bytes)
            sum += byte;
        volatile std::uint32_t sink = sum;
        (void)sink;
    }
    catch (const RuntimeException&)
    {
        // FileException and the chunk source's read failure: malformed files.
    }
    catch (const std::bad_alloc&)
    {
    }
    return 0;
}
