/*
 * Keeps a picture in an OpenGL texture and moves its pixels between program memory and the driver.
 * Pixels go up at construction, through UploadRegion or through a lock: MapPixels hands out a
 * memory copy of the whole texture, read back first unless the lock is write-only, and UnmapPixels
 * uploads that copy unless the lock was read-only. With m_alphaCorrect set, both upload methods
 * correct the pixels on the way up and MapPixels reverses this on the way down. Where the driver
 * needs power-of-two sides the texture is larger than the picture, and the copy includes that
 * padding.
 */
#include "GLTextureBuffer.h"

#include "GLContext.h"
#include "GLFunctions.h"
#include "SrgbAlphaCorrection.h"
#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "platform/image/ImageBufferLock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Corvanth
{

namespace
{

// The smallest power of two not below value: 300 gives 512, 256 stays 256 and 0 gives 1. The value
// must not exceed 2^31, or power would shift to 0 and the loop never end.
std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    std::uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// The corrected pixels go up from here, so the memory copy keeps the colours as written. One
// block for every texture: uploads happen one at a time on the context's thread.
constexpr std::size_t kUploadBandBytes = 256 * 1024;

// Only ever grows and keeps bytes of earlier uploads, so a user must overwrite everything it
// sends.
std::vector<std::uint8_t>& UploadScratch()
{
    static std::vector<std::uint8_t> scratch;
    return scratch;
}

} // namespace

RefPtr<GLTextureBuffer> GLTextureBuffer::Create(std::uint32_t width, std::uint32_t height,
                                                const RefPtr<PixelFormat>& format)
{
    if (!format)
        ThrowNullPointerException("##variable");
    return MakeRef<GLTextureBuffer>(width, height, format);
}

RefPtr<ImageBuffer> GLTextureBuffer::CreateBuffer(std::uint32_t width, std::uint32_t height,
                                                  const RefPtr<PixelFormat>& format)
{
    return Create(width, height, format);
}

RefPtr<GLTextureBuffer> GLTextureBuffer::CreateFilled(std::uint32_t width, std::uint32_t height,
                                                      const RefPtr<PixelFormat>& format,
                                                      const std::uint8_t* pixels, std::ptrdiff_t pitch)
{
    if (!format)
        ThrowNullPointerException("##variable");
    if (!pixels && width != 0 && height != 0)
        ThrowNullPointerException("pixels");
    const std::size_t rowBytes = std::size_t(4) * width;
    // Only rows without gaps can go to the constructor: at a width of 100 the pitch must be
    // exactly 400.
    const bool packed = pitch == static_cast<std::ptrdiff_t>(rowBytes);
    RefPtr<GLTextureBuffer> texture =
        MakeRef<GLTextureBuffer>(width, height, format, packed ? pixels : nullptr);
    // The constructor leaves the pixels out when they need padding or correction, or came with
    // another pitch. The write-only lock skips the read-back, and its unlock does the padding and
    // correction.
    if (!texture->m_madeFilled && width != 0 && height != 0)
    {
        ImageBufferLock lock(*texture, "texture fill", LockMode::WriteOnly);
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(lock.GetPixels() + y * lock.GetPitch(), pixels + y * pitch, rowBytes);
    }
    return texture;
}

GLTextureBuffer::GLTextureBuffer(HeapKey, std::uint32_t width, std::uint32_t height,
                                 const RefPtr<PixelFormat>& format, const std::uint8_t* pixels)
    : SdlGLBuffer(width, height, format), m_target(GL_TEXTURE_2D)
{
    GLContext& context = GLContext::Require();
    const ColorSpace space = format->GetColorSpace();
    m_alphaCorrect = context.GetUsingSrgb() && space == ColorSpace::Unspecified;
    // Both limits are checked before the sides are rounded up and cast to GLsizei.
    if (width > kMaxSide)
        ThrowArgumentOutOfRangeException("width");
    if (height > kMaxSide)
        ThrowArgumentOutOfRangeException("height");
    GLint wrap;
    if (context.SupportsNonPowerOfTwo())
    {
        m_textureWidth = width;
        m_textureHeight = height;
        wrap = GL_CLAMP_TO_EDGE;
    }
    else
    {
        // A picture of 300 x 200 gets a texture of 512 x 256 and fills its first columns and rows.
        m_textureWidth = NextPowerOfTwo(width);
        m_textureHeight = NextPowerOfTwo(height);
        wrap = GL_CLAMP;
    }
    // Scales from pixels to texture coordinates, so they use the padded size: the right edge of
    // 300 pixels in 512 lies at about 0.586, not at 1.
    m_uScale = 1.0f / static_cast<float>(m_textureWidth);
    m_vScale = 1.0f / static_cast<float>(m_textureHeight);
    // Checked before the texture exists: a constructor that throws has no destructor to delete it.
    if (!context.GetUsingSrgb() && space != ColorSpace::Unspecified)
        throw InvalidOperationException("Video card does not support sRGB textures.");
    // With sRGB in use, an unspecified colour space gets sRGB storage and the alpha correction, a
    // linear one plain storage, and the others sRGB storage without correction. Without sRGB only
    // an unspecified space gets this far, with plain storage.
    m_srgb = context.GetUsingSrgb() && space != ColorSpace::Linear;

    GLuint name = 0;
    gl::GenTextures(1, &name);
    if (name == 0)
        throw InvalidOperationException("Unable to generate OpenGL texture.");
    m_textureName = name;
    gl::Enable(m_target);
    gl::BindTexture(m_target, m_textureName);
    // Pixels that need neither padding nor the alpha correction go up as they are.
    m_madeFilled = pixels && !m_alphaCorrect && m_textureWidth == width && m_textureHeight == height;
    gl::TexImage2D(m_target, 0, m_srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, static_cast<GLsizei>(m_textureWidth),
                   static_cast<GLsizei>(m_textureHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   m_madeFilled ? pixels : nullptr);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete.
    gl::TexParameteri(m_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(m_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(m_target, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(m_target, GL_TEXTURE_WRAP_T, wrap);
    // GL_CLAMP with linear filtering blends the border into the edge pixels, so there they fade to
    // transparent black. GL_CLAMP_TO_EDGE never reads it.
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl::TexParameterfv(m_target, GL_TEXTURE_BORDER_COLOR, border);
    gl::BindTexture(m_target, 0);
    gl::Disable(m_target);
}

GLTextureBuffer::~GLTextureBuffer()
{
    if (m_textureName != 0 && GLContext::IsOwnedByThisThread())
        gl::DeleteTextures(1, &m_textureName);
}

std::size_t GLTextureBuffer::GetExternalSize() const
{
    // The size of the memory copy, reported whether or not MapPixels has allocated one.
    return static_cast<std::size_t>(GetCopySize());
}

std::uint32_t GLTextureBuffer::GetTextureName() const
{
    if (m_textureName == 0)
        ThrowDisposed();
    return m_textureName;
}

void GLTextureBuffer::UploadRegion(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                   const std::uint8_t* pixels)
{
    GLContext::Require();
    // The unlock uploads the whole copy and would overwrite the region.
    if (IsLocked())
        throw InvalidOperationException("The texture is locked.");
    // Summed in 64 bits: x = 4294967295 with width = 2 would wrap to 1 and pass.
    if (std::uint64_t(x) + width > GetWidth())
        ThrowArgumentOutOfRangeException("width");
    if (std::uint64_t(y) + height > GetHeight())
        ThrowArgumentOutOfRangeException("height");
    if (width == 0 || height == 0)
        return;
    if (!pixels)
        ThrowNullPointerException("pixels");
    const std::size_t rowBytes = std::size_t(4) * width;
    std::vector<std::uint8_t> corrected;
    if (m_alphaCorrect)
    {
        // The caller's pixels stay untouched; the correction goes into a block of its own.
        corrected.resize(rowBytes * height);
        for (std::uint32_t row = 0; row < height; ++row)
            SrgbAlphaCorrection::CorrectRow(pixels + row * rowBytes, corrected.data() + row * rowBytes, width);
        pixels = corrected.data();
    }
    BindTexture();
    gl::TexSubImage2D(m_target, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                      static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    UnbindTexture();
}

bool GLTextureBuffer::MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode)
{
    GLContext::Require();
    // Starts as zeros, so bytes that a first write-only lock leaves alone go up as zeros. A copy
    // kept by a dynamic lock is used again with its old contents.
    if (!m_pixelCopy)
        m_pixelCopy = std::make_unique<std::uint8_t[]>(GetCopySize());
    pixels = m_pixelCopy.get();
    // Covers the padding: a 300 pixel row in a 512 pixel texture advances 2048 bytes, not 1200.
    pitch = static_cast<std::ptrdiff_t>(4) * m_textureWidth;
    if ((mode & LockMode::WriteOnly) != 0)
        return true;
    // Padded textures are read back too: the copy is the whole texture either way, and a copy of
    // zeros would be uploaded over the real pixels at the unlock. Quads drawn into the texture
    // reach it first.
    GLContext::Require().FlushQuads();
    BindTexture();
    gl::GetTexImage(m_target, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixelCopy.get());
    UnbindTexture();
    // Only the picture's own pixels, as UnmapPixels leaves the padding uncorrected too.
    if (m_alphaCorrect)
        for (std::uint32_t y = 0; y < GetHeight(); ++y)
            SrgbAlphaCorrection::UncorrectRow(m_pixelCopy.get() + y * pitch, GetWidth());
    return true;
}

void GLTextureBuffer::UnmapPixels()
{
    const std::uint32_t mode = GetLockMode();
    // Quads that wait show the pixels as they were.
    if ((mode & LockMode::ReadOnly) == 0)
        GLContext::Require().FlushQuadsUsing(this);
    else
        GLContext::Require();
    // Comes after the flush, as drawing the waiting quads can change the texture binding.
    BindTexture();
    // A read-only lock changed nothing, so nothing goes up.
    if ((mode & LockMode::ReadOnly) == 0)
    {
        const std::uint8_t* copy = m_pixelCopy.get();
        const std::size_t pitch = std::size_t(4) * m_textureWidth;
        if (m_alphaCorrect)
        {
            const bool dynamic = (mode & LockMode::Dynamic) != 0;
            ProfileScope profile(dynamic ? "sRGB alpha correction (dynamic)" : "sRGB alpha correction",
                                 dynamic ? 0.1 : 0.01);
            // The corrected rows go up a band at a time from a scratch block small enough to stay
            // in the processor's cache, so the correction costs no extra trip through memory.
            const std::uint32_t bandRows =
                static_cast<std::uint32_t>(std::max<std::size_t>(1, kUploadBandBytes / pitch));
            std::vector<std::uint8_t>& scratch = UploadScratch();
            // A texture 512 wide has a pitch of 2048 bytes, so a band is 128 rows; one only 64
            // rows high needs just half the block.
            const std::size_t bandSize = pitch * std::min(bandRows, m_textureHeight);
            if (scratch.size() < bandSize)
                scratch.resize(bandSize);
            const std::size_t rowLength = std::size_t(4) * GetWidth();
            const std::uint32_t height = std::min(GetHeight(), m_textureHeight);
            for (std::uint32_t top = 0; top < height; top += bandRows)
            {
                // The last band takes what is left: 300 rows go up as 128, 128 and 44.
                const std::uint32_t rows = std::min(bandRows, height - top);
                for (std::uint32_t y = 0; y < rows; ++y)
                {
                    const std::uint8_t* from = copy + (top + y) * pitch;
                    std::uint8_t* to = scratch.data() + y * pitch;
                    SrgbAlphaCorrection::CorrectRow(from, to, GetWidth());
                    // The upload spans the full texture width, so the padding columns are copied
                    // as well; otherwise leftovers of another texture in the shared block would go
                    // up.
                    if (pitch != rowLength)
                        std::memcpy(to + rowLength, from + rowLength, pitch - rowLength);
                }
                gl::TexSubImage2D(m_target, 0, 0, static_cast<GLint>(top),
                                  static_cast<GLsizei>(m_textureWidth), static_cast<GLsizei>(rows), GL_RGBA,
                                  GL_UNSIGNED_BYTE, scratch.data());
            }
            // Padding rows below the picture need no correction.
            if (height < m_textureHeight)
                gl::TexSubImage2D(m_target, 0, 0, static_cast<GLint>(height),
                                  static_cast<GLsizei>(m_textureWidth),
                                  static_cast<GLsizei>(m_textureHeight - height), GL_RGBA, GL_UNSIGNED_BYTE,
                                  copy + height * pitch);
            profile.Report();
        }
        else
            gl::TexSubImage2D(m_target, 0, 0, 0, static_cast<GLsizei>(m_textureWidth),
                              static_cast<GLsizei>(m_textureHeight), GL_RGBA, GL_UNSIGNED_BYTE, copy);
    }
    // The driver has taken the pixels by the time the upload call returns, so the copy can go. A
    // dynamic lock keeps it to save the next lock an allocation.
    if ((mode & LockMode::Dynamic) == 0)
        m_pixelCopy.reset();
    UnbindTexture();
}

} // namespace Corvanth
