// libFuzzer target of the FLAC decoding step: the input is the file. A file that decodes gives a
// format code 0 to 3, a rate above zero and whole frames of bytes; any other fails with
// FileException.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/sound/SoundBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace Corvanth;

namespace
{

void Check(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "FLAC reader: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    try
    {
        auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size)));
        const PcmData pcm = DecodeFlac(*stream);
        Check(pcm.formatCode >= 0 && pcm.formatCode <= 3, "format code out of range");
        Check(pcm.frequency > 0, "a format without a rate");
        Check(pcm.bytes.size() % BytesPerFrame(pcm.formatCode) == 0, "a part of a frame");
        std::uint32_t sum = 0;
        for (const std::uint8_t byte : pcm.bytes)
            sum += byte;
        volatile std::uint32_t sink = sum;
        (void)sink;
    }
    catch (const FileException&)
    {
        // libFLAC's refusals: malformed, cut or unsupported streams.
    }
    catch (const std::bad_alloc&)
    {
    }
    return 0;
}
