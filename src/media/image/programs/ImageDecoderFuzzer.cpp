// libFuzzer target of the still-image decoders: the first byte picks the codec (BMP, FSA, PNG or
// premultiplied PNG), the rest is the file. A decoded image is read back whole.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "InputFileSystem.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

using namespace Corvanth;

namespace
{

const char* const kNames[] = {"input.bmp", "input.fsa", "input.png", "input.pngp"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 0xFFFFFFFFu)
        return 0;
    const char* name = kNames[data[0] % 4];
    try
    {
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(
            MakeRef<InputFileSystem>(MakeRef<MemoryBuffer>(data + 1, static_cast<std::uint32_t>(size - 1))));
        RefPtr<BufferImage> image;
        std::int32_t alphaMode = -1;
        ImageCodec::ForExtension(name)->LoadFile(MakeRef<Path>(fileSystem, name), image, {}, alphaMode);
        if (!image || alphaMode < 0 || alphaMode > 2)
            __builtin_trap();
        // A bitmap may be zero rows high and any width: nothing to read.
        if (image->GetWidth() == 0 || image->GetHeight() == 0)
            return 0;
        // Every pixel is read, so a row the decoder did not fill shows up under the sanitizers.
        std::vector<std::uint32_t> row(image->GetWidth());
        std::uint32_t sum = 0;
        ImageLock lock(*image, "fuzz", 1);
        for (std::uint32_t y = 0; y < image->GetHeight(); ++y)
        {
            image->ReadPixels(0, y, row.data(), row.size());
            for (const std::uint32_t color : row)
                sum += color;
        }
        volatile std::uint32_t sink = sum;
        (void)sink;
    }
    catch (const BadImageFormatException&)
    {
    }
    catch (const FileException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    return 0;
}
