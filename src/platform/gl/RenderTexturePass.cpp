/*
 * Redirects drawing into a render texture for as long as the object lives. The constructor pushes
 * projection, viewport and framebuffer on the context's stacks, applying each one, and the
 * destructor pops and reapplies them in reverse order. Passes must therefore end in the opposite
 * order to that in which they began.
 */
#include "RenderTexturePass.h"

#include "RenderTexture.h"

namespace Corvanth
{
namespace
{

// Maps x from 0..width and y from 0..height to -1..1: at width 256, x = 0 gives -1, 128 gives 0
// and 256 gives 1. y = 0 lands at the bottom, where a texture's first row lies.
Matrix4 TextureProjection(float width, float height)
{
    Matrix4 projection{};
    projection[0] = static_cast<float>(2.0 / width);
    projection[5] = static_cast<float>(2.0 / height);
    projection[10] = -1.0f;
    projection[12] = -1.0f;
    projection[13] = -1.0f;
    projection[15] = 1.0f;
    return projection;
}

} // namespace

RenderTexturePass::RenderTexturePass(GLContext& context, RenderTexture* target, float width, float height,
                                     std::int32_t pixelWidth, std::int32_t pixelHeight)
    : m_context(context)
{
    m_context.PushMatrix(GLContext::kProjection, TextureProjection(width, height));
    m_context.ApplyMatrix(GLContext::kProjection);
    m_projection = true;
    m_context.PushViewport(RectI{0, pixelWidth, 0, pixelHeight}, pixelWidth, pixelHeight);
    m_viewport = true;
    m_context.ApplyViewport();
    m_context.PushFramebuffer(target);
    m_framebuffer = true;
    m_context.ApplyFramebuffer();
}

RenderTexturePass::~RenderTexturePass()
{
    if (m_framebuffer)
    {
        m_context.PopFramebuffer();
        m_context.ApplyFramebuffer();
    }
    if (m_viewport)
    {
        m_context.PopViewport();
        m_context.ApplyViewport();
    }
    if (m_projection)
    {
        m_context.PopMatrix(GLContext::kProjection);
        m_context.ApplyMatrix(GLContext::kProjection);
    }
}

} // namespace Corvanth
