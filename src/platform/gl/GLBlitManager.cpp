/*
 * Turns a blit style into the one render operation that draws it. Choose tests the style's
 * features in a fixed order and returns at the first fit, so a mask wins over modulate and
 * modulate over outline. CreateOperation then gives the result its manager and prepares it. Create
 * sends a default style down the same path, and only then makes the manager the instance. Choose
 * asks the context for its capabilities, so the context must exist and belong to the calling
 * thread.
 */
#include "GLBlitManager.h"

#include "core/GC.h"
#include "BlitStyle.h"
#include "FragmentProgramOperation.h"
#include "GLContext.h"
#include "platform/image/Image.h"
#include "TexturedOperation.h"

namespace Corvanth
{
namespace
{

// The limit sits just above 1: a factor of 1.0005 still counts as at most one, 1.01 does not.
constexpr float kMaxFactor = 1.001f;

struct Diagonal
{
    float r;
    float g;
    float b;
    float a;

    bool AtMostOne() const
    {
        return r <= kMaxFactor && g <= kMaxFactor && b <= kMaxFactor && a <= kMaxFactor;
    }
};

} // namespace

BlitManager* BlitManager::Create(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format)
{
    return GLBlitManager::Create(windowBuffer, format);
}

GLBlitManager* GLBlitManager::Create(const RefPtr<ImageBuffer>& windowBuffer,
                                     const RefPtr<PixelFormat>& format)
{
    GLBlitManager* manager = GC::New<GLBlitManager>();
    manager->Initialize(windowBuffer, format);
    manager->SetDefaultOperation(manager->CreateOperation(BlitStyle()));
    SetInstance(manager);
    return manager;
}

RenderOperation* GLBlitManager::CreateOperation(const BlitStyle& style)
{
    RenderOperation* operation = Choose(style);
    operation->SetManager(this);
    operation->Prepare();
    return operation;
}

RenderOperation* GLBlitManager::Choose(const BlitStyle& style)
{
    const GLContext& context = GLContext::Require();
    const bool programs = context.SupportsFragmentPrograms();
    if (style.GetMaskImage() != nullptr)
    {
        if (context.SupportsMultitexture() && programs)
            return GC::New<MultiTextureProgramOperation>(style.GetMaskImage());
        return GC::New<NullOperation>();
    }
    if (style.IsModulate())
        return GC::New<MultiplyBlendOperation>();
    if (style.IsOutline())
    {
        if (programs)
            return GC::New<ParameterizedProgramOperation>();
        return GC::New<NullOperation>();
    }

    const Matrix4& c = style.GetColorMatrix();
    if (!style.IsVersatile() && !style.IsSolid() && !style.IsGlow())
    {
        if (Matrix4Equals(c, Matrix4::Identity()))
            return GC::New<TexturedOperation>();
        if (Matrix4::IsDiagonal(c))
        {
            const Diagonal d{c[0], c[5], c[10], c[15]};
            const bool equalRgb = d.r == d.g && d.g == d.b;
            // (0.5, 0.5, 0.5, 0) goes here; it fits none of the three tint shapes below.
            if (equalRgb && d.r != 0.0f && d.a == 0.0f && d.AtMostOne())
                return GC::New<AdditiveBlendOperation>(d.r, d.g, d.b, d.a);
            const bool allEqual = equalRgb && d.b == d.a;
            const bool rgbScale = d.a == 1.0f && !(d.r == 1.0f && d.g == 1.0f && d.b == 1.0f);
            const bool blackRgb = d.r == 0.0f && d.g == 0.0f && d.b == 0.0f;
            // (0.5, 0.5, 0.5, 0.5) is allEqual, (1, 0.5, 0.5, 1) is rgbScale and (0, 0, 0, 0.3) is
            // blackRgb. (0.5, 0.2, 0.2, 0.7) fits none and goes on to the matrix program.
            if ((allEqual || rgbScale || blackRgb) && d.AtMostOne())
                return GC::New<TintedOperation>(d.r, d.g, d.b, d.a);
        }
    }
    if (programs)
    {
        if (style.IsGlow())
            return GC::New<ExtendedMatrixProgramOperation>(c, style.GetGlowMatrix(), style.IsSolid());
        return GC::New<MatrixProgramOperation>(c, style.IsSolid());
    }
    // The fixed-function forms cannot express this matrix: the image is drawn unchanged.
    return GC::New<TexturedOperation>();
}

} // namespace Corvanth
