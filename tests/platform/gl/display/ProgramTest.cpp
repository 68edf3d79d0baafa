/*
 * Exercises the wrappers around OpenGL programs and vertex buffers, checking object identity,
 * error texts and pixels read back from a test window. Both kinds of program come from GLContext,
 * which returns an existing object when it recognises the text: by content for fragment programs,
 * by address for shader programs. The drawing tests follow one path: get the program, make it
 * current, set its parameters, draw, release it and read pixels.
 */
#include "core/Exceptions.h"
#include "platform/gl/FragmentProgram.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/ShaderProgram.h"
#include "platform/gl/VertexBuffer.h"
#include "support/gl/GLTestWindow.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::GLTestWindow;
using Testing::GLWindowTest;

const char kLocalColorProgram[] = "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";

const char kVertexShader[] = "#version 120\n"
                             "attribute vec3 position;\n"
                             "void main() { gl_Position = vec4(position, 1.0); }\n";
const char kFragmentShader[] = "#version 120\n"
                               "uniform vec4 color;\n"
                               "void main() { gl_FragColor = color; }\n";

TEST_F(GLWindowTest, FragmentProgramsAreBuiltOncePerText)
{
    GLContext& context = window->Context();
    const RefPtr<FragmentProgram> first = context.GetFragmentProgram(kLocalColorProgram);
    // The std::string holds the same characters at another address, so getting the same object
    // back shows that the lookup compares content.
    const RefPtr<FragmentProgram> second = context.GetFragmentProgram(std::string(kLocalColorProgram));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_NE(first->GetProgramId(), 0u);

    window->PushPixelProjection();
    context.ClearTransparent();
    first->Bind();
    first->SetEnabled(true);
    // The program copies local parameter 0 to the output, so 0, 1, 0, 1 must read back as
    // 0xFF00FF00: red is the lowest byte, alpha the highest. The quad itself is white, so green
    // can only come from the program.
    first->SetLocalParameter(0, 0.0f, 1.0f, 0.0f, 1.0f);
    GLTestWindow::DrawFilledQuad(10, 10, 50, 50, 0xFFFFFFFFu);
    first->SetEnabled(false);
    EXPECT_EQ(window->ReadPixelFromTop(30, 30), 0xFF00FF00u);
    EXPECT_EQ(window->ReadPixelFromTop(60, 60), 0u);
}

TEST_F(GLWindowTest, RefusedFragmentProgramThrowsTheDriverTextAndIsNotCached)
{
    const std::string broken = "!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n";
    // The second round matters: had the failed program been cached, the call would return without
    // throwing and reach ADD_FAILURE.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            window->Context().GetFragmentProgram(broken);
            ADD_FAILURE() << "no exception";
        }
        catch (const InvalidOperationException& error)
        {
            EXPECT_STRNE(error.what(), "");
        }
    }
}

TEST(FragmentProgramTest, WithoutTheFeatureProgramsAreRefused)
{
    // Hiding the extension leaves its entry points null, so the context has to refuse before it
    // calls one of them.
    GLTestWindow window(16, 16, GLCapabilityMask{{"GL_ARB_fragment_program"}, {}});
    EXPECT_EQ(gl::GenProgramsARB, nullptr);
    try
    {
        window.Context().GetFragmentProgram(kLocalColorProgram);
        ADD_FAILURE() << "no exception";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "Video card does not support OpenGL fragment programs.");
    }
}

TEST_F(GLWindowTest, ShaderProgramsAreCachedByTextIdentity)
{
    GLContext& context = window->Context();
    const RefPtr<ShaderProgram> program = context.GetShaderProgram(kVertexShader, kFragmentShader);
    EXPECT_EQ(context.GetShaderProgram(kVertexShader, kFragmentShader).Get(), program.Get());
    // Same characters, different address: the context builds a second program. A caller that
    // passes a fresh copy gets no benefit from the cache.
    const std::string vertexCopy = kVertexShader;
    const RefPtr<ShaderProgram> other = context.GetShaderProgram(vertexCopy.c_str(), kFragmentShader);
    EXPECT_NE(other.Get(), program.Get());
    EXPECT_NE(other->GetProgram(), program->GetProgram());
    EXPECT_THROW(context.GetShaderProgram(nullptr, kFragmentShader), NullPointerException);
}

TEST_F(GLWindowTest, ShaderCompileErrorIsReportedAndThrown)
{
    static const char broken[] = "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n";
    testing::internal::CaptureStderr();
    std::string message;
    try
    {
        window->Context().GetShaderProgram(kVertexShader, broken);
    }
    catch (const InvalidOperationException& error)
    {
        message = error.what();
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(message, "");
    // rfind with start position 0 can only match at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(output.rfind("glCompileShader error: ", 0), 0u) << output;
    // Searching for an empty string would succeed too, which is why message is checked to be
    // non-empty first.
    EXPECT_NE(output.find(message), std::string::npos);
}

TEST_F(GLWindowTest, VertexBufferFeedsAShaderProgram)
{
    const RefPtr<ShaderProgram> program = window->Context().GetShaderProgram(kVertexShader, kFragmentShader);
    const RefPtr<VertexBuffer> buffer = MakeRef<VertexBuffer>();
    EXPECT_NE(buffer->GetBufferId(), 0u);
    // Two triangles over the left half of the window.
    const float quad[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, -1, 0, 0, 1, 0, -1, 1, 0};
    buffer->Bind();
    // Allocate reserves 18 floats, 72 bytes, and SetSubData then fills them. The two rejected
    // calls below must leave these contents alone, since the draw still uses them.
    buffer->Allocate(sizeof quad, VertexBufferUsage::Static);
    buffer->SetSubData(0, sizeof quad, quad);
    EXPECT_THROW(buffer->SetSubData(0, 4, nullptr), NullPointerException);
    try
    {
        buffer->SetData(quad, static_cast<VertexBufferUsage>(3), sizeof quad);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Unknown usage.");
    }

    window->Context().ClearTransparent();
    program->Use();
    const std::int32_t position = program->GetAttribLocation("position");
    // OpenGL reports an attribute it cannot find as -1, which the unsigned casts below would turn
    // into a huge index.
    ASSERT_GE(position, 0);
    program->SetUniform(program->GetUniformLocation("color"), 1.0f, 0.0f, 0.0f, 1.0f);
    gl::EnableVertexAttribArray(static_cast<GLuint>(position));
    // With a buffer bound, the null pointer means offset zero into that buffer, so the buffer must
    // stay bound up to this call.
    program->SetVertexAttribute(static_cast<std::uint32_t>(position), 0, nullptr);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
    gl::DisableVertexAttribArray(static_cast<GLuint>(position));
    ShaderProgram::UseNone();
    buffer->Unbind();
    // The quad spans x from -1 to 0 in clip space, so the sample at 50 is red and the one at 150
    // keeps the cleared zero.
    EXPECT_EQ(window->ReadPixelFromTop(50, 100), 0xFF0000FFu);
    EXPECT_EQ(window->ReadPixelFromTop(150, 100), 0u);
}

} // namespace
} // namespace Corvanth
