/*
 * Wraps an SDL surface, either created from a PixelFormat or taken over from the caller, as a
 * lockable image buffer. MapPixels locks the surface and hands out its memory and row pitch, and
 * UnmapPixels must follow a successful mapping to unlock it. Both, like ClearRectangle, first
 * check that a surface is held. The destructor frees the surface in either case, so a caller who
 * handed one in must not free it.
 */
#include "SdlBuffer.h"

#include "core/Exceptions.h"
#include "PixelFormat.h"

#include <SDL.h>
#include <string>

namespace Corvanth
{

namespace
{

std::uint32_t BitsOf(const RefPtr<PixelFormat>& format)
{
    // Runs while the base class is being initialised, so a null format throws before the
    // constructor body reads its masks.
    if (!format)
        ThrowNullPointerException("##variable");
    return format->GetBitsPerPixel();
}

std::uint32_t WidthOf(const SDL_Surface* surface, const SDL_PixelFormat* format)
{
    if (!surface || !format)
        ThrowNullPointerException("##variable");
    return static_cast<std::uint32_t>(surface->w);
}

} // namespace

SdlBuffer::SdlBuffer(HeapKey, std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format)
    : SurfaceBuffer(width, height, BitsOf(format))
{
    // The alpha mask stays 0, so the surface has no alpha channel.
    m_surface = SDL_CreateRGBSurface(0, static_cast<int>(width), static_cast<int>(height),
                                     static_cast<int>(GetBytesPerPixel() * 8), format->GetMask(Channel::Red),
                                     format->GetMask(Channel::Green), format->GetMask(Channel::Blue), 0);
    if (!m_surface)
        throw InvalidOperationException(std::string("Unable to create video surface: ") + SDL_GetError());
    // The pixel size is taken from the surface SDL made, so the base's figure matches the memory
    // MapPixels exposes.
    SetBitsPerPixel(m_surface->format->BitsPerPixel);
}

SdlBuffer::SdlBuffer(HeapKey, SDL_Surface* surface, const SDL_PixelFormat* format)
    : SurfaceBuffer(WidthOf(surface, format), static_cast<std::uint32_t>(surface->h), format->BitsPerPixel),
      m_surface(surface)
{
}

SdlBuffer::~SdlBuffer()
{
    if (m_surface)
        SDL_FreeSurface(m_surface);
}

void SdlBuffer::CheckNotDisposed() const
{
    if (!m_surface)
        throw InvalidOperationException("The SdlBuffer has already been disposed of.");
}

bool SdlBuffer::MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t)
{
    CheckNotDisposed();
    // On failure the output arguments stay untouched, and there is no lock to undo.
    if (SDL_LockSurface(m_surface) < 0)
        return false;
    // Read only after locking, because SDL guarantees the pixel pointer only while a surface that
    // needs locking is locked.
    pixels = static_cast<std::uint8_t*>(m_surface->pixels);
    pitch = m_surface->pitch;
    return true;
}

void SdlBuffer::UnmapPixels()
{
    CheckNotDisposed();
    SDL_UnlockSurface(m_surface);
}

void SdlBuffer::ClearRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    CheckNotDisposed();
    // Left 4 with right 4 gives width 0 and returns here, as do reversed edges.
    if (right - left < 1 || bottom - top < 1)
        return;
    SDL_Rect rectangle{left, top, right - left, bottom - top};
    SDL_FillRect(m_surface, &rectangle, 0);
}

} // namespace Corvanth
