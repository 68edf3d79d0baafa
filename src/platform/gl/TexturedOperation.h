#pragma once
// The operations that draw an image as one textured quad with fixed-function OpenGL: plain,
// tinted by constant factors, and blended multiplicatively or additively into the frame. The
// subclasses only change the state set around the same quad. A draw hands its quad to the
// context's quad batch, which draws runs of quads that share their state with one call.
// Main thread only.

#include "core/RefCounted.h"
#include "RenderOperation.h"
#include "SdlGLBuffer.h"

namespace Corvanth
{

class TexturedOperation : public RenderOperation
{
public:
    TexturedOperation() = default;

    std::string_view GetTypeName() const override { return "textured operation"; }
    std::size_t GetSize() const override { return sizeof(TexturedOperation); }

    void Draw(Image* image, const Quad& quad, const RectF& sourceRect, std::uint32_t depth) override;
    void Fill(Color color, const Quad& quad, std::uint32_t depth, int colorMode) override;

    // image may be null (fills).
    virtual bool CanWriteDepth(Image* image);
    virtual bool CanAlphaTest(Image* image);
    // May change the vertex colour and set OpenGL state; RestoreState undoes the state.
    virtual void ApplyState(float& r, float& g, float& b, float& a);
    virtual void RestoreState() {}
    // The part of ApplyState that changes the vertex colour, without OpenGL.
    virtual void ModulateColor(float& r, float& g, float& b, float& a);
    // Operations whose ApplyState sets the same OpenGL state answer the same key, so that their
    // quads share a run of the quad batch; null for those that set none.
    virtual const void* GetStateKey() const { return nullptr; }
    // Throws what ApplyState would throw, so that the failure comes from the draw and not from
    // the later flush of its run.
    virtual void CheckState() {}
    // Whether the drawing samples another texture at the image's own coordinates, so the image
    // must come from a texture of its own rather than from a shared page.
    virtual bool NeedsImageAlone() const { return false; }

    // The quad batch draws a run with the state of its first operation: ApplyState with the run's
    // texture current, then RestoreState.
    void ApplyBatchState(SdlGLBuffer* texture);
    void RestoreBatchState();
    // After a throw inside a draw: the resting blend function, unit 0 without texture and program.
    void RecoverFromFailure(std::uint32_t target);

    // The texture being drawn; null between draws.
    SdlGLBuffer* GetCurrentTexture() const { return m_currentTexture.Get(); }

protected:
    ~TexturedOperation() override = default;

private:
    RefPtr<SdlGLBuffer> m_currentTexture;
};

// Multiplies the vertex colour by four constant factors.
class TintedOperation : public TexturedOperation
{
public:
    TintedOperation(float r, float g, float b, float a);

    std::string_view GetTypeName() const override { return "tinted operation"; }
    std::size_t GetSize() const override { return sizeof(TintedOperation); }
    bool CanAlphaTest(Image* image) override;
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void ModulateColor(float& r, float& g, float& b, float& a) override;

    float GetR() const { return m_r; }
    float GetG() const { return m_g; }
    float GetB() const { return m_b; }
    float GetA() const { return m_a; }

protected:
    ~TintedOperation() override = default;

private:
    float m_r;
    float m_g;
    float m_b;
    float m_a;
};

// A tinted operation whose blend mixes into the frame, so it never writes depth.
class BlendOperation : public TintedOperation
{
public:
    BlendOperation(float r, float g, float b, float a) : TintedOperation(r, g, b, a) {}

    bool CanWriteDepth(Image* image) override;

protected:
    ~BlendOperation() override = default;
};

// frame = frame x image.
class MultiplyBlendOperation : public BlendOperation
{
public:
    MultiplyBlendOperation() : BlendOperation(1.0f, 1.0f, 1.0f, 1.0f) {}

    std::string_view GetTypeName() const override { return "multiply blend operation"; }
    std::size_t GetSize() const override { return sizeof(MultiplyBlendOperation); }
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void RestoreState() override;
    const void* GetStateKey() const override;

protected:
    ~MultiplyBlendOperation() override = default;
};

// frame = frame + image x factors.
class AdditiveBlendOperation : public BlendOperation
{
public:
    AdditiveBlendOperation(float r, float g, float b, float a) : BlendOperation(r, g, b, a) {}

    std::string_view GetTypeName() const override { return "additive blend operation"; }
    std::size_t GetSize() const override { return sizeof(AdditiveBlendOperation); }
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void RestoreState() override;
    const void* GetStateKey() const override;

protected:
    ~AdditiveBlendOperation() override = default;
};

} // namespace Corvanth
