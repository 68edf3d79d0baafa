#pragma once
// A linked GLSL vertex and fragment shader pair. Usually obtained through
// GLContext::GetShaderProgram. Main thread only.

#include "core/RefCounted.h"
#include "core/Vector3f.h"
#include "platform/math/Matrix4.h"
#include "platform/math/PointF.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

class ShaderProgram : public RefCounted
{
public:
    explicit ShaderProgram(HeapKey) {}
    ~ShaderProgram() override;

    // Compiles both texts and links them; the compile and link logs go to standard error, a
    // failure throws with the driver's log. Names made before a failure are deleted with the object.
    void Compile(const char* vertexText, const char* fragmentText);

    void Use();
    static void UseNone();

    std::int32_t GetUniformLocation(const char* name);
    std::int32_t GetAttribLocation(const char* name);

    void SetUniform(std::int32_t location, float x);
    void SetUniform(std::int32_t location, float x, float y);
    void SetUniform(std::int32_t location, float x, float y, float z);
    void SetUniform(std::int32_t location, float x, float y, float z, float w);
    void SetUniform(std::int32_t location, const PointF& value);
    void SetUniform(std::int32_t location, const Vector3f& value);
    void SetUniform(std::int32_t location, const Vector4f& value);
    void SetUniform(std::int32_t location, const Matrix4& value);
    void SetSamplerUnit0(std::int32_t location);
    // Three floats per vertex.
    void SetVertexAttribute(std::uint32_t index, std::int32_t stride, const void* pointer);
    // components floats per vertex, from the byte offset into the bound array buffer.
    void SetVertexAttribute(std::uint32_t index, std::int32_t components, std::int32_t stride, std::size_t offset);
    static void EnableVertexAttribute(std::uint32_t index);
    static void DisableVertexAttribute(std::uint32_t index);

    std::uint32_t GetProgram() const { return m_program; }

private:
    std::uint32_t CompileShader(const char* text, std::uint32_t type);
    void Link();

    std::uint32_t m_vertexShader = 0;
    std::uint32_t m_fragmentShader = 0;
    std::uint32_t m_program = 0;
};

} // namespace Corvanth
