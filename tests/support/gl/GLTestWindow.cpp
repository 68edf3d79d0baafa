/*
 * Gives tests a hidden SDL window with an OpenGL context to draw in, and reads back pixels and GL
 * state. The constructor starts SDL, creates window and context, looks up the query functions, and
 * only then obtains the GLContext and sets its starting state. The drawing, reading and query
 * methods flush the batched quads first, so that direct GL calls come after what was drawn before
 * them. The destructor runs a collection, checks that no GLContext remains, and then deletes the
 * SDL context and the window.
 */
#include "support/gl/GLTestWindow.h"

#include "core/CollectTestSupport.h"
#include "platform/gl/GLFunctions.h"
#include "support/DisplayRetry.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Corvanth::Testing
{

namespace
{

// Shared by all windows and null until a constructor fills them, so the queries need a window
// first. Each window looks them up again, since on some platforms such an address belongs to the
// context it was fetched with.
decltype(&::glGetIntegerv) s_getIntegerv = nullptr;
decltype(&::glGetTexLevelParameteriv) s_getTexLevelParameteriv = nullptr;
decltype(&::glFinish) s_finish = nullptr;
decltype(&::glGetFloatv) s_getFloatv = nullptr;

// Once per process; a display that does not answer at once is tried again (RetryWhileNoDisplay).
void StartSdl()
{
    // A local static is initialised once, even with several threads. If the lambda throws, it
    // stays uninitialised and the next window tries again.
    static const bool started = []
    {
        RetryWhileNoDisplay("GLTestWindow SDL_Init(SDL_INIT_VIDEO)",
                            []
                            {
                                if (SDL_Init(SDL_INIT_VIDEO) != 0)
                                    throw std::runtime_error(std::string("SDL_Init failed: ") +
                                                             SDL_GetError());
                            });
        return true;
    }();
    (void)started;
}

template <typename Function>
void LookUp(Function& pointer, const char* name)
{
    // Throwing here spares the later queries a null check.
    pointer = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    if (!pointer)
        throw std::runtime_error(std::string("missing ") + name);
}

// The state the video window sets up after creating the context.
void SetInitialState(GLContext& context, std::int32_t width, std::int32_t height)
{
    gl::AlphaFunc(GL_NOTEQUAL, 0.0f);
    gl::Disable(GL_ALPHA_TEST);
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // Suits premultiplied colours: the source is added in full, so 0.5 at alpha 0.5 over 1.0 gives
    // 0.5 + 0.5 * 1.0 = 1.0.
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::Enable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_TEXTURE_2D);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // An RGBA row is a multiple of 4 bytes at every width, so this alignment adds no padding to
    // what ReadPixels returns.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    context.SetDepthState(false, false, false);
    context.PushViewport(RectI{0, width, 0, height}, width, height);
}

} // namespace

GLTestWindow::GLTestWindow(std::int32_t width, std::int32_t height, GLCapabilityMask mask, bool quiet)
    : m_width(width), m_height(height)
{
    StartSdl();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before. The compatibility profile is needed because the quads below use glBegin, which the
    // core profile lacks.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    for (SDL_GLattr size : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
        SDL_GL_SetAttribute(size, 8);
    m_window = SDL_CreateWindow("Velmor test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_window)
        throw std::runtime_error(std::string("SDL_CreateWindow failed: ") + SDL_GetError());
    m_glContext = SDL_GL_CreateContext(m_window);
    if (!m_glContext)
    {
        SDL_DestroyWindow(m_window);
        throw std::runtime_error(std::string("SDL_GL_CreateContext failed: ") + SDL_GetError());
    }
    // The destructor does not run for a constructor that throws, so from here on the handler must
    // release the context and the window itself.
    try
    {
        LookUp(s_getIntegerv, "glGetIntegerv");
        LookUp(s_getTexLevelParameteriv, "glGetTexLevelParameteriv");
        LookUp(s_finish, "glFinish");
        LookUp(s_getFloatv, "glGetFloatv");
        // The mask has to be in place before GetOrCreate and is cleared on both the normal and the
        // failing path, so it cannot carry over to the next window's context.
        GLContext::SetCapabilityMaskForTesting(std::move(mask));
        if (quiet)
            testing::internal::CaptureStderr();
        try
        {
            m_context = &GLContext::GetOrCreate();
        }
        catch (...)
        {
            // The capture must end on this path too: GoogleTest allows one stderr capture at a
            // time. The captured text is dropped.
            if (quiet)
                testing::internal::GetCapturedStderr();
            throw;
        }
        if (quiet)
            testing::internal::GetCapturedStderr();
        GLContext::SetCapabilityMaskForTesting({});
        SetInitialState(*m_context, width, height);
    }
    catch (...)
    {
        GLContext::SetCapabilityMaskForTesting({});
        // Collects while the SDL context still exists, so that whatever is destroyed can still
        // make GL calls.
        CollectWithRoots();
        SDL_GL_DeleteContext(m_glContext);
        SDL_DestroyWindow(m_window);
        throw;
    }
}

GLTestWindow::~GLTestWindow()
{
    // An exception leaving a destructor would end the process, so it is turned into a test failure
    // and the clean-up goes on.
    try
    {
        CollectWithRoots();
    }
    catch (const std::exception& error)
    {
        ADD_FAILURE() << "final collection failed: " << error.what();
    }
    EXPECT_EQ(GLContext::Current(), nullptr) << "something still holds the OpenGL context";
    SDL_GL_DeleteContext(m_glContext);
    SDL_DestroyWindow(m_window);
}

std::vector<std::uint32_t> GLTestWindow::ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width,
                                                    std::int32_t height) const
{
    // What the render operations drew first: their quads wait in the batch.
    GLContext::FlushCurrentQuads();
    // Rows run from the bottom up. On a little-endian machine red is the low byte of each value,
    // the layout DrawFilledQuad takes.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    gl::ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::uint32_t GLTestWindow::ReadPixelFromTop(std::int32_t x, std::int32_t y) const
{
    // GL counts rows from the bottom: with a height of 480, y 0 reads row 479.
    return ReadPixels(x, m_height - 1 - y, 1, 1)[0];
}

std::vector<std::uint8_t> GLTestWindow::ReadFrame() const
{
    const std::vector<std::uint32_t> bottomUp = ReadPixels(0, 0, m_width, m_height);
    std::vector<std::uint8_t> frame(bottomUp.size() * 4);
    const std::size_t rowLength = static_cast<std::size_t>(m_width) * 4;
    // Turns the rows over: at height 3, frame row 0 comes from row 2. The target pointer steps in
    // bytes and the source pointer in pixels, hence rowLength on one side and m_width on the
    // other.
    for (std::int32_t y = 0; y < m_height; ++y)
        std::memcpy(frame.data() + y * rowLength, bottomUp.data() + (m_height - 1 - y) * m_width, rowLength);
    return frame;
}

void GLTestWindow::DumpFrame() const
{
    const char* path = std::getenv("VELMOR_FRAME_DUMP");
    if (!path || !*path)
        return;
    const std::vector<std::uint8_t> frame = ReadFrame();
    // The file holds bare RGBA bytes, top row first, without the size; each dump replaces the
    // last.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
}

void GLTestWindow::PushPixelProjection() const
{
    // Column-major, with the shift in 12 and 13. At width 640, x 320 maps to 320 * 2 / 640 - 1 =
    // 0; y 0 maps to 1, the top edge, and y equal to the height maps to -1.
    Matrix4 ortho{};
    ortho[0] = 2.0f / static_cast<float>(m_width);
    ortho[5] = -2.0f / static_cast<float>(m_height);
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    ortho[15] = 1.0f;
    m_context->PushMatrix(GLContext::kProjection, ortho);
}

void GLTestWindow::DrawTexturedQuad(float left, float top, float right, float bottom, float u2, float v2)
{
    GLContext::FlushCurrentQuads();
    // White leaves the texels unchanged under GL_MODULATE. The caller binds the texture and
    // enables texturing; u2 and v2 below 1 draw only part of it.
    gl::Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl::Begin(GL_QUADS);
    gl::TexCoord2f(0.0f, 0.0f);
    gl::Vertex3f(left, top, 0.0f);
    gl::TexCoord2f(u2, 0.0f);
    gl::Vertex3f(right, top, 0.0f);
    gl::TexCoord2f(u2, v2);
    gl::Vertex3f(right, bottom, 0.0f);
    gl::TexCoord2f(0.0f, v2);
    gl::Vertex3f(left, bottom, 0.0f);
    gl::End();
}

void GLTestWindow::DrawFilledQuad(float left, float top, float right, float bottom, std::uint32_t rgba)
{
    GLContext::FlushCurrentQuads();
    // Red is the low byte: 0x80FF0000 is blue 1.0 with alpha 128 / 255, about 0.5.
    gl::Color4f(static_cast<float>(rgba & 0xFF) / 255.0f, static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
                static_cast<float>((rgba >> 16) & 0xFF) / 255.0f, static_cast<float>(rgba >> 24) / 255.0f);
    gl::Begin(GL_QUADS);
    gl::Vertex3f(left, top, 0.0f);
    gl::Vertex3f(right, top, 0.0f);
    gl::Vertex3f(right, bottom, 0.0f);
    gl::Vertex3f(left, bottom, 0.0f);
    gl::End();
}

std::int32_t GLTestWindow::GetInteger(std::uint32_t name)
{
    GLContext::FlushCurrentQuads();
    return GetIntegers(name, 1)[0];
}

std::vector<std::int32_t> GLTestWindow::GetIntegers(std::uint32_t name, std::size_t count)
{
    GLContext::FlushCurrentQuads();
    // GL is not told the buffer size and writes as many values as the name has: asking for 2 of
    // GL_VIEWPORT still writes 4. Sixteen leaves room for a matrix, and the resize then cuts back
    // to count.
    std::vector<GLint> values(std::max<std::size_t>(count, 16), 0);
    s_getIntegerv(name, values.data());
    values.resize(count);
    return {values.begin(), values.end()};
}

std::vector<float> GLTestWindow::GetFloats(std::uint32_t name, std::size_t count)
{
    GLContext::FlushCurrentQuads();
    std::vector<GLfloat> values(std::max<std::size_t>(count, 16), 0.0f);
    s_getFloatv(name, values.data());
    values.resize(count);
    return values;
}

std::int32_t GLTestWindow::GetTextureLevelParameter(std::uint32_t texture, std::uint32_t name)
{
    GLContext::FlushCurrentQuads();
    GLint value = 0;
    gl::BindTexture(GL_TEXTURE_2D, texture);
    s_getTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    // Leaves texture 0 bound, not the earlier one, so a test must bind its texture again before
    // drawing.
    gl::BindTexture(GL_TEXTURE_2D, 0);
    return value;
}

std::uint32_t GLTestWindow::GetError()
{
    // Flushing first lets errors from waiting quads show up in this call.
    GLContext::FlushCurrentQuads();
    return gl::GetError();
}

void GLTestWindow::Finish()
{
    // glFinish waits only for commands GL already has, so the batch must be handed over first.
    GLContext::FlushCurrentQuads();
    s_finish();
}

} // namespace Corvanth::Testing
