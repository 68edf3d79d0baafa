/*
 * Decodes one animation record from a stream into a vector of frames and answers per-frame queries
 * from it. The record starts with an image chain name, a frame time, a flag word and a frame
 * count; the flags apply to the whole record, so its frames all carry the same optional fields.
 * Matrices are held by index into a shared table, which must already contain those the record
 * names when the constructor runs.
 */
#include "PC3Animation.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ArtArchive.h"
#include "PC3Stream.h"

#include <utility>

namespace Corvanth
{

namespace
{

constexpr std::uint16_t kHasImage = 1u << 0;
constexpr std::uint16_t kHasMatrix = 1u << 1;
constexpr std::uint16_t kHasOffset = 1u << 2;
constexpr std::uint16_t kHasEvent = 1u << 3;
constexpr std::uint16_t kHasExtra = 1u << 4;
constexpr std::uint16_t kHasValue = 1u << 5;

} // namespace

// The identity at index 0 serves frames without a stored matrix, whose index keeps its default of
// 0.
FrameMatrixTable::FrameMatrixTable() : m_matrices{Matrix4::Identity()} {}

PC3Animation::PC3Animation(std::string name, Stream& stream, FrameMatrixTable* matrices, ArtArchive* archive)
    : ArtAnimation(std::move(name)), m_archive(archive), m_matrices(matrices)
{
    if (!m_matrices || !m_archive)
        ThrowNullPointerException("##variable");
    m_imageChainName = PC3Stream::ReadShortString(stream);
    const float frameTime = Stream::ReadFloat(stream);
    // The record stores seconds per frame, so 0.04 becomes a rate of 25.
    m_frameRate = static_cast<float>(1.0 / static_cast<double>(frameTime));
    const std::uint16_t flags = Stream::ReadUInt16(stream);
    const std::uint16_t count = Stream::ReadUInt16(stream);
    m_frames.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        PC3AnimationFrame frame;
        // Without a stored image number a frame shows the image at its own position: frame 3 uses
        // image 3.
        frame.image = index;
        if (flags & kHasImage)
            frame.image = Stream::ReadUInt16(stream);
        if (flags & kHasMatrix)
        {
            frame.matrix = Stream::ReadUInt16(stream);
            // Refused here so that no frame can name a matrix the table does not hold.
            if (frame.matrix >= m_matrices->GetCount())
                throw FileException("Bad matrix index.");
        }
        if (flags & kHasOffset)
        {
            frame.offsetX = static_cast<float>(Stream::ReadInt16(stream));
            frame.offsetY = static_cast<float>(Stream::ReadInt16(stream));
        }
        if (flags & kHasEvent)
            frame.event = PC3Stream::ReadShortString(stream);
        if (flags & kHasExtra)
        {
            // Read only to keep the stream in step with the fields behind it.
            Stream::ReadUInt16(stream);
            frame.extra.integer1 = Stream::ReadInt16(stream);
            frame.extra.integer2 = Stream::ReadInt16(stream);
            for (float& value : frame.extra.values)
                value = Stream::ReadFloat(stream);
        }
        if (flags & kHasValue)
            frame.value = Stream::ReadInt32(stream);
        m_frames.push_back(std::move(frame));
    }
}

Matrix4 PC3Animation::GetFrameMatrix(std::uint32_t frame) const
{
    // Both lookups use at(), so a frame number past the end throws std::out_of_range.
    return m_matrices->Get(m_frames.at(frame).matrix);
}

void PC3Animation::GetFrameOffset(std::uint32_t frame, float& x, float& y) const
{
    x = m_frames.at(frame).offsetX;
    y = m_frames.at(frame).offsetY;
}

void PC3Animation::Trace()
{
    GC::AddRoot(m_archive);
    GC::AddRoot(m_matrices);
}

} // namespace Corvanth
