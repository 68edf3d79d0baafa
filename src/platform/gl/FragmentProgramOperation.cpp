/*
 * Draws quads through ARB fragment programs: a colour matrix, a pulsing blend of two matrices, a
 * mask on a second texture unit and an outline. Each class supplies its program text through
 * GetProgramSource, and Prepare obtains the program for it. ApplyState then binds the program and
 * sets its inputs, and RestoreState undoes the state that would disturb later drawing. Prepare
 * must therefore come before ApplyState, and each ApplyState needs its RestoreState. Setters flush
 * the waiting quads first, so that those are drawn with the old values.
 */
#include "FragmentProgramOperation.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "BlitManager.h"
#include "platform/image/BufferImage.h"
#include "FragmentProgram.h"
#include "GLContext.h"
#include "GLFunctions.h"
#include "platform/image/Image.h"
#include "SdlGLBuffer.h"

namespace Corvanth
{
namespace
{

constexpr const char* kMatrixProgramHead = "TEMP texelColor;\n"
                                           "TEX texelColor, fragment.texcoord, texture[0], 2D;\n";
// Goes between head and tail, so the matrix already sees alpha 1. The final alpha is still what
// the matrix's last row and the vertex colour make of it.
constexpr const char* kSolidLine = "MOV texelColor.a, 1.0;\n";
// Each output channel is the dot product of the texel with one matrix row. The vertex colour is
// multiplied in afterwards, so the matrix does not affect it.
constexpr const char* kMatrixProgramTail = "DP4 outputColor.x, texelColor, state.matrix.program[0].row[0];\n"
                                           "DP4 outputColor.y, texelColor, state.matrix.program[0].row[1];\n"
                                           "DP4 outputColor.z, texelColor, state.matrix.program[0].row[2];\n"
                                           "DP4 outputColor.w, texelColor, state.matrix.program[0].row[3];\n"
                                           "MUL outputColor, outputColor, fragment.color;\n";

// Both textures are read at the same coordinates, so image and mask have to be laid out alike in
// their textures. The vertex colour is not used.
constexpr const char* kMaskProgram = "TEMP texelColor, maskColor;\n"
                                     "TEX texelColor, fragment.texcoord, texture[0], 2D;\n"
                                     "TEX maskColor, fragment.texcoord, texture[1], 2D;\n"
                                     "MUL outputColor, texelColor, maskColor;\n";

// KIL discards a fragment when its operand is negative. The first one drops texels that are not
// fully opaque: alpha 0.5 gives -0.5. The samples around the texel are then reduced to their
// smallest alpha. If that is 1, SGE gives 1 and the second KIL drops the texel as interior; if it
// is 0.4, SGE gives 0 and the texel is kept. What remains are opaque texels beside a less opaque
// sample, painted in the outline colour.
constexpr const char* kOutlineProgram = "TEMP texelColorS, texelColorT, texelCoord;\n"
                                        "PARAM texelSize = program.local[0];\n"
                                        "PARAM outlineColor = program.local[1];\n"
                                        "MOV texelCoord, fragment.texcoord;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "SUB texelColorS, texelColorS, 1.0;\n"
                                        "KIL texelColorS.a;\n"
                                        "ADD texelCoord.x, fragment.texcoord, texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MOV texelColorT.a, texelColorS;\n"
                                        "ADD texelCoord.x, fragment.texcoord, -texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.y, fragment.texcoord, texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.y, fragment.texcoord, -texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.xy, fragment.texcoord, -texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.x, fragment.texcoord, -texelSize;\n"
                                        "ADD texelCoord.y, fragment.texcoord,  texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.x, fragment.texcoord,  texelSize;\n"
                                        "ADD texelCoord.y, fragment.texcoord, -texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "ADD texelCoord.xy, fragment.texcoord, texelSize;\n"
                                        "TEX texelColorS, texelCoord, texture[0], 2D;\n"
                                        "MIN texelColorT.a, texelColorT, texelColorS;\n"
                                        "SGE texelColorT.a, texelColorT.a, 1.0;\n"
                                        "KIL -texelColorT.a;\n"
                                        "MOV outputColor, outlineColor;\n";

[[noreturn]] void ThrowDisposedTexture()
{
    throw InvalidOperationException("The SdlGLBuffer has already been disposed of.");
}

} // namespace

FragmentProgramOperation::~FragmentProgramOperation() = default;

// The body must declare its own temporaries and leave its result in outputColor. A temporary is
// needed because bodies read the colour back, as the matrix program does in its last MUL, and
// result.color can only be written.
std::string FragmentProgramOperation::WrapProgram(const std::string& body)
{
    return "!!ARBfp1.0\nTEMP outputColor;\n" + body + "MOV result.color, outputColor;\nEND";
}

// Not done in the constructor, where the virtual GetProgramSource would not reach the derived
// class. BindProgram dereferences the program obtained here.
void FragmentProgramOperation::Prepare()
{
    m_program = GLContext::Require().GetFragmentProgram(GetProgramSource());
}

void FragmentProgramOperation::BindProgram()
{
    m_program->Bind();
    m_program->SetEnabled(true);
}

// The four values are left as the caller passed them.
void FragmentProgramOperation::ApplyState(float&, float&, float&, float&)
{
    BindProgram();
    SetParameters();
}

void FragmentProgramOperation::RestoreState()
{
    // The program stays bound but has no effect while the target is disabled.
    gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
}

MatrixProgramOperation::MatrixProgramOperation(const Matrix4& matrix, bool solid)
    : m_matrix(matrix), m_solid(solid)
{
}

void MatrixProgramOperation::SetMatrix(const Matrix4& matrix)
{
    GLContext::FlushCurrentQuads();
    m_matrix = matrix;
}

void MatrixProgramOperation::SetParameters()
{
    // Virtual, so the extended class can supply its blend, worked out anew each time the state is
    // applied.
    const Matrix4 matrix = GetMatrix();
    // This is the matrix that the program text reads as state.matrix.program[0]. The matrix mode
    // is left on it, so code that loads another matrix afterwards has to select its own mode.
    // LoadMatrixf takes columns first, so row[0] is made of elements 0, 4, 8 and 12.
    gl::MatrixMode(GL_MATRIX0_ARB);
    gl::LoadMatrixf(matrix.m.data());
}

std::string MatrixProgramOperation::GetProgramSource() const
{
    // The matrix is not part of the text; only the solid flag changes it, so operations with
    // different matrices can use the same source.
    return WrapProgram(std::string(kMatrixProgramHead) + (m_solid ? kSolidLine : "") + kMatrixProgramTail);
}

ExtendedMatrixProgramOperation::ExtendedMatrixProgramOperation(const Matrix4& matrix,
                                                               const Matrix4& glowMatrix, bool solid)
    : MatrixProgramOperation(matrix, solid), m_glowMatrix(glowMatrix)
{
}

Matrix4 ExtendedMatrixProgramOperation::GetMatrix() const
{
    // Without a manager the pulse is 0 and the glow matrix applies alone.
    const float pulse = GetManager() != nullptr ? GetManager()->GetPulse() : 0.0f;
    const Matrix4 plain = MatrixProgramOperation::GetMatrix();
    Matrix4 result;
    for (std::size_t i = 0; i < 16; ++i)
        result[i] = plain[i] * pulse + m_glowMatrix[i] * (1.0f - pulse);
    return result;
}

MultiTextureProgramOperation::MultiTextureProgramOperation(Image* maskImage) : m_maskImage(maskImage)
{
    // The pointer can stay null on a card without multitexturing. That is reported by CheckState
    // or ApplyState, not here.
    gl::LoadGLEntryPoint(gl::ActiveTextureARB, "glActiveTextureARB");
}

void MultiTextureProgramOperation::Prepare()
{
    FragmentProgramOperation::Prepare();
    BufferImage* pixels = m_maskImage != nullptr ? m_maskImage->GetStandaloneBufferImage() : nullptr;
    // Null when there is no mask, no standalone image, or a buffer of another type. Nothing is
    // thrown here; CheckState and ApplyState report it.
    m_maskTexture = RefPtr<SdlGLBuffer>(
        pixels != nullptr ? dynamic_cast<SdlGLBuffer*>(pixels->GetBuffer().Get()) : nullptr);
}

// Makes the same two tests as ApplyState but binds no program, so a failure of either leaves the
// fragment program state alone.
void MultiTextureProgramOperation::CheckState()
{
    if (gl::ActiveTextureARB == nullptr)
        throw InvalidOperationException("Video card does not support multitexturing.");
    if (m_maskTexture == nullptr)
        ThrowDisposedTexture();
    m_maskTexture->GetTextureName();
}

void MultiTextureProgramOperation::ApplyState(float&, float&, float&, float&)
{
    BindProgram();
    if (gl::ActiveTextureARB == nullptr)
        throw InvalidOperationException("Video card does not support multitexturing.");
    // Unit 1 is what the program reads as texture[1]. It stays active until RestoreState, while
    // the image's own texture remains bound on unit 0.
    gl::ActiveTextureARB(GL_TEXTURE1);
    if (m_maskTexture == nullptr)
        ThrowDisposedTexture();
    m_maskTexture->BindTexture();
}

void MultiTextureProgramOperation::RestoreState()
{
    // Must happen while unit 1 is still active; after the switch back it would unbind the image's
    // texture on unit 0 instead.
    m_maskTexture->UnbindTexture();
    gl::ActiveTextureARB(GL_TEXTURE0);
    FragmentProgramOperation::RestoreState();
}

std::string MultiTextureProgramOperation::GetProgramSource() const
{
    return WrapProgram(kMaskProgram);
}

bool MultiTextureProgramOperation::HitTest(Image* image, const RectF& destRect, const RectF& sourceRect,
                                           const RectF& testRect)
{
    // A point counts only where both image and mask are hit, since the program multiplies the two.
    // The qualified calls bypass virtual dispatch, so testing the mask does not come back into
    // this override. Without a mask nothing is hit.
    return RenderOperation::HitTest(image, destRect, sourceRect, testRect) && m_maskImage != nullptr &&
           RenderOperation::HitTest(m_maskImage, destRect, sourceRect, testRect);
}

void MultiTextureProgramOperation::Trace()
{
    // The mask image is collected and needs a root; the mask texture is held by RefPtr.
    FragmentProgramOperation::Trace();
    GC::AddRoot(m_maskImage);
}

void ParameterizedProgramOperation::ApplyState(float&, float&, float&, float&)
{
    BindProgram();
    SetParameters();
    SdlGLBuffer* texture = GetCurrentTexture();
    m_filterTarget = texture != nullptr ? texture->GetTextureTarget() : GL_TEXTURE_2D;
    // Filters belong to the texture and would outlast this operation, so they are saved before
    // being overwritten. There is one slot for each, so applying twice without a restore would
    // save GL_NEAREST over the real values.
    gl::GetTexParameteriv(m_filterTarget, GL_TEXTURE_MAG_FILTER, &m_savedMagFilter);
    gl::GetTexParameteriv(m_filterTarget, GL_TEXTURE_MIN_FILTER, &m_savedMinFilter);
    // Linear filtering would mix neighbouring alphas and bring opaque texels at the edge below 1,
    // and the program's first KIL would then drop the very texels that form the outline.
    gl::TexParameteri(m_filterTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(m_filterTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void ParameterizedProgramOperation::RestoreState()
{
    // The texture from ApplyState must still be bound, because the call changes whichever texture
    // is bound to the target.
    gl::TexParameteri(m_filterTarget, GL_TEXTURE_MAG_FILTER, m_savedMagFilter);
    gl::TexParameteri(m_filterTarget, GL_TEXTURE_MIN_FILTER, m_savedMinFilter);
    FragmentProgramOperation::RestoreState();
}

void ParameterizedProgramOperation::SetParameter(float r, float g, float b, float a)
{
    GLContext::FlushCurrentQuads();
    m_outlineColor = {r, g, b, a};
}

void ParameterizedProgramOperation::SetParameters()
{
    // Needs the program bound, as ApplyState does first. Parameter 0 is the step to a neighbouring
    // sample. Without a texture the step is 0, so each texel is compared with itself and every
    // fragment is discarded.
    SdlGLBuffer* texture = GetCurrentTexture();
    FragmentProgram* program = GetProgram();
    program->SetLocalParameter(0, texture != nullptr ? texture->GetUScale() : 0.0f,
                               texture != nullptr ? texture->GetVScale() : 0.0f, 0.0f, 0.0f);
    program->SetLocalParameter(1, m_outlineColor[0], m_outlineColor[1], m_outlineColor[2], m_outlineColor[3]);
}

std::string ParameterizedProgramOperation::GetProgramSource() const
{
    return WrapProgram(kOutlineProgram);
}

} // namespace Corvanth
