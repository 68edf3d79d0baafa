#pragma once
// The base of the image buffers that OpenGL draws from or into: always 32 bits per pixel, in one
// of the formats "gl-rgba8", "gl-srgba8" and "gl-lrgba8". Main thread only (the thread that owns
// the OpenGL context).

#include "platform/image/PixelFormat.h"
#include "platform/image/SurfaceBuffer.h"

#include <cstdint>

namespace Corvanth
{

class SdlGLBuffer : public SurfaceBuffer
{
public:
    virtual std::uint32_t GetTextureWidth() const = 0;
    virtual std::uint32_t GetTextureHeight() const = 0;
    // The texture coordinate of one texel (1 / texture size); 0 for a buffer that is no texture.
    virtual float GetUScale() const = 0;
    virtual float GetVScale() const = 0;

    // The OpenGL texture target and name; a buffer without a texture throws
    // InvalidOperationException "The SdlGLBuffer has already been disposed of.".
    virtual std::uint32_t GetTextureTarget() const;
    virtual std::uint32_t GetTextureName() const;
    // Whether the texture stores sRGB-encoded colours.
    virtual bool IsSrgb() const { return false; }

    // Enables the texture's target and binds the texture; the other undoes both.
    void BindTexture() const;
    void UnbindTexture() const;

    // Whether the format is one of the three OpenGL formats (compared by PixelFormat equality).
    static bool IsGLFormat(const PixelFormat& format);

protected:
    // A null format throws NullPointerException; any other than the three OpenGL formats throws
    // InvalidOperationException.
    SdlGLBuffer(std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format);

    [[noreturn]] static void ThrowDisposed();
};

} // namespace Corvanth
