#pragma once
// Something the OpenGL context can draw into instead of the window: a colour texture and,
// optionally, a depth render buffer. Main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <cstdint>

namespace Corvanth
{

class RenderTexture;
class SdlGLBuffer;

class RenderTarget : public virtual GCObject
{
public:
    // A render texture over a fresh "gl-rgba8" texture of that size.
    static RenderTexture* Create(std::uint32_t width, std::uint32_t height, bool withDepthBuffer);

    // The colour texture (a new reference), or null when there is none.
    virtual RefPtr<SdlGLBuffer> GetColorTexture() = 0;
    // The depth render buffer name, 0 for none.
    virtual std::uint32_t GetRenderBuffer() const = 0;

protected:
    RenderTarget() = default;
    ~RenderTarget() override = default;
};

} // namespace Corvanth
