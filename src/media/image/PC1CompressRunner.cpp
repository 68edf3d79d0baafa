/*
 * Turns 32-bit pixels into 16-bit run-length tokens and back. Compress walks the picture row by
 * row, picks a token kind from the alpha at the current pixel and appends the run and its payload
 * to the caller's vector. Decompress reads through TokenWords, whose Require keeps the cursor
 * inside the stream, and writes through Target, which clips runs to the rectangle and sets mask
 * bits. Both sides share one convention: an end-of-row token also counts the transparent pixels
 * that open the next row.
 */
#include "PC1CompressRunner.h"

#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "platform/image/ImageAlphaHitTest.h"

#include <algorithm>
#include <cstring>

namespace Corvanth::PC1
{

namespace
{

constexpr std::uint32_t kOpaqueAlpha = 0xFF000000u;

// Reports the operation when it took its threshold or more, however it ends.
class TimedOperation
{
public:
    TimedOperation(const char* description, double threshold) : m_scope(description, threshold) {}
    ~TimedOperation() { m_scope.Report(); }
    TimedOperation(const TimedOperation&) = delete;
    TimedOperation& operator=(const TimedOperation&) = delete;

private:
    ProfileScope m_scope;
};

// Copying the bytes means a source row needs no four-byte alignment.
std::uint32_t ReadPixel(const std::uint8_t* row, std::uint32_t x)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
    return pixel;
}

std::uint32_t AlphaOf(std::uint32_t pixel)
{
    return pixel >> 24;
}

// The token words of a stream in file order, read one at a time whatever their alignment.
class TokenWords
{
public:
    // Halving drops an odd last byte, so an index below m_count has both its bytes inside the
    // span.
    explicit TokenWords(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes.data()), m_count(bytes.size() / 2)
    {
    }

    std::uint16_t At(std::size_t index) const
    {
        return static_cast<std::uint16_t>(m_bytes[2 * index] | (m_bytes[2 * index + 1] << 8));
    }
    const std::uint8_t* BytesAt(std::size_t index) const { return m_bytes + 2 * index; }
    // The payload of a token must lie inside the stream: the header's length is all there is.
    void Require(std::size_t cursor, std::size_t words) const
    {
        // The subtraction cannot wrap: the decoder's cursor moves only over words already
        // required, so it stays at or below m_count.
        if (m_count - cursor < words)
            throw BadImageFormatException("PC1 is incomplete.");
    }
    std::size_t GetCount() const { return m_count; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_count;
};

// Where the decoder writes: one row of the target rectangle at a time.
class Target
{
public:
    // The pitch is rounded down to whole pixels, as Compress does with its own. The mask offsets
    // are 64-bit so that origin minus edge cannot overflow; originX 5 and left 2 give 3, so column
    // 2 marks bit 5.
    Target(std::uint8_t* destination, std::ptrdiff_t pitch, ImageAlphaHitTest* mask, std::int32_t originX,
           std::int32_t originY, std::int32_t left, std::int32_t right, std::int32_t top)
        : m_destination(destination), m_pitch(pitch & ~std::ptrdiff_t(3)), m_mask(mask),
          m_maskColumnOffset(std::int64_t(originX) - left), m_maskRowOffset(std::int64_t(originY) - top),
          m_left(left), m_right(right), m_top(top)
    {
    }

    // How many of n pixels from x lie left of the right edge.
    std::size_t Visible(std::int64_t x, std::uint32_t n) const
    {
        // With m_right 10, a run of 5 from x 8 has 2 visible pixels and one from x 12 has none.
        return x >= m_right ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(n, m_right - x));
    }
    std::uint32_t* PixelsAt(std::int64_t row, std::int64_t x) const
    {
        return reinterpret_cast<std::uint32_t*>(m_destination + (row - m_top) * m_pitch) + (x - m_left);
    }
    void Clear(std::int64_t row, std::int64_t x, std::size_t count) const
    {
        if (count != 0)
            std::memset(PixelsAt(row, x), 0, count * 4);
    }
    void ClearToRowEnd(std::int64_t row, std::int64_t x) const
    {
        if (x < m_right)
            Clear(row, x, static_cast<std::size_t>(m_right - x));
    }
    void ClearRows(std::int64_t firstRow, std::int64_t endRow) const
    {
        // A rectangle without columns may still claim four billion rows.
        if (m_right <= m_left)
            return;
        for (std::int64_t row = firstRow; row < endRow; ++row)
            ClearToRowEnd(row, m_left);
    }
    // Clips in mask coordinates: an offset of -3 with x 0 and count 5 covers columns -3 to 1, so
    // bits 0 and 1 are set.
    void MarkOpaque(std::int64_t row, std::int64_t x, std::size_t count) const
    {
        if (!m_mask)
            return;
        const std::int64_t maskRow = row + m_maskRowOffset;
        if (maskRow < 0 || maskRow >= m_mask->GetHeight())
            return;
        const std::int64_t first = std::max<std::int64_t>(x + m_maskColumnOffset, 0);
        const std::int64_t end =
            std::min<std::int64_t>(x + m_maskColumnOffset + std::int64_t(count), m_mask->GetWidth());
        for (std::int64_t column = first; column < end; ++column)
            m_mask->SetBit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(maskRow));
    }
    std::int32_t GetLeft() const { return m_left; }

private:
    std::uint8_t* m_destination;
    std::ptrdiff_t m_pitch;
    ImageAlphaHitTest* m_mask;
    std::int64_t m_maskColumnOffset;
    std::int64_t m_maskRowOffset;
    std::int32_t m_left;
    std::int32_t m_right;
    std::int32_t m_top;
};

// Appends the alpha words of count pixels: two alphas a word, the earlier pixel in the low byte.
void AppendAlphaWords(const std::uint8_t* row, std::uint32_t x, std::uint32_t count,
                      std::vector<std::uint16_t>& tokens)
{
    for (std::uint32_t i = 0; i + 1 < count; i += 2)
        tokens.push_back(static_cast<std::uint16_t>(AlphaOf(ReadPixel(row, x + i)) |
                                                    (AlphaOf(ReadPixel(row, x + i + 1)) << 8)));
    if (count % 2 != 0)
        tokens.push_back(static_cast<std::uint16_t>(AlphaOf(ReadPixel(row, x + count - 1))));
}

// Colours lose their low bits: 0xFF123456 is stored as 0x51A2, which FromColorWord turns into
// 0x103450.
void AppendColorWords(const std::uint8_t* row, std::uint32_t x, std::uint32_t count,
                      std::vector<std::uint16_t>& tokens)
{
    for (std::uint32_t i = 0; i < count; ++i)
        tokens.push_back(CompressRunner::ToColorWord(ReadPixel(row, x + i)));
}

template <typename Test>
std::uint32_t CountWhile(const std::uint8_t* row, std::uint32_t x, std::uint32_t limit, Test test)
{
    std::uint32_t count = 0;
    while (count < limit && test(AlphaOf(ReadPixel(row, x + count))))
        ++count;
    return count;
}

bool IsTransparent(std::uint32_t alpha)
{
    return alpha == 0;
}

} // namespace

// The dearest row alternates single translucent and opaque pixels: three words (token, alpha,
// colour) and two words, so 5 for 2 pixels, rounded up. On top come long runs split at kMaxCount,
// one end-of-row token per row and one end-of-image token. A 1 x 1 translucent picture needs 3 + 0
// + 1 + 1 = 5 words.
std::uint64_t CompressRunner::WorstCaseTokenCount(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t(height) * ((5 * std::uint64_t(width) + 1) / 2 + width / 8192 + 1) + 1;
}

// Example for 4 x 2 pixels, with row 0 holding opaque A and B and two transparent pixels, and row
// 1 one transparent pixel and three opaque C: 0x4002 A B, 0xC001, 0x4003 C C C, 0xC000, 0x0000.
void CompressRunner::Compress(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                              std::ptrdiff_t pitch, std::vector<std::uint16_t>& tokens)
{
    TimedOperation timing("PC1::CompressRunner::Compress", 0.1);
    tokens.reserve(tokens.size() + WorstCaseTokenCount(width, height));
    const std::ptrdiff_t rowStep = pitch & ~std::ptrdiff_t(3);
    const std::uint8_t* row = pixels;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    while (y < height)
    {
        const std::uint32_t left = width - x;
        const std::uint32_t limit = std::min<std::uint32_t>(left, kMaxCount);
        // x equals width when a run ended at the edge or the leading transparent pixels filled the
        // row. There is no pixel to read then; alpha 0 leads to the end-of-row branch, where count
        // and left are both 0.
        const std::uint32_t alpha = x == width ? 0 : AlphaOf(ReadPixel(row, x));
        if (alpha == 0)
        {
            const std::uint32_t count = CountWhile(row, x, limit, IsTransparent);
            // A transparent tail gets no token of its own, because the decoder clears the rest of
            // the row at the end-of-row token. A run cut at kMaxCount is not yet the tail: of
            // 10000 remaining pixels, 8191 are written as a run and the other 1809 are left to the
            // end of the row.
            if (count != left)
            {
                tokens.push_back(static_cast<std::uint16_t>(kTransparentRun | count));
                x += count;
                continue;
            }
            ++y;
            row += rowStep;
            x = 0;
            // After the last row, row points past the block, so there must be no look ahead.
            const std::uint32_t leading =
                y < height ? CountWhile(row, 0, std::min<std::uint32_t>(width, kMaxCount), IsTransparent) : 0;
            tokens.push_back(static_cast<std::uint16_t>(kEndOfRow | leading));
            x = leading;
        }
        else if (alpha == 255)
        {
            const std::uint32_t count = CountWhile(row, x, limit, [](std::uint32_t a) { return a == 255; });
            tokens.push_back(static_cast<std::uint16_t>(kOpaqueRun | count));
            AppendColorWords(row, x, count, tokens);
            x += count;
        }
        else
        {
            const std::uint32_t count =
                CountWhile(row, x, limit, [](std::uint32_t a) { return a != 0 && a != 255; });
            tokens.push_back(static_cast<std::uint16_t>(kTranslucentRun | count));
            AppendAlphaWords(row, x, count, tokens);
            AppendColorWords(row, x, count, tokens);
            x += count;
        }
    }
    tokens.push_back(kEndOfImage);
}

// The stream's first pixel lands at (left, top); right and bottom cut the picture off, and
// decoding stops at bottom even if no end-of-image token was read. Each pass consumes at least one
// word, so a stream without an end runs into Require's exception instead of looping on. Pixels
// written before an exception stay written.
void CompressRunner::Decompress(std::span<const std::uint8_t> tokens, std::uint8_t* destination,
                                std::ptrdiff_t pitch, ImageAlphaHitTest* mask, std::int32_t originX,
                                std::int32_t originY, std::int32_t left, std::int32_t right, std::int32_t top,
                                std::int32_t bottom)
{
    TimedOperation timing("PC1::CompressRunner::Decompress", static_cast<double>(0.02f));
    const TokenWords words(tokens);
    const Target target(destination, pitch, mask, originX, originY, left, right, top);
    // 64-bit: a stream of many runs may move x far past the right edge without wrapping.
    std::int64_t x = left;
    std::int64_t row = top;
    std::size_t cursor = 0;
    while (row < bottom)
    {
        words.Require(cursor, 1);
        const std::uint16_t word = words.At(cursor++);
        const std::uint32_t n = word & kMaxCount;
        switch (word & kKindMask)
        {
        case kTransparentRun:
            target.Clear(row, x, target.Visible(x, n));
            x += n;
            break;
        case kEndOfRow:
            target.ClearToRowEnd(row, x);
            ++row;
            x = target.GetLeft();
            // Past the last row the leading count has no destination row, and clearing it would
            // write outside the rectangle.
            if (row < bottom)
                target.Clear(row, x, target.Visible(x, n));
            x += n;
            break;
        case kOpaqueRun:
        {
            words.Require(cursor, n);
            const std::size_t visible = target.Visible(x, n);
            std::uint32_t* out = visible != 0 ? target.PixelsAt(row, x) : nullptr;
            for (std::size_t i = 0; i < visible; ++i)
                out[i] = kOpaqueAlpha | FromColorWord(words.At(cursor + i));
            // Only this token kind marks the mask; a translucent run does not, even where a stored
            // alpha is 255.
            target.MarkOpaque(row, x, visible);
            // Skips the whole payload, not just the visible part, because the next token follows
            // all n colours.
            cursor += n;
            x += n;
            break;
        }
        case kTranslucentRun:
        {
            // An odd count rounds up to a whole word, as in AppendAlphaWords: n 3 takes 2 alpha
            // words and 3 colours, 5 words in all.
            const std::size_t alphaWords = (std::size_t(n) + 1) / 2;
            words.Require(cursor, alphaWords + n);
            const std::uint8_t* alphas = words.BytesAt(cursor);
            const std::size_t colors = cursor + alphaWords;
            const std::size_t visible = target.Visible(x, n);
            std::uint32_t* out = visible != 0 ? target.PixelsAt(row, x) : nullptr;
            for (std::size_t i = 0; i < visible; ++i)
                out[i] = (std::uint32_t(alphas[i]) << 24) | FromColorWord(words.At(colors + i));
            cursor += alphaWords + n;
            x += n;
            break;
        }
        // Coverage without colour: the pixels become white with the stored alpha. Compress does
        // not emit this kind.
        case kAlphaRun:
        {
            const std::size_t alphaWords = (std::size_t(n) + 1) / 2;
            words.Require(cursor, alphaWords);
            const std::uint8_t* alphas = words.BytesAt(cursor);
            const std::size_t visible = target.Visible(x, n);
            std::uint32_t* out = visible != 0 ? target.PixelsAt(row, x) : nullptr;
            for (std::size_t i = 0; i < visible; ++i)
                out[i] = (std::uint32_t(alphas[i]) << 24) | 0x00FFFFFFu;
            cursor += alphaWords;
            x += n;
            break;
        }
        case kEndOfImage:
            // A stream may end before the rectangle is full; the rest comes out transparent, so no
            // pixel keeps its old content. The count bits are ignored here.
            target.ClearToRowEnd(row, x);
            target.ClearRows(row + 1, bottom);
            row = bottom;
            break;
        default:
            throw BadImageFormatException("Unrecognized PC2 token while decoding.");
        }
    }
}

} // namespace Corvanth::PC1
