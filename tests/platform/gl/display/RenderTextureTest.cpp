/*
 * Checks drawing into textures through framebuffer objects, end to end on a real GL context. A
 * target is created, pushed on the context's framebuffer stack together with a viewport and a
 * projection, drawn into, and popped again; the result is then read from the texture's own memory
 * or from the window. The stack belongs to the context, so pushes and pops must pair up, and
 * several tests check what is bound after each step, including after a push that fails.
 */
#include "platform/gl/RenderTexture.h"

#include "core/Exceptions.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/Image.h"
#include "support/gl/GLTestWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::GLTestWindow;
using Testing::GLWindowTest;

// Copies row by row because the locked pitch may differ from the packed width. The copy takes 4
// bytes a pixel, so it suits 32-bit textures. Pixel (x, y) ends up at index y * width + x.
std::vector<std::uint32_t> ReadBack(GLTextureBuffer& texture)
{
    std::vector<std::uint32_t> pixels(std::size_t(texture.GetWidth()) * texture.GetHeight());
    std::uint8_t* mapped;
    std::ptrdiff_t pitch;
    EXPECT_TRUE(texture.Lock(mapped, pitch, LockMode::ReadOnly));
    for (std::uint32_t y = 0; y < texture.GetHeight(); ++y)
        std::memcpy(pixels.data() + y * texture.GetWidth(), mapped + y * pitch, 4 * texture.GetWidth());
    texture.Unlock();
    return pixels;
}

// Draws into the target as the painter would: its own viewport and a pixel projection.
void DrawInto(GLContext& context, RenderTexture* target, std::int32_t width, std::int32_t height,
              std::uint32_t background, std::uint32_t square)
{
    // The framebuffer goes first, so that the viewport, clear and quad that follow act on the
    // target. The pops run in reverse order.
    context.PushFramebuffer(target);
    context.PushViewport(RectI{0, width, 0, height}, width, height);
    Matrix4 ortho{};
    // Maps pixels to clip space with the origin at the bottom left: for width 32, x = 4 becomes 4
    // * 2 / 32 - 1 = -0.75. Elements 12 and 13 hold the shift by -1, as OpenGL stores matrices by
    // column.
    ortho[0] = 2.0f / static_cast<float>(width);
    ortho[5] = 2.0f / static_cast<float>(height);
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    ortho[15] = 1.0f;
    context.PushMatrix(GLContext::kProjection, ortho);
    context.Clear(background);
    GLTestWindow::DrawFilledQuad(4, 4, 12, 12, square);
    context.PopMatrix(GLContext::kProjection);
    context.PopViewport();
    context.PopFramebuffer();
}

TEST(RenderTextureTest, WithoutFramebufferObjectsRenderTexturesAreRefused)
{
    GLTestWindow window(16, 16, GLCapabilityMask{{"GL_EXT_framebuffer_object"}, {}});
    try
    {
        RenderTarget::Create(8, 8, false);
        // Reached only when Create returns. It records a failure without throwing, so the catch
        // below can't hide it.
        ADD_FAILURE() << "no exception";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "Video card does not support OpenGL render-to-texture.");
    }
}

TEST_F(GLWindowTest, DrawingIntoARenderTextureShowsInItsTexture)
{
    GLContext& context = window->Context();
    window->PushPixelProjection();
    // Clear takes blue in the highest byte and alpha in the lowest, while pixels read back have
    // alpha highest and red lowest. This colour therefore reads back as 0xFFFF0000.
    context.Clear(0xFF0000FFu); // the window is opaque blue
    RenderTexture* target = RenderTarget::Create(32, 16, false);
    EXPECT_EQ(target->GetRenderBuffer(), 0u);
    ASSERT_TRUE(target->GetTexture());

    DrawInto(context, target, 32, 16, 0x000000FFu /* opaque black */, 0xFF00FF00u /* green */);
    // The pops must restore the default framebuffer and the window's full 200 by 200 viewport, or
    // later drawing would land in the wrong place or size.
    EXPECT_EQ(context.GetBoundTarget(), nullptr);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(GLTestWindow::GetIntegers(GL_VIEWPORT, 4), (std::vector<std::int32_t>{0, 0, 200, 200}));

    const std::vector<std::uint32_t> pixels = ReadBack(*target->GetTexture());
    // Rows of the texture run bottom up here: OpenGL's origin is the bottom left of the target.
    EXPECT_EQ(pixels[6 * 32 + 6], 0xFF00FF00u);
    // Column 20 of row 1 lies outside the square, which covers 4 to 12 both ways, so the
    // background shows.
    EXPECT_EQ(pixels[1 * 32 + 20], 0xFF000000u);
    EXPECT_EQ(window->ReadPixelFromTop(6, 6), 0xFFFF0000u) << "the window is untouched";

    // Shown on the window, enlarged five times.
    target->GetTexture()->BindTexture();
    // 160 by 80 window pixels show 32 by 16 texels. Window point (60, 45) falls on texel (8, 5),
    // inside the square, and (150, 30) on texel (26, 2), outside it. The square is 4 texels from
    // both the top and bottom edge, so these checks hold either way up.
    GLTestWindow::DrawTexturedQuad(20, 20, 180, 100, 1.0f, 1.0f);
    target->GetTexture()->UnbindTexture();
    window->DumpFrame();
    EXPECT_EQ(window->ReadPixelFromTop(60, 45), 0xFF00FF00u);
    EXPECT_EQ(window->ReadPixelFromTop(150, 30), 0xFF000000u);
}

TEST_F(GLWindowTest, PushingTheBoundTargetAgainBindsNothingNew)
{
    GLContext& context = window->Context();
    RenderTexture* target = RenderTarget::Create(8, 8, true);
    EXPECT_NE(target->GetRenderBuffer(), 0u);
    context.PushFramebuffer(target);
    context.PushFramebuffer(target);
    EXPECT_EQ(context.GetBoundTarget(), target);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAMEBUFFER_BINDING_EXT),
              static_cast<std::int32_t>(context.GetFramebufferObject()));
    context.PopFramebuffer();
    // The second push still added a stack entry, so the first pop must leave the target bound.
    EXPECT_EQ(context.GetBoundTarget(), target);
    context.PopFramebuffer();
    EXPECT_EQ(context.GetBoundTarget(), nullptr);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_F(GLWindowTest, LeftoverErrorDoesNotFailTheDepthBuffer)
{
    gl::Enable(0xFFFF); // leaves GL_INVALID_ENUM queued
    // GL keeps an error queued until it is read, so creation must not take the old one for a
    // failure of its own.
    RenderTexture* target = RenderTarget::Create(16, 16, true);
    EXPECT_NE(target->GetRenderBuffer(), 0u);
    EXPECT_EQ(GLTestWindow::GetError(), static_cast<std::uint32_t>(GL_NO_ERROR));
}

TEST_F(GLWindowTest, IncompleteFramebufferKeepsThePreviousBinding)
{
    GLContext& context = window->Context();
    RenderTexture* good = RenderTarget::Create(8, 8, false);
    // Creating the 0 by 0 target succeeds; a framebuffer with an attachment of no size is
    // incomplete, which shows up when it is pushed.
    RenderTexture* empty = RenderTarget::Create(0, 0, false);
    context.PushFramebuffer(good);
    try
    {
        context.PushFramebuffer(empty);
        ADD_FAILURE() << "no exception";
    }
    catch (const InvalidOperationException& error)
    {
        // rfind with position 0 tests for a prefix, leaving the status text after it open.
        EXPECT_EQ(std::string(error.what()).rfind("glCheckFramebufferStatusEXT failed: ", 0), 0u)
            << error.what();
    }
    EXPECT_EQ(context.GetBoundTarget(), good);
    // Drawing still reaches the good target, and popping goes back to the window.
    context.PushViewport(RectI{0, 8, 0, 8}, 8, 8);
    context.Clear(0xFF0000FFu);
    context.PopViewport();
    context.PopFramebuffer();
    // A single pop reaches the window, so the failed push left no entry on the stack.
    EXPECT_EQ(context.GetBoundTarget(), nullptr);
    // Index 9 is column 1 of row 1 in the 8 pixel wide texture.
    EXPECT_EQ(ReadBack(*good->GetTexture())[9], 0xFFFF0000u);
}

} // namespace
} // namespace Corvanth
