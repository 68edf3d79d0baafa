#pragma once
// A hidden SDL window with a compatibility-profile OpenGL context, current on the creating thread,
// with the GLContext made for it (optionally hiding extensions or entry points) and the OpenGL
// state the video window starts with: premultiplied blending, the window as base viewport. The
// destructor collects, so everything made for the context goes before it.

#include "platform/gl/GLContext.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Corvanth::Testing
{

class GLTestWindow
{
public:
    // quiet keeps the context's capability report off the test output.
    GLTestWindow(std::int32_t width, std::int32_t height, GLCapabilityMask mask = {}, bool quiet = true);
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;
    ~GLTestWindow();

    GLContext& Context() const { return *m_context; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    // Pixels of the bound framebuffer as "rgba32" colours, rows bottom first as OpenGL gives them.
    std::vector<std::uint32_t> ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height) const;
    // One pixel at (x, y) counted from the top left.
    std::uint32_t ReadPixelFromTop(std::int32_t x, std::int32_t y) const;
    // The whole frame, top row first, for saving as a picture.
    std::vector<std::uint8_t> ReadFrame() const;

    // Pushes a projection that maps window pixels (origin top left) to the whole viewport.
    void PushPixelProjection() const;
    // A quad in window pixels with the given texture coordinates, from the bound texture.
    static void DrawTexturedQuad(float left, float top, float right, float bottom, float u2, float v2);
    static void DrawFilledQuad(float left, float top, float right, float bottom, std::uint32_t rgba);

    // Queries the renderer itself never needs.
    static std::int32_t GetInteger(std::uint32_t name);
    static std::vector<std::int32_t> GetIntegers(std::uint32_t name, std::size_t count);
    static std::vector<float> GetFloats(std::uint32_t name, std::size_t count);
    static std::int32_t GetTextureLevelParameter(std::uint32_t texture, std::uint32_t name);
    static std::uint32_t GetError();
    static void Finish();

    // Writes the frame (ReadFrame) as raw RGBA bytes to the file that the environment variable
    // VELMOR_FRAME_DUMP names, to look at by eye; nothing when it is not set.
    void DumpFrame() const;

private:
    SDL_Window* m_window = nullptr;
    void* m_glContext = nullptr;
    GLContext* m_context = nullptr;
    std::int32_t m_width;
    std::int32_t m_height;
};

// A test with a 200 x 200 window made before each test and closed after it.
class GLWindowTest : public testing::Test
{
protected:
    void SetUp() override { window = std::make_unique<GLTestWindow>(200, 200); }
    void TearDown() override { window.reset(); }

    std::unique_ptr<GLTestWindow> window;
};

} // namespace Corvanth::Testing
