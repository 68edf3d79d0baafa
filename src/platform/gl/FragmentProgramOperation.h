#pragma once
// The operations that draw an image through an ARB assembly fragment program: a colour matrix
// (optionally pulsing towards a glow matrix), a mask image on the second texture unit, and the
// inner outline. Equal program texts share one compiled program through the context's cache.
// Main thread only.

#include "core/RefCounted.h"
#include "FragmentProgram.h"
#include "platform/math/Matrix4.h"
#include "TexturedOperation.h"

#include <array>
#include <string>

namespace Corvanth
{

class FragmentProgramOperation : public TexturedOperation
{
public:
    // Fetches the program for GetProgramSource from the context; a build failure throws.
    void Prepare() override;
    // Binds and enables the program, then sets its parameters; the vertex colour is untouched.
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void RestoreState() override;
    // Each program operation sets its own program and parameters: its quads batch only with its
    // own, and a change of its parameters ends the run that waits.
    const void* GetStateKey() const override { return this; }

    virtual void SetParameters() {}
    virtual std::string GetProgramSource() const = 0;

    FragmentProgram* GetProgram() const { return m_program.Get(); }

protected:
    FragmentProgramOperation() = default;
    ~FragmentProgramOperation() override;

    // The whole program around a body that leaves its result in outputColor.
    static std::string WrapProgram(const std::string& body);
    void BindProgram();

private:
    RefPtr<FragmentProgram> m_program;
};

// output = matrix x texel x vertex colour; solid treats every texel as opaque.
class MatrixProgramOperation : public FragmentProgramOperation
{
public:
    MatrixProgramOperation(const Matrix4& matrix, bool solid);

    std::string_view GetTypeName() const override { return "matrix program operation"; }
    std::size_t GetSize() const override { return sizeof(MatrixProgramOperation); }
    void SetParameters() override;
    std::string GetProgramSource() const override;
    virtual Matrix4 GetMatrix() const { return m_matrix; }

    void SetMatrix(const Matrix4& matrix);
    bool IsSolid() const { return m_solid; }

protected:
    ~MatrixProgramOperation() override = default;

private:
    Matrix4 m_matrix;
    bool m_solid;
};

// Swings between the glow matrix and the plain matrix with the blit manager's pulse.
class ExtendedMatrixProgramOperation : public MatrixProgramOperation
{
public:
    ExtendedMatrixProgramOperation(const Matrix4& matrix, const Matrix4& glowMatrix, bool solid);

    std::string_view GetTypeName() const override { return "extended matrix program operation"; }
    std::size_t GetSize() const override { return sizeof(ExtendedMatrixProgramOperation); }
    // matrix x pulse + glowMatrix x (1 - pulse), element by element.
    Matrix4 GetMatrix() const override;

protected:
    ~ExtendedMatrixProgramOperation() override = default;

private:
    Matrix4 m_glowMatrix;
};

// output = texel x mask texel at the same texture coordinates; no vertex colour.
class MultiTextureProgramOperation : public FragmentProgramOperation
{
public:
    explicit MultiTextureProgramOperation(Image* maskImage);

    std::string_view GetTypeName() const override { return "multi-texture program operation"; }
    std::size_t GetSize() const override { return sizeof(MultiTextureProgramOperation); }
    // Also takes the mask image's texture.
    void Prepare() override;
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void RestoreState() override;
    void CheckState() override;
    bool NeedsImageAlone() const override { return true; }
    std::string GetProgramSource() const override;
    // A hit only where the image and the mask are both hit.
    bool HitTest(Image* image, const RectF& destRect, const RectF& sourceRect,
                 const RectF& testRect) override;
    using RenderOperation::HitTest;

    Image* GetMaskImage() const { return m_maskImage; }
    void Trace() override;

protected:
    ~MultiTextureProgramOperation() override = default;

private:
    Image* m_maskImage;
    RefPtr<SdlGLBuffer> m_maskTexture;
};

// Paints the fully opaque pixels that touch a pixel that is not fully opaque, in one colour.
class ParameterizedProgramOperation : public FragmentProgramOperation
{
public:
    ParameterizedProgramOperation() = default;

    std::string_view GetTypeName() const override { return "parameterized program operation"; }
    std::size_t GetSize() const override { return sizeof(ParameterizedProgramOperation); }
    // Sets both texture filters to nearest for the draw, so that neighbours are whole texels.
    void ApplyState(float& r, float& g, float& b, float& a) override;
    void RestoreState() override;
    void SetParameters() override;
    std::string GetProgramSource() const override;

    void SetParameter(float r, float g, float b, float a);
    const std::array<float, 4>& GetOutlineColor() const { return m_outlineColor; }

protected:
    ~ParameterizedProgramOperation() override = default;

private:
    // The frame buffer clamps, so the initial colour paints opaque white.
    std::array<float, 4> m_outlineColor{255.0f, 255.0f, 255.0f, 255.0f};
    std::int32_t m_savedMagFilter = 0;
    std::int32_t m_savedMinFilter = 0;
    std::uint32_t m_filterTarget = 0;
};

} // namespace Corvanth
