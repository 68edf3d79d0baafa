/*
 * Checks the OpenGL context from creation to its state stacks: extension report, capabilities,
 * entry points, viewports, matrices, depth state, clears and sRGB. The creation tests open windows
 * with a mask that hides extensions or entry points, which imitates a weaker driver. The later
 * tests share a 200 by 200 window and compare the context's calls with what OpenGL itself reports.
 * One context is current at a time, so each test relies on earlier windows having been taken down.
 */
#include "platform/gl/GLContext.h"

#include "core/Exceptions.h"
#include "platform/gl/GLFunctions.h"
#include "support/ExpectThrowText.h"
#include "support/gl/GLTestWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::GLTestWindow;
using Testing::GLWindowTest;

std::vector<std::string> SplitLines(const std::string& text)
{
    // A newline at the end of the text adds no empty line, so the result counts just the lines
    // written.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(GLContextTest, InstanceWithoutContextThrows)
{
    // This is the precondition for the rest: a context left over from another test would make
    // Instance succeed.
    ASSERT_EQ(GLContext::Current(), nullptr);
    ExpectThrowText<RuntimeException>([] { GLContext::Instance(true); }, "OpenGL context not created.");
    EXPECT_FALSE(GLContext::IsUsingSrgb());
}

TEST(GLContextTest, ReportListsSortedExtensionsThenSevenCapabilityLines)
{
    // Capturing starts before the window exists because the report is written while the context is
    // being created.
    testing::internal::CaptureStderr();
    GLTestWindow window(64, 64, GLCapabilityMask{{"GL_EXT_framebuffer_sRGB", "GL_ARB_framebuffer_sRGB"}, {}},
                        false);
    const std::vector<std::string> lines = SplitLines(testing::internal::GetCapturedStderr());
    const std::set<std::string>& extensions = window.Context().GetExtensions();
    // The size is asserted first because the iterators below step extensions.size() from the front
    // and 7 from the back, which would leave a shorter vector.
    ASSERT_EQ(lines.size(), extensions.size() + 7);
    EXPECT_TRUE(std::equal(extensions.begin(), extensions.end(), lines.begin()));
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.begin() + extensions.size()));
    EXPECT_EQ(extensions.count("GL_EXT_framebuffer_sRGB"), 0u);
    // The texture extension is still there, yet the report says No for sRGB: without the
    // framebuffer extensions it is not enough.
    EXPECT_TRUE(window.Context().HasExtension("GL_EXT_texture_sRGB"));
    const std::vector<std::string> report(lines.end() - 7, lines.end());
    const std::vector<std::string> expected = {
        "Supports fragment programs?       Yes", "Supports multitexturing?          Yes",
        "Supports non-power-of-2 textures? Yes", "Supports point sprites?           Yes",
        "Supports render-to-texture?       Yes", "Supports sRGB?                    No",
        "Supports texture rectangle?       Yes"};
    EXPECT_EQ(report, expected);
    ExpectThrowText<InvalidOperationException>([&] { window.Context().SetSrgb(true); },
                                               "Video card does not support sRGB framebuffers.");
    EXPECT_FALSE(GLContext::IsUsingSrgb());
}

TEST(GLContextTest, EachHiddenExtensionTurnsOffOnlyItsCapability)
{
    struct Case
    {
        const char* extension;
        bool (GLContext::*capability)() const;
    };
    const Case cases[] = {
        {"GL_ARB_fragment_program", &GLContext::SupportsFragmentPrograms},
        {"GL_ARB_multitexture", &GLContext::SupportsMultitexture},
        {"GL_ARB_texture_non_power_of_two", &GLContext::SupportsNonPowerOfTwo},
        {"GL_ARB_point_sprite", &GLContext::SupportsPointSprites},
        {"GL_EXT_framebuffer_object", &GLContext::SupportsRenderToTexture},
        {"GL_EXT_texture_sRGB", &GLContext::SupportsSrgb},
        {"GL_ARB_texture_rectangle", &GLContext::SupportsTextureRectangle},
    };
    for (const Case& hidden : cases)
    {
        SCOPED_TRACE(hidden.extension);
        GLTestWindow window(16, 16, GLCapabilityMask{{hidden.extension}, {}});
        EXPECT_FALSE(window.Context().HasExtension(hidden.extension));
        // Comparing addresses picks out the hidden entry, so the loop must use references; a
        // copied Case would have an address of its own. Every capability but the hidden one must
        // stay on, which takes a driver that supports all seven.
        for (const Case& other : cases)
            EXPECT_EQ((window.Context().*other.capability)(), &other != &hidden) << other.extension;
    }
}

TEST(GLContextTest, WithoutFramebufferObjectsNothingIsGeneratedOrBound)
{
    GLTestWindow window(32, 32, GLCapabilityMask{{"GL_EXT_framebuffer_object"}, {}});
    GLContext& context = window.Context();
    EXPECT_EQ(context.GetFramebufferObject(), 0u);
    // The entry points are null here, so a push or pop that still called one of them would crash.
    // Object 0 stands for the window itself.
    EXPECT_EQ(gl::BindFramebufferEXT, nullptr);
    EXPECT_EQ(gl::GenRenderbuffersEXT, nullptr);
    context.PushFramebuffer(nullptr);
    context.PopFramebuffer();
    EXPECT_EQ(context.GetBoundTarget(), nullptr);
}

TEST(GLContextTest, MissingEntryPointFailsCreationNamingIt)
{
    ExpectThrowText<RuntimeException>(
        [] {
            // The second list of the mask hides entry points, the first extensions. The
            // constructor throws, and the checks after it require that no half-made context stays
            // current and that the hiding does not carry over to the next window.
            GLTestWindow window(16, 16, GLCapabilityMask{{}, {"glViewport"}});
        },
        "OpenGL entry point glViewport not found.");
    EXPECT_EQ(GLContext::Current(), nullptr);
    // The next context finds it again.
    GLTestWindow window(16, 16);
    EXPECT_NE(gl::Viewport, nullptr);
}

// Gives the tests below short access to the context of the fixture's window.
class GLContextWindowTest : public GLWindowTest
{
protected:
    GLContext& Context() { return window->Context(); }
};

TEST_F(GLContextWindowTest, PushedViewportsConvertToBottomLeftOrigin)
{
    struct Case
    {
        // The order is left, right, top, bottom, measured from the top, while OpenGL wants x, y,
        // width, height from the bottom. In a window 200 high, {0, 100, 10, 60} starts at y = 200
        // - 60 = 140 and is 50 high. glViewport rejects negative sizes, hence the clamp to 0 in
        // the last case.
        RectI rectangle;
        std::vector<std::int32_t> viewport;
    };
    const Case cases[] = {
        {{0, 100, 10, 60}, {0, 140, 100, 50}},
        {{20, 200, 0, 200}, {20, 0, 180, 200}},
        // A right edge left of the left edge gives width 0 (and likewise the height).
        {{50, 40, 30, 20}, {50, 180, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Context().PushViewport(c.rectangle, 200, 200);
        EXPECT_EQ(GLTestWindow::GetIntegers(GL_VIEWPORT, 4), c.viewport);
        Context().PopViewport();
        EXPECT_EQ(GLTestWindow::GetIntegers(GL_VIEWPORT, 4), (std::vector<std::int32_t>{0, 0, 200, 200}));
    }
}

TEST_F(GLContextWindowTest, BaseViewportAndMatricesAreNeverPopped)
{
    ExpectThrowText<InvalidOperationException>([&] { Context().PopViewport(); },
                                               "The base viewport cannot be popped.");
    // The refused pop must leave the viewport of OpenGL as it was.
    EXPECT_EQ(GLTestWindow::GetIntegers(GL_VIEWPORT, 4), (std::vector<std::int32_t>{0, 0, 200, 200}));
    for (int index : {GLContext::kProjection, GLContext::kModelView})
        ExpectThrowText<InvalidOperationException>([&] { Context().PopMatrix(index); },
                                                   "The base matrix cannot be popped.");
    ExpectThrowText<InvalidOperationException>([&] { Context().PopFramebuffer(); },
                                               "The window framebuffer cannot be popped.");
}

TEST_F(GLContextWindowTest, MatricesLoadIntoTheirStacks)
{
    const Matrix4 translation = Matrix4::Translation(3.0f, 4.0f, 5.0f);
    Context().PushMatrix(GLContext::kModelView, translation);
    const std::vector<float> modelView = GLTestWindow::GetFloats(GL_MODELVIEW_MATRIX, 16);
    // The values are compared exactly and in order, so Matrix4 has to store its elements the way
    // OpenGL does, with the translation at indices 12 to 14.
    EXPECT_EQ(modelView, std::vector<float>(translation.m.begin(), translation.m.end()));
    // Any index other than the model-view one means the projection.
    Context().PushMatrix(7, Matrix4::Translation(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(GLTestWindow::GetFloats(GL_PROJECTION_MATRIX, 16)[13], 2.0f);
    Context().PopMatrix(7);
    // Index 13 is the y translation; 0 shows that the base projection is back.
    EXPECT_EQ(GLTestWindow::GetFloats(GL_PROJECTION_MATRIX, 16)[13], 0.0f);
    Context().PopMatrix(GLContext::kModelView);
    EXPECT_EQ(GLTestWindow::GetFloats(GL_MODELVIEW_MATRIX, 16)[12], 0.0f);
}

TEST_F(GLContextWindowTest, DepthStateFollowsTheThreeFlags)
{
    struct Case
    {
        bool test, write, alpha;
        std::int32_t depthTest, depthMask, depthFunc, alphaTest;
    };
    // Writing without testing still needs GL_DEPTH_TEST on, because OpenGL writes no depth while
    // it is off; GL_ALWAYS then lets every fragment through. The first and last cases ask for
    // alpha testing without depth writing, and it stays off. With -1 the depth function is not
    // checked, as it has no effect when the test is off.
    const Case cases[] = {
        {true, false, true, 1, 0, GL_LEQUAL, 0},
        {false, true, false, 1, 1, GL_ALWAYS, 0},
        {true, true, true, 1, 1, GL_LEQUAL, 1},
        {false, false, true, 0, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        Context().SetDepthState(c.test, c.write, c.alpha);
        EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_TEST), c.depthTest);
        EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_WRITEMASK), c.depthMask);
        if (c.depthFunc >= 0)
        {
            EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_FUNC), c.depthFunc);
        }
        EXPECT_EQ(GLTestWindow::GetInteger(GL_ALPHA_TEST), c.alphaTest);
        bool test, write, alpha;
        Context().GetDepthState(test, write, alpha);
        // The getter returns the flags as they were passed in, not the state of OpenGL: in the
        // first case alpha comes back true although GL_ALPHA_TEST is off.
        EXPECT_EQ(std::vector<bool>({test, write, alpha}), std::vector<bool>({c.test, c.write, c.alpha}));
    }
    Context().SetDepthState(true, true, false);
    Context().ResetDepthState();
    EXPECT_EQ(GLTestWindow::GetInteger(GL_DEPTH_TEST), 0);
    bool test, write, alpha;
    // The reset turns the depth test off in OpenGL, but the remembered flags keep their last
    // values.
    Context().GetDepthState(test, write, alpha);
    EXPECT_TRUE(test && write && !alpha);
}

TEST_F(GLContextWindowTest, ClearsReadTheColourAsARGBFromTheLowByte)
{
    struct Case
    {
        void (*clear)(GLContext&, std::uint32_t);
        std::uint32_t color;
        std::uint32_t rgba;
    };
    // From the low byte up, the argument holds alpha, red, green, blue, while a pixel reads back
    // as red, green, blue, alpha. 0x0080FF80 is alpha 80, red FF, green 80, blue 00 and so reads
    // 0x800080FF. ClearToAlpha keeps just the alpha byte, 40, and black; the last entry ignores
    // its argument.
    const Case cases[] = {
        {[](GLContext& c, std::uint32_t v) { c.Clear(v); }, 0xFF0000FFu, 0xFFFF0000u},
        {[](GLContext& c, std::uint32_t v) { c.Clear(v); }, 0x0080FF80u, 0x800080FFu},
        {[](GLContext& c, std::uint32_t v) { c.ClearToAlpha(v); }, 0xFFFFFF40u, 0x40000000u},
        {[](GLContext& c, std::uint32_t) { c.ClearTransparent(); }, 0xFFFFFFFFu, 0x00000000u},
    };
    for (const Case& c : cases)
    {
        c.clear(Context(), c.color);
        EXPECT_EQ(window->ReadPixelFromTop(100, 100), c.rgba) << std::hex << c.color;
    }
}

TEST_F(GLContextWindowTest, CallsFromAnotherThreadAreRefused)
{
    std::string message;
    std::thread other(
        [&]
        {
            try
            {
                Context().PushViewport(RectI{0, 10, 0, 10}, 200, 200);
            }
            catch (const InvalidOperationException& error)
            {
                message = error.what();
            }
        });
    other.join();
    EXPECT_EQ(message, "OpenGL calls must be made on the thread that created the OpenGL context.");
    // The thread check must come before any change, so the base viewport is still in place.
    EXPECT_EQ(GLTestWindow::GetIntegers(GL_VIEWPORT, 4), (std::vector<std::int32_t>{0, 0, 200, 200}));
}

TEST_F(GLContextWindowTest, SrgbSwitchesFramebufferWriting)
{
    ASSERT_TRUE(Context().SupportsSrgb());
    // Writing in sRGB can be asked for only once the context uses sRGB, so this call has to come
    // before SetSrgb(true).
    ExpectThrowText<InvalidOperationException>([&] { Context().SetSrgbWrite(true); }, "Not using sRGB.");
    Context().SetSrgb(true);
    EXPECT_TRUE(GLContext::IsUsingSrgb());
    EXPECT_TRUE(Context().IsTargetSrgb());
    // SetSrgb takes effect on the window framebuffer at once, with no separate call to
    // SetSrgbWrite.
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAMEBUFFER_SRGB), 1);
    Context().SetSrgb(false);
    EXPECT_EQ(GLTestWindow::GetInteger(GL_FRAMEBUFFER_SRGB), 0);
}

} // namespace
} // namespace Corvanth
