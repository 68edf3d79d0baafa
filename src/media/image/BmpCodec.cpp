/*
 * Converts between bitmap files and images. Load reads the whole file, checks the header fields
 * and the row data's size against the real length, and only then makes a buffer and unpacks the
 * rows, flipping them when the file stores the bottom row first. Save converts to bgr24, puts a
 * flipped view over the pixels and writes the header followed by the rows. Header numbers are put
 * together byte by byte, so neither the host's byte order nor alignment matters.
 */
#include "BmpCodec.h"

#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "platform/image/BufferImage.h"
#include "platform/image/FlippedImageBuffer.h"
#include "platform/image/MemoryImageBuffer.h"
#include "SurfaceBudget.h"

#include <array>
#include <cstring>

namespace Corvanth
{

namespace
{

// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted as a
// signed int would reach the sign bit.
std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

std::uint16_t ReadUInt16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void WriteUInt32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteUInt16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15 and are stored as 16,
// while 4 pixels take 12 and stay 12. The 64-bit width keeps the product from wrapping.
std::uint64_t PaddedRowLength(std::uint64_t width, std::uint32_t bytesPerPixel)
{
    return (width * bytesPerPixel + 3) / 4 * 4;
}

} // namespace

BmpCodec::BmpCodec() = default;

void BmpCodec::Load(RefPtr<BufferImage>& image, const ImageLoadOptions&, std::int32_t& alphaMode)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ReadWholeFile(data, size);
    if (size < kHeaderSize)
        throw BadImageFormatException("Bitmap is too small to have any proper data.");
    if (data[0] != 'B' || data[1] != 'M')
        throw BadImageFormatException("Bitmap is invalid.");
    const std::uint32_t fileSize = ReadUInt32(data + 2);
    const std::uint32_t dataOffset = ReadUInt32(data + 10);
    // The stored size must equal the real one, so trailing bytes are refused as well as
    // truncation. An offset equal to the size passes and leaves zero bytes for pixels.
    if (fileSize != size || dataOffset > size)
        throw BadImageFormatException("Bitmap has a bad file header.");
    if (ReadUInt32(data + 14) < 40)
        throw BadImageFormatException("Bitmap has a bad or unsupported header.");
    // Both sizes are signed in the file. A negative height means the rows are stored top first; a
    // negative width is refused below.
    const auto width = static_cast<std::int32_t>(ReadUInt32(data + 18));
    const auto height = static_cast<std::int32_t>(ReadUInt32(data + 22));
    const std::uint16_t planes = ReadUInt16(data + 26);
    const std::uint16_t bitsPerPixel = ReadUInt16(data + 28);
    const std::uint32_t compression = ReadUInt32(data + 30);
    if (width < 0 || planes != 1 || compression != 0)
        throw BadImageFormatException("Bitmap requires unsupported/strange features.");
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw BadImageFormatException("Only 24 and 32 bit modes are implemented.");

    // The header's size is checked against the file before the buffer is made, in 64 bits, so a
    // short file cannot ask for gigabytes.
    const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
    // Widened before it is negated, because the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    const std::uint64_t rowLength = PaddedRowLength(static_cast<std::uint64_t>(width), bytesPerPixel);
    const std::uint64_t available = size - dataOffset;
    // Testing rows first avoids dividing by zero for an empty image. With 5 pixels of 24 bits, 10
    // rows and 150 bytes available, each row may have 15 bytes but needs 16, so the file is
    // refused.
    if (rows != 0 && rowLength > available / rows)
        throw BadImageFormatException("Bitmap is incomplete.");
    CheckDecodedSurface(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows), bytesPerPixel,
                        "Bitmap '" + GetFileName() + "'");

    RefPtr<MemoryImageBuffer> buffer = MemoryImageBuffer::CreateUncleared(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows), bitsPerPixel);
    ImageBuffer::Unflatten(data + dataOffset, available, ByteOrder::LittleEndian, 4, *buffer);
    RefPtr<ImageBuffer> topDown = buffer;
    // A positive height means bottom row first, so the buffer is wrapped in a flipped view; for a
    // negative height the rows are already in order.
    if (height > 0)
        topDown = FlippedImageBuffer::Create(topDown);
    image = BufferImage::Create(topDown, PixelFormat::FromName(bitsPerPixel == 24 ? "bgr24" : "bgr32"));
    alphaMode = kAlphaOpaque;
}

void BmpCodec::Save(BufferImage& image)
{
    RefPtr<BufferImage> converted = image.ConvertTo(PixelFormat::FromName("bgr24"));
    RefPtr<FlippedImageBuffer> bottomUp = FlippedImageBuffer::Create(converted->GetBuffer());
    // A 5 x 2 image gives 54 + 16 x 2 = 86 bytes, the figure Load later compares with the file's
    // length.
    const std::uint64_t fileSize =
        kHeaderSize + PaddedRowLength(bottomUp->GetWidth(), 3) * std::uint64_t(bottomUp->GetHeight());
    // Width and height must also fit a signed field, since a height with its top bit set would
    // read back as top-down. The check comes before the first write, so a refused image leaves the
    // stream untouched.
    if (fileSize > 0xFFFFFFFFu || bottomUp->GetWidth() > 0x7FFFFFFFu || bottomUp->GetHeight() > 0x7FFFFFFFu)
        throw FileException("Image is too large for a bitmap file.");

    // Fields not set below stay zero, among them the compression field that Load requires to be 0.
    std::array<std::uint8_t, kHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    WriteUInt32(&header[2], static_cast<std::uint32_t>(fileSize));
    WriteUInt32(&header[10], kHeaderSize);
    WriteUInt32(&header[14], 40);
    WriteUInt32(&header[18], bottomUp->GetWidth());
    WriteUInt32(&header[22], bottomUp->GetHeight());
    WriteUInt16(&header[26], 1);
    WriteUInt16(&header[28], 24);
    WriteUInt32(&header[38], 2834);
    WriteUInt32(&header[42], 2834);

    Stream& stream = GetStream();
    if (stream.Write(header.data(), kHeaderSize) != kHeaderSize || stream.HasError())
        throw FileException("Failed writing the bitmap's file header.");
    // The row alignment of 4 must agree with PaddedRowLength, or the size in the header would be
    // wrong.
    ImageBuffer::FlattenToDisk(*bottomUp, 4, stream, ByteOrder::LittleEndian);
}

} // namespace Corvanth
