#pragma once
// Draws into a render texture while alive: a projection that maps x 0..width and y 0..height onto
// the texture (the top row lands on its first row, the top of the picture it shows), a viewport of
// its pixels and its framebuffer. Everything is popped again when it ends, also when drawing
// throws, so the frame goes on with its own framebuffer, viewport and projection. Main thread.

#include "platform/gl/GLContext.h"

#include <cstdint>

namespace Corvanth
{

class RenderTexture;

class RenderTexturePass
{
public:
    RenderTexturePass(GLContext& context, RenderTexture* target, float width, float height, std::int32_t pixelWidth,
                      std::int32_t pixelHeight);
    RenderTexturePass(const RenderTexturePass&) = delete;
    RenderTexturePass& operator=(const RenderTexturePass&) = delete;
    ~RenderTexturePass();

private:
    GLContext& m_context;
    bool m_projection = false;
    bool m_viewport = false;
    bool m_framebuffer = false;
};

} // namespace Corvanth
