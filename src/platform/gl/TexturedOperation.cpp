/*
 * Turns image draws and colour fills into quads with a colour, texture coordinates and depth, and
 * adds them to the context's quad batch. Draw first cuts the source rectangle to the part the
 * image covers. The blend function is not touched at that point: ApplyBatchState sets up the state
 * for a run, and RestoreBatchState undoes it. Subclasses change the result through virtual hooks:
 * tinting multiplies the quad's colour, while the blend operations also switch the blend function
 * and must set it back to premultiplied blending.
 */
#include "TexturedOperation.h"

#include "platform/image/BufferImage.h"
#include "GLContext.h"
#include "GLFunctions.h"
#include "platform/image/Image.h"
#include "QuadBatch.h"
#include "SdlGLBuffer.h"

#include <algorithm>
#include <array>

namespace Corvanth
{
namespace
{

// Turns whole-number depths into small steps: depth 250000 becomes 0.25.
constexpr float kDepthStep = 0.000001f;

PointF Lerp(const PointF& a, const PointF& b, float t)
{
    return PointF{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The point at fractions (u, v) of the quad, bilinearly; exact for axis-aligned quads.
PointF QuadPoint(const Quad& quad, float u, float v)
{
    // Corners run top left, top right, bottom left, bottom right, so u moves along the top and
    // bottom edges and v between them.
    return Lerp(Lerp(quad[0], quad[1], u), Lerp(quad[2], quad[3], u), v);
}

float Fraction(float value, float start, float end)
{
    // An empty range gives 0 rather than a division by zero; the caller sets the far edge to 1
    // itself, so the quad keeps its full extent along that axis.
    return end == start ? 0.0f : (value - start) / (end - start);
}

// The part of the image that sourceRect shows: the quad shrunk to it and the source in texture
// pixels; false when the source misses the inner rectangle or the image has no texture.
bool GetDrawablePart(Image& image, Quad& quad, const RectF& sourceRect, bool alone, RectF& texturePixels,
                     RefPtr<SdlGLBuffer>& texture)
{
    const Image::InnerRectangle& inner = image.GetInnerRectangle();
    if (sourceRect.left >= inner.x2 || sourceRect.right <= inner.x1 || sourceRect.top >= inner.y2 ||
        sourceRect.bottom <= inner.y1)
        return false;
    BufferImage* shared = image.GetBufferImage();
    BufferImage* pixels = alone ? image.GetStandaloneBufferImage() : shared;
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
        // A source from 0 to 10 with an inner rectangle from 2 to 8 gives fractions 0.2 and 0.8,
        // so a quad from 100 to 200 shrinks to 120 to 180 and the picture keeps its scale.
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
    // A picture copied out of its page starts at the copy's corner.
    const bool moved = pixels != shared;
    const auto originX = moved ? 0.0f : static_cast<float>(image.GetOriginX());
    const auto originY = moved ? 0.0f : static_cast<float>(image.GetOriginY());
    // Image units times zoom, plus the image's place in the shared texture: 2 at zoom 2 with
    // origin 16 lands on pixel 20.
    texturePixels = RectF{clipped.left * zoom + originX, clipped.right * zoom + originX,
                          clipped.top * zoom + originY, clipped.bottom * zoom + originY};
    return true;
}

} // namespace

bool TexturedOperation::CanWriteDepth(Image* image)
{
    // Only bit 0 of the alpha mode stops depth writes, while the alpha test below needs bits 0 and
    // 1 both clear; a fill, which has no image, may write depth but is not alpha tested.
    return image == nullptr || (image->GetAlphaMode() & 1) == 0;
}

bool TexturedOperation::CanAlphaTest(Image* image)
{
    return image != nullptr && (image->GetAlphaMode() & 3) == 0;
}

void TexturedOperation::ApplyState(float&, float&, float&, float&) {}

void TexturedOperation::ModulateColor(float&, float&, float&, float&) {}

void TexturedOperation::Draw(Image* image, const Quad& quad, const RectF& sourceRect, std::uint32_t depth)
{
    if (image == nullptr)
        return;
    Quad corners = quad;
    RectF source;
    RefPtr<SdlGLBuffer> texture;
    if (!GetDrawablePart(*image, corners, sourceRect, NeedsImageAlone(), source, texture))
        return;

    const float uScale = texture->GetUScale();
    const float vScale = texture->GetVScale();
    QuadBatch::TexCoords texCoords;
    texCoords.s1 = source.left * uScale;
    texCoords.t1 = source.top * vScale;
    // The far edge is built from the size, and a negative size is raised to 0, so a reversed
    // source collapses instead of being mirrored.
    texCoords.s2 = texCoords.s1 + std::max(0.0f, source.right - source.left) * uScale;
    texCoords.t2 = texCoords.t1 + std::max(0.0f, source.bottom - source.top) * vScale;

    GLContext& context = GLContext::Require();
    // A disposed texture or a missing mask fails here, not in the flush of the run.
    texture->GetTextureName();
    CheckState();
    QuadBatch::State state;
    context.GetDepthState(state.depthTest, state.depthWrite, state.alphaTest);
    state.depthWrite = state.depthWrite && CanWriteDepth(image);
    state.alphaTest = state.alphaTest && CanAlphaTest(image);
    state.texture = texture.Get();
    state.stateKey = GetStateKey();
    state.owner = this;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    ModulateColor(color[0], color[1], color[2], color[3]);
    context.GetQuadBatch().Add(state, corners, static_cast<float>(depth) * kDepthStep, texCoords, color);
}

void TexturedOperation::Fill(Color color, const Quad& quad, std::uint32_t depth, int colorMode)
{
    GLContext& context = GLContext::Require();
    const Color converted = ConvertColorForFrame(color, colorMode, context.GetUsingSrgb());
    std::array<float, 4> rgba{ByteToUnit(converted.r), ByteToUnit(converted.g), ByteToUnit(converted.b),
                              ByteToUnit(converted.a)};
    CheckState();
    QuadBatch::State state;
    context.GetDepthState(state.depthTest, state.depthWrite, state.alphaTest);
    state.depthWrite = state.depthWrite && CanWriteDepth(nullptr);
    state.alphaTest = state.alphaTest && CanAlphaTest(nullptr);
    state.stateKey = GetStateKey();
    state.owner = this;
    ModulateColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    context.GetQuadBatch().Add(state, quad, static_cast<float>(depth) * kDepthStep, QuadBatch::TexCoords{}, rgba);
}

void TexturedOperation::ApplyBatchState(SdlGLBuffer* texture)
{
    // Held for the whole run, so the texture stays alive until RestoreBatchState lets it go.
    m_currentTexture = RefPtr<SdlGLBuffer>(texture);
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    // The colour worked out here ends with this call; the quads already carry their own from
    // ModulateColor.
    ApplyState(r, g, b, a);
}

void TexturedOperation::RestoreBatchState()
{
    // Runs first, while an override can still read m_currentTexture.
    RestoreState();
    m_currentTexture = nullptr;
}

void TexturedOperation::RecoverFromFailure(std::uint32_t target)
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
        // Unit 0 must be active again before the target is unbound, since both calls below act on
        // the active unit.
        gl::ActiveTextureARB(GL_TEXTURE0);
    }
    gl::BindTexture(target, 0);
    gl::Disable(target);
    m_currentTexture = nullptr;
}

TintedOperation::TintedOperation(float r, float g, float b, float a) : m_r(r), m_g(g), m_b(b), m_a(a) {}

bool TintedOperation::CanAlphaTest(Image* image)
{
    // A tint with alpha 0 makes the alpha of the whole quad 0, so alpha no longer tells drawn
    // pixels from empty ones.
    return m_a != 0.0f && TexturedOperation::CanAlphaTest(image);
}

void TintedOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    ModulateColor(r, g, b, a);
}

void TintedOperation::ModulateColor(float& r, float& g, float& b, float& a)
{
    r *= m_r;
    g *= m_g;
    b *= m_b;
    a *= m_a;
}

bool BlendOperation::CanWriteDepth(Image*)
{
    // What lies beneath a blended quad still shows through, so the quad must not hide later ones
    // behind it.
    return false;
}

void MultiplyBlendOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    TintedOperation::ApplyState(r, g, b, a);
    // The result is the picture below times the source colour: 0.8 under 0.5 gives 0.4.
    gl::BlendFunc(GL_ZERO, GL_SRC_COLOR);
}

void MultiplyBlendOperation::RestoreState()
{
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

const void* MultiplyBlendOperation::GetStateKey() const
{
    // Only the address counts: it is the same for each object using this method and differs from
    // the key of the additive class.
    static const char key = 0;
    return &key;
}

void AdditiveBlendOperation::ApplyState(float& r, float& g, float& b, float& a)
{
    TintedOperation::ApplyState(r, g, b, a);
    // Plain sum of source and destination: 0.2 over 0.5 gives 0.7.
    gl::BlendFunc(GL_ONE, GL_ONE);
}

void AdditiveBlendOperation::RestoreState()
{
    gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

const void* AdditiveBlendOperation::GetStateKey() const
{
    static const char key = 0;
    return &key;
}

} // namespace Corvanth
