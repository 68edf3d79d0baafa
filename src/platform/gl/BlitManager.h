#pragma once
// The one object through which images become draw operations: the window buffer it was made
// for, the pixel format textures are made in, the default operation and the glow pulse that
// throbbing styles read. The OpenGL manager derives from it. Main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <string_view>

namespace Corvanth
{

class BlitStyle;
class FileSystem;
class ImageBuffer;
struct Matrix4;
class PixelFormat;
class RenderOperation;

class BlitManager : public virtual GCObject
{
public:
    // Throws InvalidOperationException "BlitManager instance not created." when there is none.
    static BlitManager& Instance();
    // The instance or null; never throws.
    static BlitManager* Current();

    // Builds the OpenGL manager for the window buffer, initialises it with its default operation
    // and makes it the instance.
    static BlitManager* Create(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format);

    // A new operation for the style.
    virtual RenderOperation* CreateOperation(const BlitStyle& style) = 0;
    // The default operation for the exact identity, otherwise a new one.
    RenderOperation* GetColorMatrixOperation(const Matrix4& matrix);
    // The parsed style with matrix x its colour matrix; the default operation for an empty text
    // and the exact identity.
    RenderOperation* GetStyleOperation(FileSystem* fileSystem, const Matrix4& matrix, std::string_view text);

    RefPtr<PixelFormat> GetPixelFormat() const;
    const RefPtr<ImageBuffer>& GetWindowBuffer() const { return m_windowBuffer; }
    RenderOperation* GetDefaultOperation() const { return m_defaultOperation; }

    // Runs from 0 to 1 and back every four seconds.
    void AdvancePulse(float seconds);
    float GetPulse() const { return m_pulse; }
    float GetPulsePhase() const { return m_pulsePhase; }

    void Trace() override;

protected:
    BlitManager();
    ~BlitManager() override;

    // Null arguments throw NullPointerException, a format that is not an OpenGL format
    // NotSupportedException "Format not supported.".
    void Initialize(const RefPtr<ImageBuffer>& windowBuffer, const RefPtr<PixelFormat>& format);
    virtual void OnInitialize() {}
    void SetDefaultOperation(RenderOperation* operation) { m_defaultOperation = operation; }
    static void SetInstance(BlitManager* manager);

private:
    RefPtr<ImageBuffer> m_windowBuffer;
    RenderOperation* m_defaultOperation = nullptr;
    RefPtr<PixelFormat> m_pixelFormat;
    float m_pulsePhase = 0.0f;
    float m_pulse = 0.0f;
};

} // namespace Corvanth
