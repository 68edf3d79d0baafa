#pragma once
// An image buffer whose pixels live in an SDL software surface (the window icon). Locked by any
// thread through ImageBuffer::Lock.

#include "SurfaceBuffer.h"

struct SDL_Surface;
struct SDL_PixelFormat;

namespace Corvanth
{

class PixelFormat;

class SdlBuffer : public SurfaceBuffer
{
public:
    // A surface with the format's colour masks and pixel size; its alpha mask is not passed.
    // Failure throws "Unable to create video surface: " and SDL's text.
    SdlBuffer(HeapKey, std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format);
    // Takes the surface over; its size and pixel size come from it.
    SdlBuffer(HeapKey, SDL_Surface* surface, const SDL_PixelFormat* format);
    ~SdlBuffer() override;

    std::size_t GetSize() const override { return sizeof(SdlBuffer); }

    // Clears [left, right) x [top, bottom) to pixel value 0; an empty rectangle does nothing.
    void ClearRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    SDL_Surface* GetSurface() const { return m_surface; }

protected:
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override;
    void UnmapPixels() override;

private:
    void CheckNotDisposed() const;

    SDL_Surface* m_surface = nullptr;
};

} // namespace Corvanth
