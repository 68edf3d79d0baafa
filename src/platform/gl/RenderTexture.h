#pragma once
// Makes an image whose pixels live in an OpenGL texture usable as a drawing target, optionally
// with a depth render buffer of the texture's size; the OpenGL context attaches both to its
// framebuffer object when the render texture is pushed. Collectable, with a native destructor
// that runs before the context's. Main thread only.

#include "RenderTarget.h"

namespace Corvanth
{

class GLTextureBuffer;
class Image;

class RenderTexture : public RenderTarget
{
public:
    // A null image throws NullPointerException; a driver without framebuffer objects
    // "Video card does not support OpenGL render-to-texture.".
    RenderTexture(Image* image, bool withDepthBuffer);

    // Null when the image's buffer is not an OpenGL texture.
    RefPtr<GLTextureBuffer> GetTexture() const;
    RefPtr<SdlGLBuffer> GetColorTexture() override;
    std::uint32_t GetRenderBuffer() const override { return m_renderBuffer; }
    Image* GetImage() const { return m_image; }

    std::size_t GetSize() const override { return sizeof(RenderTexture); }
    void Trace() override;
    void KeepNativesAlive() override;

protected:
    ~RenderTexture() override;

private:
    Image* m_image;
    RefPtr<GLTextureBuffer> m_texture;
    std::uint32_t m_renderBuffer = 0;
};

} // namespace Corvanth
