/*
 * Keeps the current manager in a file-wide pointer and turns colour matrices and style texts into
 * render operations. Requests that change nothing share the default operation, while others go to
 * the derived class through CreateOperation. Initialize has to come before the pixel format is
 * used, and AdvancePulse moves the glow that operations read when they are applied.
 */
#include "BlitManager.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "BlitStyle.h"
#include "GLContext.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "RenderOperation.h"

#include <cmath>

namespace Corvanth
{

namespace
{

BlitManager* g_instance = nullptr;

} // namespace

BlitManager::BlitManager() = default;

// Clears the pointer only if it still names this manager, so destroying a replaced one leaves its
// successor installed.
BlitManager::~BlitManager()
{
    if (g_instance == this)
        g_instance = nullptr;
}

BlitManager& BlitManager::Instance()
{
    if (!g_instance)
        throw InvalidOperationException("BlitManager instance not created.");
    return *g_instance;
}

BlitManager* BlitManager::Current()
{
    return g_instance;
}

void BlitManager::SetInstance(BlitManager* manager)
{
    g_instance = manager;
}

RefPtr<PixelFormat> BlitManager::GetPixelFormat() const
{
    return m_pixelFormat;
}

void BlitManager::Initialize(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format)
{
    if (!windowBuffer || !format)
        ThrowNullPointerException("##variable");
    if (!format->IsOpenGl())
        throw NotSupportedException("Format not supported.");
    m_windowBuffer = windowBuffer;
    m_pixelFormat = format;
    // Called last, so that an override finds the window buffer and the format already set.
    OnInitialize();
}

void BlitManager::AdvancePulse(float seconds)
{
    // The glowing quads that wait are drawn with the pulse they were drawn at.
    GLContext::FlushCurrentQuads();
    // The phase grows by a quarter per second and wraps at 1. Phase 0 gives pulse 0.5, phase 0.25
    // gives 1 and phase 0.75 gives 0.
    m_pulsePhase = std::fmod(m_pulsePhase + seconds * 0.25f, 1.0f);
    m_pulse = (std::sin(m_pulsePhase * 6.2832f) + 1.0f) * 0.5f;
}

void BlitManager::Trace()
{
    // The other object members are held by RefPtr and need no root.
    GC::AddRoot(m_defaultOperation);
}

} // namespace Corvanth

namespace Corvanth
{

RenderOperation* BlitManager::GetColorMatrixOperation(const Matrix4& matrix)
{
    if (Matrix4Equals(matrix, Matrix4::Identity()))
        return m_defaultOperation;
    return CreateOperation(BlitStyle(matrix));
}

RenderOperation* BlitManager::GetStyleOperation(FileSystem* fileSystem, const Matrix4& matrix,
                                                std::string_view text)
{
    if (text.empty() && Matrix4Equals(matrix, Matrix4::Identity()))
        return m_defaultOperation;
    BlitStyle style = BlitStyle::Parse(fileSystem, text);
    Matrix4 combined;
    Matrix4Multiply(combined, style.GetColorMatrix(), matrix);
    style.SetColorMatrix(combined);
    return CreateOperation(style);
}

} // namespace Corvanth
