/*
 * Reads and writes 8-bit RGB and RGBA pictures through libpng, by way of memory. Load checks the
 * signature, header, size and amount of compressed data before it makes a pixel buffer, then lets
 * libpng fill the locked rows and premultiplies unless the codec was built for premultiplied
 * files. Save goes the other way, collects the encoded file in a growing buffer and hands it to
 * the stream in one write. ReadStructs and WriteStructs own what libpng allocates, so an exception
 * thrown after a failed call still frees it.
 */
#include "PngCodec.h"

#include "core/Exceptions.h"
#include "data/stream/Stream.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "SurfaceBudget.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace Corvanth
{

namespace
{

// libpng reports failures by calling back and never returning, so every call into it runs inside
// one of the small functions below: each sets the jump point first and holds nothing that needs
// destroying, and the C++ code around them owns the memory.

struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

struct MemoryWriter
{
    // Grown with realloc, so it has to be released with std::free, which WriteStructs does.
    std::uint8_t* data;
    std::size_t size;
    std::size_t capacity;
};

void ReportError(png_structp png, png_const_charp)
{
    // Lands at the setjmp of the small function that called libpng, which is still running. The
    // message is dropped, so callers throw their own text.
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap, and png_error does not return to
    // the copy below.
    if (count > reader->size - reader->position)
        png_error(png, "PNG read error (from a memory buffer).");
    std::memcpy(destination, reader->data + reader->position, count);
    reader->position += count;
}

void WriteToMemory(png_structp png, png_bytep source, png_size_t count)
{
    auto* writer = static_cast<MemoryWriter*>(png_get_io_ptr(png));
    if (count > writer->capacity - writer->size)
    {
        // Doubles until the block fits: with size 60000 and capacity 65536, a block of 100000
        // needs 160000 bytes, so capacity goes to 131072 and then 262144.
        std::size_t capacity = writer->capacity < 65536 ? 65536 : writer->capacity;
        while (capacity - writer->size < count)
        {
            if (capacity > SIZE_MAX / 2)
                png_error(png, "PNG write buffer too large.");
            capacity *= 2;
        }
        auto* grown = static_cast<std::uint8_t*>(std::realloc(writer->data, capacity));
        if (!grown)
            png_error(png, "Out of memory writing PNG.");
        // Stored only after success: when realloc fails the old block stays valid, and
        // writer->data still names it for WriteStructs to free.
        writer->data = grown;
        writer->capacity = capacity;
    }
    std::memcpy(writer->data + writer->size, source, count);
    writer->size += count;
}

void FlushNothing(png_structp) {}

struct PngHeader
{
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int channels;
};

enum class HeaderResult
{
    Ok,
    ReadFailed,
    NoHeader,
};

HeaderResult ReadHeader(png_structp png, png_infop info, MemoryReader* reader, PngHeader* header)
{
    // The jump point is good only while this function is on the stack, which is why ReadRows and
    // WriteRows set their own.
    if (setjmp(png_jmpbuf(png)))
        return HeaderResult::ReadFailed;
    // libpng keeps this pointer and uses it again in ReadRows, so the reader must live until the
    // rows are read. Reading starts at byte 0, since the signature test in Load consumed nothing.
    png_set_read_fn(png, reader, ReadFromMemory);
    png_read_info(png, info);
    int interlace = 0;
    if (png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
                     &interlace, nullptr, nullptr) == 0)
        return HeaderResult::NoHeader;
    header->channels = png_get_channels(png, info);
    return HeaderResult::Ok;
}

bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Also makes the several passes of an interlaced file over the same rows. No conversion is
    // requested, so a row receives width times channels bytes, which Load has matched to its
    // buffer.
    png_read_image(png, rows);
    return true;
}

bool WriteRows(png_structp png, png_infop info, MemoryWriter* writer, png_uint_32 width, png_uint_32 height,
               int colorType, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, writer, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only lends the row pointers; the caller's vector and image lock must last until
    // png_write_png has returned.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

class ReadStructs
{
public:
    ReadStructs()
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, IgnoreWarning);
        if (m_png)
        {
            m_info = png_create_info_struct(m_png);
            m_endInfo = png_create_info_struct(m_png);
        }
        if (!m_png || !m_info || !m_endInfo)
        {
            // The destructor does not run for an object whose constructor throws, so partly made
            // structs are freed here.
            Destroy();
            throw BadImageFormatException("Unable to read PNG file.");
        }
    }
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
    ~ReadStructs() { Destroy(); }

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    void Destroy()
    {
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, m_endInfo ? &m_endInfo : nullptr);
    }

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_infop m_endInfo = nullptr;
};

class WriteStructs
{
public:
    WriteStructs()
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, IgnoreWarning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
        {
            Destroy();
            throw BadImageFormatException("Unable to write PNG file.");
        }
    }
    WriteStructs(const WriteStructs&) = delete;
    WriteStructs& operator=(const WriteStructs&) = delete;
    ~WriteStructs() { Destroy(); }

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }
    // The encoded bytes belong to this object, so Save has to finish with them before it goes out
    // of scope.
    MemoryWriter& Writer() { return m_writer; }

private:
    void Destroy()
    {
        if (m_png)
            png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
        std::free(m_writer.data);
        m_writer = MemoryWriter{nullptr, 0, 0};
    }

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    MemoryWriter m_writer{nullptr, 0, 0};
};

// Deflate turns at most two bits into one 258-byte match, so image data can expand at most 1032
// times; a little slack covers the stream and block headers.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kInflateSlack = 1024;

// The bytes of image-data chunks actually present in the file, stopping at the first chunk that
// runs past the end.
std::uint64_t CountImageDataBytes(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t total = 0;
    // Skips the signature. The caller must have checked that size is at least 8, or size -
    // position would wrap.
    std::uint64_t position = 8;
    while (size - position >= 8)
    {
        const std::uint8_t* chunk = data + position;
        const std::uint64_t length = (std::uint64_t(chunk[0]) << 24) | (std::uint64_t(chunk[1]) << 16) |
                                     (std::uint64_t(chunk[2]) << 8) | chunk[3];
        const std::uint64_t available = size - position - 8;
        // A chunk that is cut off counts only with the bytes present, whatever its length field
        // claims.
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0)
            total += length < available ? length : available;
        if (length + 4 > available)
            break;
        // Eight bytes of length and type, the data and a four-byte checksum: a chunk with 13 data
        // bytes moves position from 8 to 33.
        position += 8 + length + 4;
        if (position > size)
            break;
    }
    return total;
}

} // namespace

// The flag says that the file's colours are already multiplied by alpha: Load then skips
// Premultiply and Save skips Unpremultiply.
PngCodec::PngCodec(bool premultiplied) : m_premultiplied(premultiplied) {}

// image is assigned only in the last step, so a failed load leaves it as it was, whereas alphaMode
// may already have changed when reading the rows fails.
void PngCodec::Load(RefPtr<BufferImage>& image, const ImageLoadOptions&, std::int32_t& alphaMode)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ReadWholeFile(data, size);
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        throw BadImageFormatException("File is not a valid PNG image.");

    ReadStructs structs;
    MemoryReader reader{data, size, 0};
    PngHeader header{};
    switch (ReadHeader(structs.Png(), structs.Info(), &reader, &header))
    {
    case HeaderResult::Ok:
        break;
    case HeaderResult::ReadFailed:
        throw BadImageFormatException("Unable to read PNG file.");
    case HeaderResult::NoHeader:
        throw BadImageFormatException("Unable to read PNG IHDR chunk.");
    }
    const bool rgb = header.channels == 3 && header.colorType == PNG_COLOR_TYPE_RGB;
    const bool rgba = header.channels == 4 && header.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    // Palette, grey and 16-bit files stop here, because no libpng conversion is set up and the
    // rows are stored as they come.
    if (header.width < 1 || header.height < 1 || header.bitDepth != 8 || (!rgb && !rgba))
        throw BadImageFormatException("PNG file uses unsupported features.");
    const std::string name = "PNG '" + GetFileName() + "'";
    if (header.width > kMaxSide || header.height > kMaxSide)
        throw BadImageFormatException(name + " is too large: " + std::to_string(header.width) + " x " +
                                      std::to_string(header.height) + " pixels, more than " +
                                      std::to_string(kMaxSide) + " on a side.");
    const std::uint32_t bytesPerPixel = rgba ? 4 : 3;
    CheckDecodedSurface(header.width, header.height, bytesPerPixel, name);

    // A header may claim far more pixels than its data can hold; such a file is refused before
    // the pixel buffer is made, as it would fail once the data ran out.
    const std::uint64_t rawBytes =
        std::uint64_t(header.height) * (std::uint64_t(header.width) * bytesPerPixel + 1);
    // Each row has one filter byte in front of its pixels, so 1000 x 1000 RGBA unpacks to 4001000
    // bytes. At 1032 to 1 plus the slack, that takes at least 3876 bytes of image data; with 3875
    // the file is refused.
    if (CountImageDataBytes(data, size) * kMaxInflateRatio + kInflateSlack < rawBytes)
        throw BadImageFormatException("Unable to read PNG file.");

    alphaMode =
        rgba ? (m_premultiplied ? kAlphaPremultipliedColoredTransparent : kAlphaPremultiplied) : kAlphaOpaque;
    RefPtr<MemoryImageBuffer> buffer =
        MemoryImageBuffer::CreateUncleared(header.width, header.height, bytesPerPixel * 8);
    {
        ImageBufferLock lock(*buffer, "PNG PerformLoad", LockMode::WriteOnly);
        // Lives out here because a libpng jump inside ReadRows would skip the vector's destructor
        // there.
        std::vector<png_bytep> rows(header.height);
        for (std::uint32_t y = 0; y < header.height; ++y)
            rows[y] = lock.GetPixels() + static_cast<std::ptrdiff_t>(y) * lock.GetPitch();
        if (!ReadRows(structs.Png(), rows.data()))
            throw BadImageFormatException("Unable to read PNG file.");
    }
    RefPtr<BufferImage> result =
        BufferImage::Create(buffer, PixelFormat::FromName(rgba ? "rgba32" : "rgb24"));
    if (!m_premultiplied)
        result->Premultiply();
    image = std::move(result);
}

void PngCodec::Save(BufferImage& image)
{
    const bool hasAlpha = image.GetFormat()->HasAlpha();
    RefPtr<BufferImage> converted = image.ConvertTo(PixelFormat::FromName(hasAlpha ? "rgba32" : "rgb24"));
    if (!m_premultiplied && hasAlpha)
    {
        // If ConvertTo handed back image itself, unpremultiplying it would change the caller's
        // pixels, so a clone is used instead.
        if (converted.Get() == &image)
            converted = BufferImage::Create(ImageBuffer::Clone(*image.GetBuffer()), converted->GetFormat());
        converted->Unpremultiply();
    }

    const std::uint32_t width = converted->GetWidth();
    const std::uint32_t height = converted->GetHeight();
    WriteStructs structs;
    {
        ImageBufferLock lock(*converted->GetBuffer(), "PNG Save", LockMode::ReadOnly);
        std::vector<png_bytep> rows(height);
        for (std::uint32_t y = 0; y < height; ++y)
            rows[y] = lock.GetPixels() + static_cast<std::ptrdiff_t>(y) * lock.GetPitch();
        if (!WriteRows(structs.Png(), structs.Info(), &structs.Writer(), width, height,
                       hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rows.data()))
            throw BadImageFormatException("Unable to write PNG file.");
    }

    const MemoryWriter& written = structs.Writer();
    Stream& stream = GetStream();
    // The size test comes first because Write is given a 32-bit count and the cast would cut a
    // larger size short. Nothing is written to the stream until encoding has succeeded.
    if (written.size > 0xFFFFFFFFu ||
        stream.Write(written.data, static_cast<std::uint32_t>(written.size)) != written.size ||
        stream.HasError())
        throw FileException("Failed writing the PNG out to disk.");
}

} // namespace Corvanth
