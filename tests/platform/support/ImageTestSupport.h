#pragma once
// Helpers shared by the image tests: exception-text checks and a buffer that maps like a
// texture (its contents exist only while mapped, and a write-only map skips fetching them).

#include "platform/image/SurfaceBuffer.h"
#include "support/ExpectThrowText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// Keeps its pixels in a store that a map copies out and an unmap copies back, like a texture
// read back and uploaded. A write-only map hands out zeroed memory, as an unread texture copy is.
class FetchedBuffer : public SurfaceBuffer
{
public:
    static RefPtr<FetchedBuffer> Create(std::uint32_t width, std::uint32_t height, std::uint32_t bits)
    {
        return RefPtr<FetchedBuffer>(new FetchedBuffer(width, height, bits));
    }

    bool refuseMap = false;
    int maps = 0;
    std::vector<std::uint8_t> store;

protected:
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override
    {
        if (refuseMap)
            return false;
        ++maps;
        m_copy.assign(store.size(), 0);
        if ((mode & LockMode::WriteOnly) == 0 && !store.empty())
            std::memcpy(m_copy.data(), store.data(), store.size());
        pixels = m_copy.data();
        pitch = static_cast<std::ptrdiff_t>(GetWidth()) * GetBytesPerPixel();
        return true;
    }

    void UnmapPixels() override
    {
        if ((GetLockMode() & LockMode::ReadOnly) == 0)
            store = m_copy;
    }

private:
    FetchedBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bits)
        : SurfaceBuffer(width, height, bits), store(static_cast<std::size_t>(width) * height * (bits / 8), 0)
    {
    }

    std::vector<std::uint8_t> m_copy;
};

} // namespace Corvanth::Testing
