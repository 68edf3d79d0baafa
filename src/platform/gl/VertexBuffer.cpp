/*
 * Creates an OpenGL buffer name and fills it through the GL_ARRAY_BUFFER target. SetData, Allocate
 * and SetSubData act on whatever buffer is bound to that target, not on the object they are called
 * on, so Bind must come first. SetData or Allocate must give the storage its size before
 * SetSubData writes into it.
 */
#include "VertexBuffer.h"

#include "core/Exceptions.h"
#include "GLContext.h"
#include "GLFunctions.h"

#include <stdexcept>

namespace Corvanth
{
namespace
{

// Mirrors the GL_ARRAY_BUFFER binding made through this class, so that asking for it needs no
// OpenGL query; a direct gl::BindBuffer elsewhere would leave it stale.
std::uint32_t g_boundBuffer = 0;

} // namespace

VertexBuffer::VertexBuffer(HeapKey)
{
    GLContext::Require();
    if (!gl::GenBuffers)
        throw InvalidOperationException("Video card does not support OpenGL vertex buffers.");
    // Stays 0 if glGenBuffers delivers no name, which is what the test below relies on.
    GLuint buffer = 0;
    gl::GenBuffers(1, &buffer);
    if (buffer == 0)
        throw InvalidOperationException("Failed to create vertex buffer.");
    m_bufferId = buffer;
}

VertexBuffer::~VertexBuffer()
{
    if (m_bufferId != 0 && GLContext::IsOwnedByThisThread())
        gl::DeleteBuffers(1, &m_bufferId);
    // OpenGL unbinds a deleted buffer.
    if (g_boundBuffer == m_bufferId)
        g_boundBuffer = 0;
}

void VertexBuffer::Bind()
{
    GLContext::Require();
    gl::BindBuffer(GL_ARRAY_BUFFER, m_bufferId);
    g_boundBuffer = m_bufferId;
}

void VertexBuffer::Unbind()
{
    GLContext::Require();
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    g_boundBuffer = 0;
}

std::uint32_t VertexBuffer::GetBoundBufferId()
{
    return g_boundBuffer;
}

void VertexBuffer::SetData(const void* data, VertexBufferUsage usage, std::size_t size)
{
    GLenum glUsage;
    switch (usage)
    {
    case VertexBufferUsage::Stream:
        glUsage = GL_STREAM_DRAW;
        break;
    case VertexBufferUsage::Static:
        glUsage = GL_STATIC_DRAW;
        break;
    case VertexBufferUsage::Dynamic:
        glUsage = GL_DYNAMIC_DRAW;
        break;
    default:
        throw std::invalid_argument("Unknown usage.");
    }
    GLContext::Require();
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, glUsage);
    if (gl::GetError() != GL_NO_ERROR)
        throw InvalidOperationException("glBufferData had an error.");
}

void VertexBuffer::Allocate(std::size_t size, VertexBufferUsage usage)
{
    // Null data makes glBufferData reserve size bytes with undefined contents, to be filled by
    // SetSubData.
    SetData(nullptr, usage, size);
}

void VertexBuffer::SetSubData(std::size_t offset, std::size_t size, const void* data)
{
    if (!data)
        ThrowNullPointerException("##variable");
    GLContext::Require();
    gl::BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    if (gl::GetError() != GL_NO_ERROR)
        throw InvalidOperationException("glBufferSubData had an error.");
}

} // namespace Corvanth
