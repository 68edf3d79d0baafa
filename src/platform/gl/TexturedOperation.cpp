#include "TexturedOperation.h"

#include "platform/image/BufferImage.h"
#include "GLContext.h"
#include "GLFunctions.h"
#include "platform/image/Image.h"
#include "SdlGLBuffer.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr float kDepthStep = 0.000001f;

PointF Lerp(const PointF& a, const PointF& b, float t)
{
    return PointF{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The point at fractions (u, v) of the quad, bilinearly; exact for axis-aligned quads.
PointF QuadPoint(const Quad& quad, float u, float v)
{
    return Lerp(Lerp(quad[0], quad[1], u), Lerp(quad[2], quad[3], u), v);
}

float Fraction(float value, float start, float end)
{
    return end == start ? 0.0f : (value - start) / (end - start);
}

// The part of the image that sourceRect shows: the quad shrunk to it and the source in texture
// pixels; false when the source misses the inner rectangle or the image has no texture.
bool GetDrawablePart(Image& image, Quad& quad, const RectF& sourceRect, RectF& texturePixels,
                     RefPtr<SdlGLBuffer>& texture)
{
    const Image::InnerRectangle& inner = image.GetInnerRectangle();
    if (sourceRect.left >= inner.x2 || sourceRect.right <= inner.x1 || sourceRect.top >= inner.y2 ||
        sourceRect.bottom <= inner.y1)
        return false;
    BufferImage* pixels = image.GetBufferImage();
    if (pixels == nullptr)
        return false;
    texture = RefPtr<SdlGLBuffer>(dynamic_cast<SdlGLBuffer*>(pixels->GetBuffer().Get()));
    if (texture == nullptr)
        return false;

    const RectF clipped{std::max(sourceRect.left, inner.x1), std::min(sourceRect.right, inner.x2),
                        std::max(sourceRect.top, inner.y1), std::min(sourceRect.bottom, inner.y2)};
    if (clipped.left != sourceRect.left || clipped.right != sourceRect.right ||
        clipped.top != sourceRect.top || clipped.bottom != sourceRect.bottom)
    {
        const float u1 = Fraction(clipped.left, sourceRect.left, sourceRect.right);
        const float u2 = sourceRect.right == sourceRect.left
                             ? 1.0f
                             : Fraction(clipped.right, sourceRect.left, sourceRect.right);
        const float v1 = Fraction(clipped.top, sourceRect.top, sourceRect.bottom);
        const float v2 = sourceRect.bottom == sourceRect.top
                             ? 1.0f
                             : Fraction(clipped.bottom, sourceRect.top, sourceRect.bottom);
        quad = Quad{QuadPoint(quad, u1, v1), QuadPoint(quad, u2, v1), QuadPoint(quad, u1, v2),
                    QuadPoint(quad, u2, v2)};
    }
    const float zoom = static_cast<float>(image.GetZoom());
    const auto originX = static_cast<float>(image.GetOriginX());
    const auto originY = static_cast<float>(image.GetOriginY());
    texturePixels = RectF{clipped.left * zoom + originX, clipped.right * zoom + originX,
                          clipped.top * zoom + originY, clipped.bottom * zoom + originY};
    return true;
}

} // namespace

bool TexturedOperation::CanWriteDepth(Image* image)
{
    return image == nullptr || (image->GetAlphaMode() & 1) == 0;
}

bool TexturedOperation::CanAlphaTest(Image* image)
{
    return image != nullptr && (image->GetAlphaMode() & 3) == 0;
}

void TexturedOperation::ApplyState(float&, float&, float&, float&) {}

void TexturedOperation::Draw(Image* image, const Quad& quad, const RectF& sourceRect, std::uint32_t depth)
{
    if (image == nullptr)
        return;
    Quad corners = quad;
    RectF source;
    RefPtr<SdlGLBuffer> texture;
    if (!GetDrawablePart(*image, corners, sourceRect, source, texture))
        return;

    const float uScale = texture->GetUScale();
    const float vScale = texture->GetVScale();
    const float s1 = source.left * uScale;
    const float t1 = source.top * vScale;
    const float s2 = s1 + std::max(0.0f, source.right - source.left) * uScale;
    const float t2 = t1 + std::max(0.0f, source.bottom - source.top) * vScale;

    GLContext& context = GLContext::Require();
    bool depthTest = false;
    bool depthWrite = false;
    bool alphaTest = false;
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    context.SetDepthState(depthTest, depthWrite && CanWriteDepth(image), alphaTest && CanAlphaTest(image));
    const float z = static_cast<float>(depth) * kDepthStep;

    m_currentTexture = texture;
    std::uint32_t target = GL_TEXTURE_2D;
    try
    {
        target = texture->GetTextureTarget();
        texture->BindTexture();
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;
        ApplyState(r, g, b, a);
        gl::Color4f(r, g, b, a);
        gl::Begin(GL_TRIANGLE_FAN);
        gl::TexCoord2f(s1, t2);
        gl::Vertex3f(corners[2].x, corners[2].y, z);
        gl::TexCoord2f(s1, t1);
        gl::Vertex3f(corners[0].x, corners[0].y, z);
        gl::TexCoord2f(s2, t1);
        gl::Vertex3f(corners[1].x, corners[1].y, z);
        gl::TexCoord2f(s2, t2);
        gl::Vertex3f(corners[3].x, corners[3].y, z);
        gl::End();
        RestoreState();
    }
    catch (...)
    {
        RecoverFromFailure(target, depthTest, depthWrite, alphaTest);
        throw;
    }
    gl::BindTexture(target, 0);
    gl::Disable(target);
    m_currentTexture = nullptr;
    context.SetDepthState(depthTest, depthWrite, alphaTest);
}

void TexturedOperation::Fill(Color color, const Quad& quad, std::uint32_t depth, int colorMode)
{
    GLContext& context = GLContext::Require();
    const Color converted = ConvertColorForFrame(color, colorMode, context.GetUsingSrgb());
    float r = ByteToUnit(converted.r);
    float g = ByteToUnit(converted.g);
    float b = ByteToUnit(converted.b);
    float a = ByteToUnit(converted.a);

    bool depthTest = false;
    bool depthWrite = false;
    bool alphaTest = false;
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    context.SetDepthState(depthTest, depthWrite && CanWriteDepth(nullptr),
                          alphaTest && CanAlphaTest(nullptr));
    const float z = static_cast<float>(depth) * kDepthStep;
    try
    {
        ApplyState(r, g, b, a);
        gl::Color4f(r, g, b, a);
        gl::Begin(GL_TRIANGLE_FAN);
        gl::Vertex3f(quad[2].x, quad[2].y, z);
        gl::Vertex3f(quad[0].x, quad[0].y, z);
        gl::Vertex3f(quad[1].x, quad[1].y, z);
        gl::Vertex3f(quad[3].x, quad[3].y, z);
        gl::End();
        RestoreState();
    }
    catch (...)
    {
        RecoverFromFailure(GL_TEXTURE_2D, depthTest, depthWrite, alphaTest);
        throw;
    }
    context.SetDepthState(depthTest, depthWrite, alphaTest);
}

void TexturedOperation::RecoverFromFailure(std::uint32_t target, bool depthTest, bool depthWrite,
                                           bool alphaTest)
{
    GLContext& context = GLContext::Require();
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (context.SupportsFragmentPrograms())
        gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
    if (gl::ActiveTextureARB != nullptr)
    {
        // A second unit is only ever used by the mask program.
        gl::ActiveTextureARB(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::Disable(GL_TEXTURE_2D);
        gl::ActiveTextureARB(GL_TEXTURE0);
    }
    gl::BindTexture(target, 0);
    gl::Disable(target);
    m_currentTexture = nullptr;
    context.SetDepthState(depthTest, depthWrite, alphaTest);
}

TintedOperation::TintedOperation(float r, float g, float b, float a) : m_r(r), m_g(g), m_b(b), m_a(a) {}

bool TintedOperation::CanAlphaTest(Image* image)
{
    return m_a != 0.0f && TexturedOperation::CanAlphaTest(image);
}

void TintedOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    r *= m_r;
    g *= m_g;
    b *= m_b;
    a *= m_a;
}

bool BlendOperation::CanWriteDepth(Image*)
{
    return false;
}

void MultiplyBlendOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    TintedOperation::ApplyState(r, g, b, a);
    gl::BlendFunc(GL_ZERO, GL_SRC_COLOR);
}

void MultiplyBlendOperation::RestoreState()
{
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void AdditiveBlendOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    TintedOperation::ApplyState(r, g, b, a);
    gl::BlendFunc(GL_ONE, GL_ONE);
}

void AdditiveBlendOperation::RestoreState()
{
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace Corvanth
