#pragma once
// A scope that holds one reference to an image buffer and one lock on it, so that every path out
// of an operation unlocks. Lives on the stack of the thread that locked.

#include "core/RefCounted.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class ImageBuffer;

class ImageBufferLock
{
public:
    ImageBufferLock() = default;
    // The context names the operation in the failure text; it may be null.
    ImageBufferLock(ImageBuffer& buffer, const char* context, std::uint32_t mode);
    ImageBufferLock(const ImageBufferLock&) = delete;
    ImageBufferLock& operator=(const ImageBufferLock&) = delete;
    ~ImageBufferLock();

    // Releases what it held, then locks; a refused map throws InvalidOperationException
    // "Failed to lock buffer (" + context + ")." or "Failed to lock buffer.".
    void Acquire(ImageBuffer& buffer, const char* context, std::uint32_t mode);
    void Release();

    std::uint8_t* GetPixels() const { return m_pixels; }
    std::ptrdiff_t GetPitch() const { return m_pitch; }

private:
    RefPtr<ImageBuffer> m_buffer;
    std::uint8_t* m_pixels = nullptr;
    std::ptrdiff_t m_pitch = 0;
};

} // namespace Corvanth
