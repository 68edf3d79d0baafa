#pragma once
// An OpenGL array buffer of vertex data. Main thread only.

#include "core/RefCounted.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

enum class VertexBufferUsage : int
{
    Stream = 0,
    Static = 1,
    Dynamic = 2,
};

class VertexBuffer : public RefCounted
{
public:
    // Throws "Video card does not support OpenGL vertex buffers." without the feature.
    explicit VertexBuffer(HeapKey);
    ~VertexBuffer() override;

    void Bind();
    void Unbind();
    // On the bound buffer; a usage other than the three kinds throws std::invalid_argument
    // "Unknown usage.".
    void SetData(const void* data, VertexBufferUsage usage, std::size_t size);
    void Allocate(std::size_t size, VertexBufferUsage usage);
    void SetSubData(std::size_t offset, std::size_t size, const void* data);

    std::uint32_t GetBufferId() const { return m_bufferId; }
    // The buffer Bind bound last, 0 after Unbind: the quad batch draws from client memory and
    // steps around it.
    static std::uint32_t GetBoundBufferId();

private:
    std::uint32_t m_bufferId = 0;
};

} // namespace Corvanth
