/*
 * Copies the window's pixels into a scratch block for the length of a lock and draws them back on
 * unlock. MapPixels allocates the block and UnmapPixels frees it, so the pointer handed out is
 * dead after the unlock. Both flush the pending quads first, and switch blending and texturing off
 * inside a pushed attribute group that gives the caller's settings back.
 */
#include "GLWindowBuffer.h"

#include "GLContext.h"
#include "GLFunctions.h"

namespace Corvanth
{

GLWindowBuffer::GLWindowBuffer(HeapKey, std::uint32_t width, std::uint32_t height,
                               const RefPtr<PixelFormat>& format)
    : SdlGLBuffer(width, height, format)
{
}

bool GLWindowBuffer::MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode)
{
    GLContext::Require();
    const std::ptrdiff_t rowLength = static_cast<std::ptrdiff_t>(GetWidth()) * GetBytesPerPixel();
    m_scratch = std::make_unique<std::uint8_t[]>(GetByteSize());
    // At 4 bytes per pixel a 4 x 3 buffer has rows of 16 bytes: the top row starts at offset 32,
    // and two steps of -16 reach the bottom row at 0.
    pixels = GetHeight() == 0 ? m_scratch.get() : m_scratch.get() + (GetHeight() - 1) * rowLength;
    pitch = -rowLength;
    GLContext::Require().FlushQuads();
    gl::PushAttrib(GL_ENABLE_BIT);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_TEXTURE_2D);
    // A write-only lock skips the slow read and hands out zeroes, since make_unique clears the
    // block.
    if ((mode & LockMode::WriteOnly) == 0)
        gl::ReadPixels(0, 0, static_cast<GLsizei>(GetWidth()), static_cast<GLsizei>(GetHeight()), GL_RGBA,
                       GL_UNSIGNED_BYTE, m_scratch.get());
    gl::PopAttrib();
    return true;
}

void GLWindowBuffer::UnmapPixels()
{
    GLContext& context = GLContext::Require();
    context.FlushQuads();
    gl::RasterPos2i(0, static_cast<GLint>(GetHeight()));
    gl::PushAttrib(GL_ENABLE_BIT);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_TEXTURE_2D);
    if ((GetLockMode() & LockMode::ReadOnly) == 0)
    {
        gl::DrawPixels(static_cast<GLsizei>(GetWidth()), static_cast<GLsizei>(GetHeight()), GL_RGBA,
                       GL_UNSIGNED_BYTE, m_scratch.get());
        context.CountDrawCall();
    }
    gl::PopAttrib();
    m_scratch.reset();
}

} // namespace Corvanth
