// libFuzzer target of PC1 decoding. An even first byte makes the rest a pc1 file for the codec
// (with a crop taken from the first byte); an odd one makes the next six bytes a target rectangle
// and mask origin and the rest a token stream for the decoder itself. The decoder must write every
// pixel of its rectangle and nothing outside it, and what it decodes must survive a second
// encoding and decoding unchanged.

#include "core/Exceptions.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/image/ImageCodec.h"
#include "media/image/PC1CompressRunner.h"
#include "InputFileSystem.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/image/ImageLock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

using namespace Corvanth;

namespace
{

// No decoded colour has this value: red's low three bits are set but red is not 255.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;
// Pictures larger than this are skipped: they only cost time and memory.
constexpr std::uint64_t kMaxPixels = 1 << 22;

std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

void FuzzCodec(std::uint8_t selector, const std::uint8_t* data, std::size_t size)
{
    if (size >= 12 && std::uint64_t(ReadUInt32(data + 4)) * ReadUInt32(data + 8) > kMaxPixels)
        return;
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(
        MakeRef<InputFileSystem>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size))));
    ImageLoadOptions options;
    options.cropFlag = selector & 2;
    options.crop = RectI{(selector >> 2) & 1, (selector >> 3) & 7, 0, (selector >> 6) & 3};
    RefPtr<BufferImage> image;
    std::int32_t alphaMode = -1;
    ImageCodec::ForExtension("input.pc1")
        ->LoadFile(MakeRef<Path>(fileSystem, "input.pc1"), image, options, alphaMode);
    if (!image || alphaMode != ImageCodec::kAlphaPremultiplied)
        __builtin_trap();
}

void FuzzRunner(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return;
    // A rectangle of up to 63 x 63 pixels somewhere in stream coordinates, in a block with a
    // one-pixel guard border all round.
    const std::int32_t left = static_cast<std::int8_t>(data[0]);
    const std::int32_t width = data[1] & 63;
    const std::int32_t top = static_cast<std::int8_t>(data[2]);
    const std::int32_t height = data[3] & 63;
    const std::int32_t originX = data[4] & 15;
    const std::int32_t originY = data[5] & 15;
    const std::int32_t pitchPixels = width + 2;
    std::vector<std::uint32_t> block(static_cast<std::size_t>(pitchPixels) * (height + 2), kUnwritten);
    std::uint32_t* first = block.data() + pitchPixels + 1;
    auto mask = MakeRef<ImageAlphaHitTest>();
    mask->Resize(40, 40);
    try
    {
        PC1::CompressRunner::Decompress({data + 6, size - 6}, reinterpret_cast<std::uint8_t*>(first),
                                        pitchPixels * 4, mask.Get(), originX, originY, left, left + width,
                                        top, top + height);
    }
    catch (const BadImageFormatException&)
    {
        return;
    }
    std::vector<std::uint32_t> decoded;
    for (std::int32_t y = 0; y < height + 2; ++y)
    {
        for (std::int32_t x = 0; x < pitchPixels; ++x)
        {
            const std::uint32_t pixel = block[static_cast<std::size_t>(y) * pitchPixels + x];
            const bool inside = x >= 1 && x <= width && y >= 1 && y <= height;
            if ((pixel == kUnwritten) == inside)
                __builtin_trap();
            if (inside)
                decoded.push_back(pixel);
        }
    }
    // Decoded pixels are exact in the format, so they encode and decode to themselves.
    std::vector<std::uint16_t> tokens;
    PC1::CompressRunner::Compress(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  reinterpret_cast<const std::uint8_t*>(decoded.data()), width * 4, tokens);
    if (tokens.size() > PC1::CompressRunner::WorstCaseTokenCount(width, height))
        __builtin_trap();
    std::vector<std::uint32_t> again(decoded.size(), kUnwritten);
    PC1::CompressRunner::Decompress({reinterpret_cast<const std::uint8_t*>(tokens.data()), tokens.size() * 2},
                                    reinterpret_cast<std::uint8_t*>(again.data()), width * 4, nullptr, 0, 0,
                                    0, width, 0, height);
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        // Transparent pixels come back as 0 whatever colour they carried, and the white of alpha
        // runs as the nearest RGB565 white.
        const std::uint32_t expected = (decoded[i] >> 24) == 0 ? 0 : decoded[i] & 0xFFF8FCF8;
        if (again[i] != expected)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 0xFFFFFFFFu)
        return 0;
    try
    {
        if (data[0] & 1)
            FuzzRunner(data + 1, size - 1);
        else
            FuzzCodec(data[0], data + 1, size - 1);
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
