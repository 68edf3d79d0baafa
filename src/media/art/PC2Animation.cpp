/*
 * Decodes an animation section entirely in the constructor. An 8-byte header holds the frame count
 * and the bits of a float rate; 32-byte records follow, each with a 24-byte chain name and three
 * 16-bit values. The size checks all run before the first record is read, so the loop needs no
 * bounds tests of its own.
 */
#include "PC2Animation.h"

#include "core/Exceptions.h"
#include "PC2Database.h"

#include <cstring>
#include <utility>

namespace Corvanth
{

namespace
{

std::uint32_t Le32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint16_t Le16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

PC2Animation::PC2Animation(const std::uint8_t* payload, std::string name, std::size_t length)
    : ArtAnimation(std::move(name))
{
    if (!payload)
        ThrowNullPointerException("##variable");
    if (length < kHeaderSize)
        throw BadImageFormatException("Section too small to contain a valid PC2 animation.");
    const std::uint32_t count = Le32(payload);
    const std::uint32_t rateBits = Le32(payload + 4);
    float rate = 0.0f;
    std::memcpy(&rate, &rateBits, sizeof rate);
    // Written so that a NaN rate is refused too.
    if (!(rate > 0.0f))
        throw BadImageFormatException("Must have a positive framerate.");
    // The length is at least 8 here, so the subtraction cannot wrap. The match must be exact: 3
    // frames need 8 + 3 * 32 = 104 bytes.
    if (std::uint64_t{length} - kHeaderSize != std::uint64_t{count} * kFrameSize)
        throw BadImageFormatException("Section size wrong for the number of PC2 animation frames.");
    m_frames.reserve(count);
    m_frameRate = static_cast<float>(static_cast<double>(rate) * 30.0);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = payload + kHeaderSize + std::size_t{i} * kFrameSize;
        m_frames.push_back(PC2AnimationFrame{Le16(record + 24), Le16(record + 26), Le16(record + 28)});
        // A name that fills all 24 bytes has no terminating zero, so the search stops at the
        // field's end.
        const void* end = std::memchr(record, 0, PC2Section::kNameLength);
        m_imageChainName.assign(reinterpret_cast<const char*>(record),
                                end ? static_cast<const std::uint8_t*>(end) - record
                                    : PC2Section::kNameLength);
    }
}

} // namespace Corvanth
