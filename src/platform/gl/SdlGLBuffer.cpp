/*
 * Checks the pixel format of an OpenGL image buffer while it is being built, and supplies the
 * texture handling its subclasses share. Binding asks the virtual target and name getters, so a
 * subclass with a texture overrides the name getter; the one here only throws.
 */
#include "SdlGLBuffer.h"

#include "core/Exceptions.h"
#include "GLContext.h"
#include "GLFunctions.h"

namespace Corvanth
{

namespace
{

// Runs inside the base-class initializer, so a null or unsupported format throws before
// SurfaceBuffer is constructed.
std::uint32_t CheckedWidth(std::uint32_t width, const RefPtr<PixelFormat>& format)
{
    if (!format)
        ThrowNullPointerException("##variable");
    if (!SdlGLBuffer::IsGLFormat(*format))
        throw InvalidOperationException(
            "SdlGLBuffer only works with the gl-rgba8, gl-srgba8, and gl-lrgba8 formats.");
    return width;
}

} // namespace

SdlGLBuffer::SdlGLBuffer(std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format)
    : SurfaceBuffer(CheckedWidth(width, format), height, 32)
{
}

bool SdlGLBuffer::IsGLFormat(const PixelFormat& format)
{
    for (const char* name : {"gl-rgba8", "gl-srgba8", "gl-lrgba8"})
        if (format.Equals(*PixelFormat::FromName(name)))
            return true;
    return false;
}

void SdlGLBuffer::ThrowDisposed()
{
    throw InvalidOperationException("The SdlGLBuffer has already been disposed of.");
}

std::uint32_t SdlGLBuffer::GetTextureTarget() const
{
    return GL_TEXTURE_2D;
}

std::uint32_t SdlGLBuffer::GetTextureName() const
{
    ThrowDisposed();
}

void SdlGLBuffer::BindTexture() const
{
    GLContext::Require();
    // Fetched before Enable: if it throws, the target has not been switched on.
    const std::uint32_t name = GetTextureName();
    gl::Enable(GetTextureTarget());
    gl::BindTexture(GetTextureTarget(), name);
}

void SdlGLBuffer::UnbindTexture() const
{
    GLContext::Require();
    gl::BindTexture(GetTextureTarget(), 0);
    gl::Disable(GetTextureTarget());
}

} // namespace Corvanth
