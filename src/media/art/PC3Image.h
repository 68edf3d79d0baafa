#pragma once
// One frame of a PC3 image chain. Its constructor decodes the frame's run-length commands from
// the chain member, reduces them to the display resolution and writes the pixels into the chain's
// shared surface, marking the visible ones in the chain's hit mask; the frame then only knows
// where its pixels lie. Built on the art worker while the surface is locked; read on the main
// thread once the chain is finished.

#include "core/RefCounted.h"
#include "platform/image/Image.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class BufferImage;
class ImageAlphaHitTest;
class MemoryStream;

// The header of a frame in a chain member: the bounding box in logical units (right and bottom
// exclusive) and the lengths of the four sections, 0 for an empty box.
struct PC3FrameHeader
{
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
    std::uint32_t commandLength = 0;
    std::uint32_t infoLength = 0;
    std::uint32_t colorLength = 0;
    std::uint32_t alphaLength = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    std::uint64_t GetSectionBytes() const
    {
        return std::uint64_t{commandLength} + infoLength + colorLength + alphaLength;
    }
    static PC3FrameHeader Read(MemoryStream& stream);
};

class PC3Image final : public Image
{
public:
    // The stream stands at the frame. A null stream, pixel pointer or mask throws the argument-null
    // error; decoding errors are FileExceptions ("No more commands.", "Pixels out of range (S).",
    // ...), pixels outside the mask's (the surface's) size "Frame outside its surface.".
    PC3Image(std::uint32_t surfaceX, std::uint32_t surfaceY, std::int32_t outerWidth,
             std::int32_t outerHeight, MemoryStream* stream, std::uint8_t* pixels, std::ptrdiff_t pitch,
             const RefPtr<ImageAlphaHitTest>& mask, std::uint32_t scale, std::uint32_t shift, bool srgb);

    std::string_view GetTypeName() const override { return "PC3 image"; }
    std::size_t GetSize() const override { return sizeof(PC3Image); }
    std::size_t GetExternalSize() const override;
    int GetAlphaMode() const override { return m_alphaMode; }
    BufferImage* GetBufferImage() override { return m_bufferImage.Get(); }
    std::int32_t GetOriginX() override { return static_cast<std::int32_t>(m_surfaceX); }
    std::int32_t GetOriginY() override { return static_cast<std::int32_t>(m_surfaceY); }
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

    // The chain's texture, shared by all its frames.
    void SetBufferImage(const RefPtr<BufferImage>& image) { m_bufferImage = image; }

private:
    ~PC3Image() override = default;

    void Decode(MemoryStream& stream, const PC3FrameHeader& header, std::uint32_t width, std::uint32_t height,
                std::uint8_t* pixels, std::ptrdiff_t pitch, std::uint32_t shift, bool srgb);

    RefPtr<ImageAlphaHitTest> m_mask;
    int m_alphaMode = AlphaMode::Premultiplied;
    std::uint32_t m_surfaceX;
    std::uint32_t m_surfaceY;
    RefPtr<BufferImage> m_bufferImage;
};

} // namespace Corvanth
