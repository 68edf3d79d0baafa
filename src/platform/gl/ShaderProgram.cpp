/*
 * Builds a GLSL program from two source texts and forwards its uniforms and vertex attributes to
 * OpenGL. Compile makes both shaders and then links them; each name is kept in a member as soon as
 * it exists, which the destructor relies on after a failure. Use must come before SetUniform,
 * because OpenGL writes uniforms to the program in use and not to the object the method is called
 * on. Switching programs or attribute arrays flushes the queued quads first, so that the change
 * does not reach them.
 */
#include "ShaderProgram.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "GLContext.h"
#include "GLFunctions.h"

#include <cstring>

namespace Corvanth
{

namespace
{

constexpr GLsizei kLogSize = 1024;

void WriteLog(const char* prefix, const char* log)
{
    Console::Write(prefix);
    Console::WriteLine(log);
}

} // namespace

ShaderProgram::~ShaderProgram()
{
    // On a thread that does not own the context the names are left alone, since OpenGL calls need
    // the context.
    if (!GLContext::IsOwnedByThisThread())
        return;
    // OpenGL only marks a shader for deletion while it is attached to a program and drops it with
    // the program, so the shaders may come first.
    if (m_fragmentShader != 0)
        gl::DeleteShader(m_fragmentShader);
    if (m_vertexShader != 0)
        gl::DeleteShader(m_vertexShader);
    if (m_program != 0)
        gl::DeleteProgram(m_program);
}

void ShaderProgram::Compile(const char* vertexText, const char* fragmentText)
{
    GLContext::Require();
    if (!gl::CreateShader)
        throw InvalidOperationException("Video card does not support OpenGL shader programs.");
    // Errors left by earlier calls would otherwise be taken for a compile error by the GetError
    // check in CompileShader.
    gl::DrainErrors();
    m_vertexShader = CompileShader(vertexText, GL_VERTEX_SHADER);
    m_fragmentShader = CompileShader(fragmentText, GL_FRAGMENT_SHADER);
    Link();
}

std::uint32_t ShaderProgram::CompileShader(const char* text, std::uint32_t type)
{
    if (!text)
        ThrowNullPointerException("##variable");
    const GLuint shader = gl::CreateShader(type);
    if (shader == 0)
        throw InvalidOperationException("Could not create shader.");
    // Kept at once, so that the destructor deletes it whatever happens next.
    (type == GL_VERTEX_SHADER ? m_vertexShader : m_fragmentShader) = shader;
    const GLint length = static_cast<GLint>(std::strlen(text));
    gl::ShaderSource(shader, 1, &text, &length);
    gl::CompileShader(shader);
    // Zero-filled, so a log that the driver leaves empty reads as an empty string; a long one is
    // cut to 1023 characters and a terminator.
    char log[kLogSize] = {};
    gl::GetShaderInfoLog(shader, kLogSize, nullptr, log);
    GLint status = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // Tested before GetError, so that a rejected text throws with the driver's log rather than the
    // general message.
    if (status != 1)
    {
        WriteLog("glCompileShader error: ", log);
        throw InvalidOperationException(log);
    }
    if (gl::GetError() != GL_NO_ERROR)
        throw InvalidOperationException("glCompileShader had an error.");
    if (log[0] != '\0')
        WriteLog("glCompileShader warning: ", log);
    return shader;
}

void ShaderProgram::Link()
{
    m_program = gl::CreateProgram();
    if (m_program == 0)
        throw InvalidOperationException("Could not create shader program.");
    gl::AttachShader(m_program, m_vertexShader);
    gl::AttachShader(m_program, m_fragmentShader);
    gl::LinkProgram(m_program);
    char log[kLogSize] = {};
    gl::GetProgramInfoLog(m_program, kLogSize, nullptr, log);
    GLint status = 0;
    gl::GetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status != 1)
    {
        WriteLog("glLinkProgram error: ", log);
        throw InvalidOperationException(log);
    }
    if (gl::GetError() != GL_NO_ERROR)
        throw InvalidOperationException("glLinkProgram had an error.");
    if (log[0] != '\0')
        WriteLog("glLinkProgram warning: ", log);
}

void ShaderProgram::Use()
{
    GLContext::Require().FlushQuads();
    gl::UseProgram(m_program);
}

void ShaderProgram::UseNone()
{
    GLContext::Require().FlushQuads();
    gl::UseProgram(0);
}

std::int32_t ShaderProgram::GetUniformLocation(const char* name)
{
    if (!name)
        ThrowNullPointerException("##variable");
    GLContext::Require();
    // OpenGL answers -1 for a name that is not an active uniform, and setting a uniform at -1 is
    // silently ignored.
    return gl::GetUniformLocation(m_program, name);
}

std::int32_t ShaderProgram::GetAttribLocation(const char* name)
{
    if (!name)
        ThrowNullPointerException("##variable");
    GLContext::Require();
    return gl::GetAttribLocation(m_program, name);
}

void ShaderProgram::SetUniform(std::int32_t location, float x)
{
    GLContext::Require();
    gl::Uniform1f(location, x);
}

void ShaderProgram::SetUniform(std::int32_t location, float x, float y)
{
    GLContext::Require();
    gl::Uniform2f(location, x, y);
}

void ShaderProgram::SetUniform(std::int32_t location, float x, float y, float z)
{
    GLContext::Require();
    gl::Uniform3f(location, x, y, z);
}

void ShaderProgram::SetUniform(std::int32_t location, float x, float y, float z, float w)
{
    GLContext::Require();
    gl::Uniform4f(location, x, y, z, w);
}

void ShaderProgram::SetUniform(std::int32_t location, const PointF& value)
{
    SetUniform(location, value.x, value.y);
}

void ShaderProgram::SetUniform(std::int32_t location, const Vector3f& value)
{
    SetUniform(location, value.x, value.y, value.z);
}

void ShaderProgram::SetUniform(std::int32_t location, const Vector4f& value)
{
    SetUniform(location, value.x, value.y, value.z, value.w);
}

void ShaderProgram::SetUniform(std::int32_t location, const Matrix4& value)
{
    GLContext::Require();
    // One matrix, not transposed: OpenGL reads the sixteen floats column by column.
    gl::UniformMatrix4fv(location, 1, GL_FALSE, value.m.data());
}

void ShaderProgram::SetSamplerUnit0(std::int32_t location)
{
    GLContext::Require();
    // A sampler takes the index of a texture unit, not a texture name, and must be set as an
    // integer.
    gl::Uniform1i(location, 0);
}

void ShaderProgram::SetVertexAttribute(std::uint32_t index, std::int32_t stride, const void* pointer)
{
    GLContext::Require();
    gl::VertexAttribPointer(index, 3, GL_FLOAT, GL_FALSE, stride, pointer);
}

void ShaderProgram::SetVertexAttribute(std::uint32_t index, std::int32_t components, std::int32_t stride,
                                       std::size_t offset)
{
    GLContext::Require();
    // With an array buffer bound, OpenGL takes the pointer argument as a byte offset, so an offset
    // of 12 is passed as address 12.
    gl::VertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

void ShaderProgram::EnableVertexAttribute(std::uint32_t index)
{
    GLContext::Require().FlushQuads();
    gl::EnableVertexAttribArray(index);
}

void ShaderProgram::DisableVertexAttribute(std::uint32_t index)
{
    GLContext::Require().FlushQuads();
    gl::DisableVertexAttribArray(index);
}

} // namespace Corvanth
