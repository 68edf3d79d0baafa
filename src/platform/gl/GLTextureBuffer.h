#pragma once
// An image buffer whose pixels live in an OpenGL texture: locking maps a memory copy (read back
// from the texture unless the lock is write-only), unlocking uploads it. On a window that blends
// in sRGB, plain-format pixels are alpha-corrected on the way up and back on the way down, so the
// memory copy always holds the colours as written. Main thread only (the context's thread).

#include "SdlGLBuffer.h"

#include <memory>

namespace Corvanth
{

class GLTextureBuffer : public SdlGLBuffer
{
public:
    static constexpr std::uint32_t kMaxSide = 32768;

    // A null format throws NullPointerException; a side over kMaxSide ArgumentOutOfRangeException;
    // "gl-srgba8" and "gl-lrgba8" need a window in sRGB ("Video card does not support sRGB
    // textures.").
    static RefPtr<GLTextureBuffer> Create(std::uint32_t width, std::uint32_t height,
                                          const RefPtr<PixelFormat>& format);
    // The same, as the buffer factory of formatted images.
    static RefPtr<ImageBuffer> CreateBuffer(std::uint32_t width, std::uint32_t height,
                                            const RefPtr<PixelFormat>& format);
    // The same holding width x height R, G, B, A pixels from memory, rows pitch bytes apart. Where
    // the texture is not padded and needs no alpha correction they go to the driver as the
    // texture is made, in one upload with no memory copy of ours; otherwise through a lock.
    static RefPtr<GLTextureBuffer> CreateFilled(std::uint32_t width, std::uint32_t height,
                                                const RefPtr<PixelFormat>& format, const std::uint8_t* pixels,
                                                std::ptrdiff_t pitch);

    // Pixels, when given, are tightly packed R, G, B, A rows to make the texture with.
    GLTextureBuffer(HeapKey, std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format,
                    const std::uint8_t* pixels = nullptr);
    ~GLTextureBuffer() override;

    std::size_t GetSize() const override { return sizeof(GLTextureBuffer); }
    std::size_t GetExternalSize() const override;

    std::uint32_t GetTextureWidth() const override { return m_textureWidth; }
    std::uint32_t GetTextureHeight() const override { return m_textureHeight; }
    float GetUScale() const override { return m_uScale; }
    float GetVScale() const override { return m_vScale; }
    std::uint32_t GetTextureTarget() const override { return m_target; }
    std::uint32_t GetTextureName() const override;
    bool IsSrgb() const override { return m_srgb; }
    bool IsAlphaCorrected() const { return m_alphaCorrect; }

    // Writes width x height R, G, B, A pixels, tightly packed rows, into the texture at (x, y),
    // alpha-corrected like an unlock, without touching the rest: how the parts of a shared texture
    // are filled one by one. Only while unlocked; a rectangle past the buffer throws
    // ArgumentOutOfRangeException.
    void UploadRegion(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                      const std::uint8_t* pixels);

protected:
    // The pitch is that of the texture's rows, which may be wider than the buffer.
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override;
    void UnmapPixels() override;

private:
    std::uint64_t GetCopySize() const { return std::uint64_t(4) * m_textureWidth * m_textureHeight; }

    std::uint32_t m_textureWidth = 0;
    std::uint32_t m_textureHeight = 0;
    std::uint32_t m_target;
    float m_uScale = 0.0f;
    float m_vScale = 0.0f;
    std::uint32_t m_textureName = 0;
    bool m_alphaCorrect = false;
    bool m_srgb = false;
    // The pixels given to the constructor went up with the texture.
    bool m_madeFilled = false;
    std::unique_ptr<std::uint8_t[]> m_pixelCopy;
};

} // namespace Corvanth
