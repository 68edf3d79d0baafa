#pragma once
// The window's back buffer as an image buffer (the video window's render target): locking reads
// the frame back, top row first, unlocking draws it back. Meant for screenshots and other rare
// reads. Main thread only (the context's thread).

#include "SdlGLBuffer.h"

#include <memory>

namespace Corvanth
{

class GLWindowBuffer : public SdlGLBuffer
{
public:
    GLWindowBuffer(HeapKey, std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format);

    std::size_t GetSize() const override { return sizeof(GLWindowBuffer); }
    std::size_t GetExternalSize() const override { return static_cast<std::size_t>(GetByteSize()); }

    std::uint32_t GetTextureWidth() const override { return GetWidth(); }
    std::uint32_t GetTextureHeight() const override { return GetHeight(); }
    float GetUScale() const override { return 0.0f; }
    float GetVScale() const override { return 0.0f; }

protected:
    // Hands out the top row with a negative pitch: OpenGL delivers the bottom row first.
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override;
    // Draws the pixels back at raster position (0, height), which the caller's projection maps to
    // the bottom left of the window.
    void UnmapPixels() override;

private:
    std::unique_ptr<std::uint8_t[]> m_scratch;
};

} // namespace Corvanth
