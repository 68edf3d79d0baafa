// libFuzzer target of the movie opener: the input is the file. It is probed and opened through
// the stream callbacks; a movie that opens decodes a few pictures into its frame image.

#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "media/movie/FFmpegThread.h"
#include "platform/image/BufferImage.h"

#include <cstddef>
#include <cstdint>

using namespace Corvanth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    {
        auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size)));
        FFmpegThread* movie = GC::New<FFmpegThread>(stream);
        const RefPtr<BufferImage> image = movie->Open();
        if (image)
        {
            if (image->GetWidth() == 0 || image->GetHeight() == 0)
                __builtin_trap();
            for (int picture = 0; picture < 3 && movie->DecodeFrame(false); ++picture)
            {
            }
            movie->Close(true);
        }
    }
    // Nothing holds the movie any more: its destructor runs here, under the sanitizers.
    GC::RequestPause(false);
    GC::Collect();
    return 0;
}
