/*
 * Converts between raw screenshot files and images. Load checks signature, version and length
 * before it makes a buffer, and Save writes the header and then the pixels converted to bgr24.
 * Both pass a row alignment of 1, so rows have no padding and the pixel data is exactly width x
 * height x 3 bytes.
 */
#include "FsaCodec.h"

#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "platform/image/BufferImage.h"
#include "platform/image/MemoryImageBuffer.h"
#include "SurfaceBudget.h"

#include <array>

namespace Corvanth
{

FsaCodec::FsaCodec() = default;

void FsaCodec::Load(RefPtr<BufferImage>& image, const ImageLoadOptions&, std::int32_t& alphaMode)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ReadWholeFile(data, size);
    if (size < kHeaderSize)
        throw BadImageFormatException("File too small to be a valid screenshot.");
    // Version 0 counts as a bad signature, while 2 and above get the separate message below.
    if (data[0] != 'F' || data[1] != 'S' || data[2] != 'A' || data[3] == 0)
        throw BadImageFormatException("Not a valid screenshot.");
    if (data[3] > 1)
        throw BadImageFormatException("Screenshot format version is unsupported.");
    // Low byte first: 0x80 then 0x07 gives 1920. Byte 4, where Save puts the bit depth, is not
    // examined.
    const std::uint32_t width = data[5] | (data[6] << 8);
    const std::uint32_t height = data[7] | (data[8] << 8);

    // Checked against the file before the buffer is made: a short file cannot ask for gigabytes.
    const std::uint64_t pixelBytes = std::uint64_t(width) * height * 3;
    if (pixelBytes > size - kHeaderSize)
        throw BadImageFormatException("Screenshot file is incomplete.");
    CheckDecodedSurface(width, height, 3, "Screenshot '" + GetFileName() + "'");

    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::CreateUncleared(width, height, 24);
    ImageBuffer::Unflatten(data + kHeaderSize, size - kHeaderSize, ByteOrder::LittleEndian, 1, *buffer);
    image = BufferImage::Create(buffer, PixelFormat::FromName("bgr24"));
    alphaMode = kAlphaOpaque;
}

void FsaCodec::Save(BufferImage& image)
{
    // The header holds 16-bit sizes; a larger image would be written with a header that lies.
    if (image.GetWidth() > kMaxSide || image.GetHeight() > kMaxSide)
        throw FileException("Image is too large for a screenshot file.");
    RefPtr<BufferImage> converted = image.ConvertTo(PixelFormat::FromName("bgr24"));

    std::array<std::uint8_t, kHeaderSize> header{};
    header[0] = 'F';
    header[1] = 'S';
    header[2] = 'A';
    header[3] = 1;
    header[4] = 24;
    // The cast keeps the low byte and the shift supplies the high one, mirroring the reads in
    // Load.
    header[5] = static_cast<std::uint8_t>(image.GetWidth());
    header[6] = static_cast<std::uint8_t>(image.GetWidth() >> 8);
    header[7] = static_cast<std::uint8_t>(image.GetHeight());
    header[8] = static_cast<std::uint8_t>(image.GetHeight() >> 8);

    Stream& stream = GetStream();
    if (stream.Write(header.data(), kHeaderSize) != kHeaderSize || stream.HasError())
        throw FileException("Failed writing the FSA file header.");
    ImageBuffer::FlattenToDisk(*converted->GetBuffer(), 1, stream, ByteOrder::LittleEndian);
}

} // namespace Corvanth
