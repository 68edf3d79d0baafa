/*
 * Decodes one run-length coded frame into a shared pixel surface and marks its visible pixels in a
 * hit-test mask. The constructor reads the header, sets the geometry, checks that the frame fits
 * and calls Decode, which walks four parallel sections: two-bit commands, info bytes with run
 * lengths, colours and alphas. Runs are written straight into the surface when neither scaling nor
 * colour correction is needed; otherwise they collect in a block of source rows that is
 * downsampled into one surface row at a time. Transparent pixels are never written in direct mode,
 * so the surface must arrive cleared.
 */
#include "PC3Image.h"

#include "core/Exceptions.h"
#include "data/stream/MemoryStream.h"
#include "media/image/HighResDownsampler.h"
#include "PC3Stream.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/gl/SrgbAlphaCorrection.h"

#include <cstring>
#include <optional>

namespace Corvanth
{

namespace
{

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Packs the first colour byte lowest and alpha highest: bytes 11, 22, 33 (hex) with alpha 80 give
// 0x80332211.
std::uint32_t Pixel(const std::uint8_t* color, std::uint32_t alpha)
{
    return std::uint32_t{color[0]} | std::uint32_t{color[1]} << 8 | std::uint32_t{color[2]} << 16 |
           alpha << 24;
}

// Opaque pixels from packed colour bytes; the last one is read bytewise so that no read passes
// the end of the colour section.
void WriteSolid(std::uint32_t* target, const std::uint8_t* source, std::uint32_t count)
{
    std::uint32_t i = 0;
    for (; i + 1 < count; ++i, source += 3)
    {
        // Loads four bytes for a three-byte pixel. The extra one belongs to the next pixel, lands
        // in the top byte on a little-endian machine and is covered by the opaque alpha.
        std::uint32_t word;
        std::memcpy(&word, source, 4);
        target[i] = word | kOpaque;
    }
    // Runs even for a count of 0, so callers must pass at least 1; the stored length plus one
    // ensures that.
    target[i] = Pixel(source, 0) | kOpaque;
}

// Sets bits [first, end) of one mask row.
void SetBitRange(ImageAlphaHitTest& mask, std::uint32_t row, std::uint32_t first, std::uint32_t end)
{
    std::uint8_t* bits = mask.GetBits() + static_cast<std::size_t>(row) * mask.GetBytesPerRow();
    // Single bits up to a byte boundary, then whole bytes, then the remaining bits. For 5 to 30,
    // bits 5 to 7 are set singly, 8 to 23 by memset and 24 to 29 singly. The range must not be
    // reversed, because the differences are unsigned.
    while (first < end && (first & 7) != 0)
        mask.SetBit(first++, row);
    if (end - first >= 8)
    {
        std::memset(bits + first / 8, 0xFF, (end - first) / 8);
        first += (end - first) & ~7u;
    }
    while (first < end)
        mask.SetBit(first++, row);
}

} // namespace

PC3FrameHeader PC3FrameHeader::Read(MemoryStream& stream)
{
    PC3FrameHeader header;
    Stream::ReadUInt8(stream);
    PC3Stream::ReadUInt16Quad(stream, header.left, header.top, header.right, header.bottom);
    // An empty box is stored without the four section lengths, which ends its header after nine
    // bytes instead of 25.
    if (!header.IsEmpty())
    {
        header.commandLength = Stream::ReadUInt32(stream);
        header.infoLength = Stream::ReadUInt32(stream);
        header.colorLength = Stream::ReadUInt32(stream);
        header.alphaLength = Stream::ReadUInt32(stream);
    }
    return header;
}

PC3Image::PC3Image(std::uint32_t surfaceX, std::uint32_t surfaceY, std::int32_t outerWidth,
                   std::int32_t outerHeight, MemoryStream* stream, std::uint8_t* pixels, std::ptrdiff_t pitch,
                   const RefPtr<ImageAlphaHitTest>& mask, std::uint32_t scale, std::uint32_t shift, bool srgb)
    : m_mask(mask), m_surfaceX(surfaceX), m_surfaceY(surfaceY)
{
    if (!stream || !pixels || !m_mask)
        ThrowNullPointerException("##variable");
    const PC3FrameHeader header = PC3FrameHeader::Read(*stream);
    // Header coordinates are in unscaled units; widening before the multiplication keeps the
    // products exact.
    const std::uint64_t left = std::uint64_t{header.left} * scale;
    const std::uint64_t top = std::uint64_t{header.top} * scale;
    const std::uint64_t right = std::uint64_t{header.right} * scale;
    const std::uint64_t bottom = std::uint64_t{header.bottom} * scale;
    // Coordinates are at most 65535 x 255, so they fit the geometry's signed 32 bits.
    SetGeometry(outerWidth, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom), outerHeight,
                static_cast<std::int32_t>(scale));
    // An empty frame still has its geometry set, but touches neither pixels nor mask.
    if (right <= left || bottom <= top)
        return;
    const std::uint64_t outputWidth = right - left;
    const std::uint64_t outputHeight = bottom - top;
    // The box's top left corner lands on the surface position, so only its size counts here. The
    // mask stands for the surface's extent: the pixel buffer must cover at least the same width
    // and height.
    if (std::uint64_t{surfaceX} + outputWidth > m_mask->GetWidth() ||
        std::uint64_t{surfaceY} + outputHeight > m_mask->GetHeight())
        throw FileException("Frame outside its surface.");
    // The coded image is larger than the output by the shift: an output width of 100 with shift 1
    // is decoded as 200 pixels per row.
    Decode(*stream, header, static_cast<std::uint32_t>(outputWidth << shift),
           static_cast<std::uint32_t>(outputHeight << shift), pixels, pitch, shift, srgb);
}

void PC3Image::Decode(MemoryStream& stream, const PC3FrameHeader& header, std::uint32_t width,
                      std::uint32_t height, std::uint8_t* pixels, std::ptrdiff_t pitch, std::uint32_t shift,
                      bool srgb)
{
    // The sections lie one behind another in this order, so the Consume calls must not be
    // rearranged.
    const std::uint8_t* commands = stream.Consume(header.commandLength);
    const std::uint8_t* infos = stream.Consume(header.infoLength);
    const std::uint8_t* colors = stream.Consume(header.colorLength);
    const std::uint8_t* alphas = stream.Consume(header.alphaLength);
    const std::uint64_t commandCount = std::uint64_t{header.commandLength} * 4;
    const std::uint64_t infoLength = header.infoLength;
    const std::uint64_t colorLength = header.colorLength;
    const std::uint64_t alphaLength = header.alphaLength;

    // This many source rows make one output row, for example 4 for a shift of 2.
    const std::uint32_t blockRows = 1u << shift;
    const std::uint32_t outputWidth = width >> shift;
    auto surfaceRow = [&](std::uint32_t row)
    {
        // The pitch counts bytes and is signed, so the row is found on the byte pointer; the
        // column is added after the cast, in pixels.
        return reinterpret_cast<std::uint32_t*>(pixels +
                                                static_cast<std::ptrdiff_t>(m_surfaceY + row) * pitch) +
               m_surfaceX;
    };
    // At full resolution without colour correction the runs go straight into the surface.
    const bool direct = shift == 0 && !srgb;
    std::optional<HighResDownsampler> downsampler;
    // Also used at shift 0 when colour correction is on, where a block is a single row.
    if (!direct)
        downsampler.emplace(width, blockRows, shift);
    const std::uint8_t* correction = srgb ? SrgbAlphaCorrection::GetTable() : nullptr;
    std::uint32_t* block = direct ? surfaceRow(0) : downsampler->GetSourceBlock();

    auto flush = [&](std::uint32_t outputRow)
    {
        // At full resolution the runs marked the mask as they were written.
        if (direct)
            return;
        std::uint32_t* target = surfaceRow(outputRow);
        downsampler->Downsample(correction, reinterpret_cast<std::uint8_t*>(target), pitch);
        // Transparent runs write nothing, so pixels left from this block would show through in the
        // next one.
        downsampler->ClearSourceBlock();
        const std::uint32_t maskRow = m_surfaceY + outputRow;
        for (std::uint32_t column = 0; column < outputWidth; ++column)
            if (target[column] != 0)
                m_mask->SetBit(m_surfaceX + column, maskRow);
    };

    std::uint32_t* row = block;
    // The cursors are 64 bits wide so that adding a run length cannot wrap past the limit checks
    // below.
    std::uint64_t command = 0;
    std::uint64_t info = 0;
    std::uint64_t color = 0;
    std::uint64_t alpha = 0;
    std::uint64_t x = 0;
    std::uint32_t rowsDone = 0;
    std::uint32_t blockRow = 0;
    for (;;)
    {
        if (command == commandCount)
            throw FileException("No more commands.");
        // Four commands share a byte, lowest bits first: command 5 sits in byte 1, bits 2 and 3.
        const unsigned code = (commands[command >> 2] >> ((command & 3) * 2)) & 3u;
        ++command;
        switch (code)
        {
        case 0:
            if (info >= infoLength)
                throw FileException("Info past the end (Tr).");
            // Lengths are stored less one, so a byte covers 1 to 256 pixels. The skip may pass the
            // row's end; x is tested only when a run writes pixels.
            x += std::uint64_t{infos[info++]} + 1;
            break;
        case 1:
        {
            if (info >= infoLength)
                throw FileException("Info past the end (TL).");
            const std::uint32_t count = std::uint32_t{infos[info++]} + 1;
            // All limits are tested before the first write, so a run that does not fit leaves no
            // pixels behind.
            if (color + 3 * count > colorLength)
                throw FileException("Color past the end (TL).");
            if (alpha + count > alphaLength)
                throw FileException("Alpha past the end (TL).");
            if (x + count > width)
                throw FileException("Pixels out of range (TL).");
            const std::uint8_t* source = colors + color;
            std::uint32_t* target = row + x;
            for (std::uint32_t i = 0; i < count; ++i, source += 3)
            {
                const std::uint32_t a = alphas[alpha + i];
                // Colour with zero alpha adds light without covering what lies beneath; one such
                // pixel switches the whole image to the additive mode.
                if (a == 0 && (source[0] | source[1] | source[2]) != 0)
                    m_alphaMode = AlphaMode::PremultipliedAdditive;
                target[i] = Pixel(source, a);
                if (direct && target[i] != 0)
                    m_mask->SetBit(m_surfaceX + static_cast<std::uint32_t>(x) + i, m_surfaceY + rowsDone);
            }
            color += 3 * count;
            alpha += count;
            x += count;
            break;
        }
        // Opaque runs take no bytes from the alpha section.
        case 2:
        {
            if (info >= infoLength)
                throw FileException("Info past the end (S).");
            const std::uint32_t count = std::uint32_t{infos[info++]} + 1;
            if (color + 3 * count > colorLength)
                throw FileException("Color past the end (S).");
            if (x + count > width)
                throw FileException("Pixels out of range (S).");
            WriteSolid(row + x, colors + color, count);
            // Every pixel of the run is opaque and therefore non-zero, so the mask range is set
            // without looking at the pixels.
            if (direct)
                SetBitRange(*m_mask, m_surfaceY + rowsDone, m_surfaceX + static_cast<std::uint32_t>(x),
                            m_surfaceX + static_cast<std::uint32_t>(x) + count);
            color += 3 * count;
            x += count;
            break;
        }
        default:
            ++rowsDone;
            if (++blockRow == blockRows)
            {
                // With two source rows per block, finishing row 4 flushes output row 1.
                flush(rowsDone / blockRows - 1);
                blockRow = 0;
                // The height is a multiple of the block rows, so the last row always completes a
                // block. Returning here matters because no info byte for a further row is
                // expected.
                if (rowsDone == height)
                    return;
                // Direct mode moves on to the next surface row, while block mode starts again at
                // the top of the same block.
                row = direct ? surfaceRow(rowsDone) : block;
            }
            else
            {
                row += width;
            }
            if (info >= infoLength)
                throw FileException("Info past the end (NL).");
            // The start column is stored as it is, not less one: 0 begins at the left edge.
            x = infos[info++];
            break;
        }
    }
}

std::size_t PC3Image::GetExternalSize() const
{
    // Counts the mask in full, and the buffer image only if one is present.
    std::size_t size = m_mask->GetSize() + m_mask->GetExternalSize();
    if (m_bufferImage)
        size += m_bufferImage->GetSize() + m_bufferImage->GetExternalSize();
    return size;
}

bool PC3Image::HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    return m_mask->HitTest(x, y, width, height);
}

} // namespace Corvanth
