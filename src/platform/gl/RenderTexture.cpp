/*
 * Ties an image's OpenGL texture to an optional depth render buffer so that the context can draw
 * into them. The constructor takes the texture out of the image's buffer and creates the render
 * buffer; the destructor deletes that buffer, which needs the OpenGL context still alive.
 * RenderTarget::Create builds the whole chain from a new texture up.
 */
#include "RenderTexture.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/image/BufferImage.h"
#include "GLContext.h"
#include "GLFunctions.h"
#include "GLTextureBuffer.h"
#include "platform/image/Image.h"
#include "platform/image/PixelFormat.h"

namespace Corvanth
{

RenderTexture::RenderTexture(Image* image, bool withDepthBuffer) : m_image(image)
{
    if (!image)
        ThrowNullPointerException("##variable");
    GLContext& context = GLContext::Require();
    if (!context.SupportsRenderToTexture())
        throw InvalidOperationException("Video card does not support OpenGL render-to-texture.");
    RefPtr<ImageBuffer> buffer;
    // The cast gives null for any other kind of buffer, and the object is then built without a
    // colour texture.
    if (image->GetImageBuffer(buffer))
        m_texture = RefPtr<GLTextureBuffer>(dynamic_cast<GLTextureBuffer*>(buffer.Get()));
    // An error left over from earlier drawing must not fail the set-up below.
    gl::DrainErrors();
    if (withDepthBuffer)
    {
        GLuint name = 0;
        gl::GenRenderbuffersEXT(1, &name);
        if (name == 0)
            throw InvalidOperationException("Could not generate render buffer.");
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
        // Sized by the texture, not the image, because framebuffer attachments must match in size
        // under this extension: an image 100 wide in a texture 128 wide needs 128 here.
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT,
                                   m_texture ? static_cast<GLsizei>(m_texture->GetTextureWidth()) : 0,
                                   m_texture ? static_cast<GLsizei>(m_texture->GetTextureHeight()) : 0);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        // OpenGL keeps an error until it is read, so this one check covers the bind, the storage
        // and the unbind.
        if (gl::GetError() != GL_NO_ERROR)
        {
            // A constructor that throws gets no destructor, so the name is deleted here.
            gl::DeleteRenderbuffersEXT(1, &name);
            throw InvalidOperationException("Render buffer setup failed.");
        }
        m_renderBuffer = name;
    }
    // Registered last: an object whose constructor failed never reaches the destruction phase.
    GC::RegisterNativeDestructor(this);
}

RenderTexture::~RenderTexture()
{
    // Deleting a name needs the context current on this thread and the extension function loaded;
    // otherwise the call is left out.
    if (m_renderBuffer != 0 && GLContext::IsOwnedByThisThread() && gl::DeleteRenderbuffersEXT)
        gl::DeleteRenderbuffersEXT(1, &m_renderBuffer);
    m_texture.Reset();
}

RefPtr<GLTextureBuffer> RenderTexture::GetTexture() const
{
    return m_texture;
}

RefPtr<SdlGLBuffer> RenderTexture::GetColorTexture()
{
    return m_texture;
}

void RenderTexture::Trace()
{
    GC::AddRoot(m_image);
    GC::AddRoot(GLContext::Current());
}

void RenderTexture::KeepNativesAlive()
{
    GC::KeepAlive(GLContext::Current());
}

RenderTexture* RenderTarget::Create(std::uint32_t width, std::uint32_t height, bool withDepthBuffer)
{
    // The factory matters: the RenderTexture constructor finds its colour texture only if the
    // buffer is a GLTextureBuffer.
    const RefPtr<BufferImage> texture = FormattedImage::CreateWithFactory(
        width, height, PixelFormat::FromName("gl-rgba8"), &GLTextureBuffer::CreateBuffer);
    return GC::New<RenderTexture>(GC::New<TextureRegion>(texture), withDepthBuffer);
}

} // namespace Corvanth
