/*
 * Reads and writes PC1 pictures: a header of little-endian 32-bit words, a block that loading
 * skips, then 16-bit tokens that PC1::CompressRunner turns into pixels and back. Load takes the
 * whole file into the codec's buffer, checks the header against the real size, decodes the full
 * picture and only then crops it. Save goes the other way, compressing everything in memory before
 * the first byte is written, because the header holds the token size. Both work on "rgba32"
 * pixels, 4 bytes each.
 */
#include "PC1Codec.h"

#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "PC1CompressRunner.h"
#include "SurfaceBudget.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

namespace Corvanth
{

namespace
{

// Put together byte by byte, so neither the alignment of the address nor the machine's byte order
// matters: 01 02 00 00 gives 1 + 2 x 256 = 513.
std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

void WriteUInt32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Accepts any crop that starts at the top-left corner and stays inside the picture, so right and
// bottom are also its width and height: 0, 0, 64, 32 passes for a 100 x 50 picture. Load ignores
// other crops and returns the full picture. The signs are tested before the casts, which would
// turn a negative side into a huge one.
bool IsWholePictureCrop(const ImageLoadOptions& options, std::uint32_t width, std::uint32_t height)
{
    const RectI& crop = options.crop;
    return options.cropFlag != 0 && crop.left == 0 && crop.top == 0 && crop.right >= 0 && crop.bottom >= 0 &&
           std::uint32_t(crop.right) <= width && std::uint32_t(crop.bottom) <= height;
}

} // namespace

PC1Codec::PC1Codec() = default;

void PC1Codec::Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ReadWholeFile(data, size);
    // Has to come before the header words are read, since a shorter file does not hold them all.
    if (size < kHeaderSize)
        throw BadImageFormatException("File too small to be a valid PC1 image.");
    const std::uint32_t version = ReadUInt32(data + 20);
    if (ReadUInt32(data) != kMagic || version == 0)
        throw BadImageFormatException("PC1 is invalid.");
    // Versions from 1 up to kVersion are all decoded the same way.
    if (version > kVersion)
        throw BadImageFormatException("PC1 version is unsupported (too new).");
    const std::uint32_t width = ReadUInt32(data + 4);
    const std::uint32_t height = ReadUInt32(data + 8);
    const std::uint32_t tokenBytes = ReadUInt32(data + 16);
    // The length of the block between header and tokens; it is needed only to find where the
    // tokens start.
    const std::uint32_t blockBytes = ReadUInt32(data + 24);

    // Everything the header claims is checked, in 64 bits, before the pixel buffer is made: a
    // short or lying file fails here instead of after a large allocation.
    if (std::uint64_t(kHeaderSize) + blockBytes + tokenBytes > size)
        throw BadImageFormatException("PC1 is incomplete.");
    // A token is two bytes, so an odd count means a damaged file.
    if (tokenBytes % 2 != 0)
        throw BadImageFormatException("PC1 tokens are of the wrong size.");
    // Every picture becomes one texture: a side no texture can have is refused by the header alone.
    const std::string name = "PC1 '" + GetFileName() + "'";
    if (width > GLTextureBuffer::kMaxSide || height > GLTextureBuffer::kMaxSide)
        throw BadImageFormatException(name + " is too large: " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels, more than the texture limit of " +
                                      std::to_string(GLTextureBuffer::kMaxSide) + " on a side.");
    CheckDecodedSurface(width, height, 4, name);
    // A picture with rows needs at least the word that ends it.
    if (height != 0 && tokenBytes == 0)
        throw BadImageFormatException("PC1 is incomplete.");

    // Not cleared: the decoder writes every pixel or fails, and a failed load returns nothing.
    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::CreateUncleared(width, height, 32);
    {
        // The inner scope ends the write lock before the buffer is copied or handed on.
        ImageBufferLock lock(*buffer, "PC1 PerformLoad", LockMode::WriteOnly);
        PC1::CompressRunner::Decompress({data + kHeaderSize + blockBytes, tokenBytes}, lock.GetPixels(),
                                        lock.GetPitch(), nullptr, 0, 0, 0, static_cast<std::int32_t>(width),
                                        0, static_cast<std::int32_t>(height));
    }
    RefPtr<ImageBuffer> result = buffer;
    // The tokens are always decoded for the full size; the crop is a second, smaller buffer, and
    // the full one is freed when Load returns.
    if (IsWholePictureCrop(options, width, height))
    {
        RefPtr<MemoryImageBuffer> cropped =
            MemoryImageBuffer::CreateUncleared(static_cast<std::uint32_t>(options.crop.right),
                                               static_cast<std::uint32_t>(options.crop.bottom), 32);
        ImageBuffer::CopyTo(*buffer, cropped.Get(), true);
        result = cropped;
    }
    // The outputs are set last, after the steps that can refuse the file.
    image = BufferImage::Create(result, PixelFormat::FromName("rgba32"));
    alphaMode = kAlphaPremultiplied;
}

void PC1Codec::Save(BufferImage& image)
{
    // Works on the converted picture, whose size and pitch are the ones used from here on.
    RefPtr<BufferImage> converted = image.ConvertTo(PixelFormat::FromName("rgba32"));
    std::vector<std::uint16_t> tokens;
    {
        ImageLock lock(*converted, "PC1 PerformSave", LockMode::ReadOnly);
        PC1::CompressRunner::Compress(converted->GetWidth(), converted->GetHeight(), converted->GetPixels(),
                                      converted->GetPitch(), tokens);
    }
    // Counted in 64 bits because the header field has 32: 2^31 tokens would be 2^32 bytes and be
    // stored as 0. The largest count that passes is 2^31 - 1 tokens, or 4294967294 bytes.
    const std::uint64_t tokenBytes = std::uint64_t(tokens.size()) * 2;
    if (tokenBytes > 0xFFFFFFFFu)
        throw FileException("Image is too large for a PC1 file.");

    // Starts as zeros, and the word at offset 24 is left so: the block is empty and Load finds the
    // tokens right after the header.
    std::array<std::uint8_t, kHeaderSize> header{};
    WriteUInt32(&header[0], kMagic);
    WriteUInt32(&header[4], converted->GetWidth());
    WriteUInt32(&header[8], converted->GetHeight());
    WriteUInt32(&header[12], kFormatTag);
    WriteUInt32(&header[16], static_cast<std::uint32_t>(tokenBytes));
    WriteUInt32(&header[20], kVersion);

    Stream& stream = GetStream();
    if (stream.Write(header.data(), kHeaderSize) != kHeaderSize || stream.HasError())
        throw FileException("Failed writing the PC1 file header.");
    // The file holds little-endian words.
    if constexpr (std::endian::native == std::endian::big)
    {
        // Swapped in place, 0x1234 becoming 0x3412; the tokens are local and not used again after
        // the write.
        for (std::uint16_t& token : tokens)
            token = static_cast<std::uint16_t>((token >> 8) | (token << 8));
    }
    const auto count = static_cast<std::uint32_t>(tokenBytes);
    // A picture without tokens is complete with its header, so nothing is written for it. A short
    // write throws, which keeps SaveFile from reaching its Close.
    if ((count != 0 && stream.Write(tokens.data(), count) != count) || stream.HasError())
        throw FileException("Failed writing PC1 tokens.");
}

} // namespace Corvanth
