#pragma once
// What the GUI, the sprites and the renderer draw: a logical size, a high-DPI zoom, the inner
// rectangle of the buffer that is the picture, an origin, the pixels in an OpenGL texture and a
// hit test. Collectable; created and drawn on the main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/math/RectI.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class BlitManager;
class BufferImage;
class FormattedImage;
class ImageBuffer;
class PixelFormat;

// How the colours of an image hold transparency.
struct AlphaMode
{
    // Premultiplied; every fully transparent pixel is black.
    static constexpr int Premultiplied = 0;
    // Premultiplied, with coloured pixels of alpha 0 (additive parts).
    static constexpr int PremultipliedAdditive = 1;
    static constexpr int Opaque = 2;
};

class Image : public virtual GCObject
{
public:
    // x1, y1, x2, y2 in logical pixels.
    struct InnerRectangle
    {
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;

        bool operator==(const InnerRectangle&) const = default;
    };

    std::string_view GetTypeName() const override { return "image"; }

    virtual int GetAlphaMode() const = 0;
    virtual std::int32_t GetWidth() { return m_width; }
    virtual std::int32_t GetHeight() { return m_height; }
    // The pixels in the texture, or null; owned by the image.
    virtual BufferImage* GetBufferImage() = 0;
    // A texture that holds this picture alone, origin 0, for drawing that addresses the whole
    // texture (point sprites): the buffer image itself unless the picture shares its texture.
    virtual BufferImage* GetStandaloneBufferImage() { return GetBufferImage(); }
    virtual std::int32_t GetOriginX() { return 0; }
    virtual std::int32_t GetOriginY() { return 0; }
    // In buffer pixels; the whole rectangle counts as a hit here.
    virtual bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    std::int32_t GetExtent(bool horizontal) { return horizontal ? GetWidth() : GetHeight(); }
    RectI GetBounds() { return RectI{0, GetWidth(), 0, GetHeight()}; }
    const InnerRectangle& GetInnerRectangle() const { return m_inner; }
    std::int32_t GetZoom() const { return m_zoom; }
    std::int32_t GetOuterWidth() const { return m_outerWidth; }
    std::int32_t GetOuterHeight() const { return m_outerHeight; }
    BlitManager* GetBlitManager() const { return m_blitManager; }

    // The buffer of the buffer image (a new reference); false without one.
    bool GetImageBuffer(RefPtr<ImageBuffer>& buffer);

    // All in buffer pixels. Zoom below 1 throws "Zoom must be at least 1.", outer sides that are
    // not multiples of the zoom "Outer rectangle must be aligned to non-high-DPI pixels.",
    // negative values "Bounds must not be negative.", an inner rectangle past the outer one
    // "Inner rectangle outside outer rectangle.".
    void SetGeometry(std::int32_t outerWidth, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2, std::int32_t outerHeight, std::int32_t zoom);

    // A buffer image in a new OpenGL texture of that size; without a format, the blit manager's.
    RefPtr<BufferImage> CreateTexture(std::uint32_t width, std::uint32_t height,
                                      const RefPtr<PixelFormat>& format);
    RefPtr<BufferImage> CreateTexture(std::uint32_t width, std::uint32_t height);

    void Trace() override;

protected:
    Image();
    ~Image() override = default;

    // Width and height of the source, inner rectangle all of it, zoom 1.
    void SetWholeGeometry(std::uint64_t width, std::uint64_t height);

private:
    BlitManager* m_blitManager;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_zoom = 1;
    InnerRectangle m_inner;
    std::int32_t m_outerWidth = 0;
    std::int32_t m_outerHeight = 0;
};

// An image made from pixels computed in memory (rendered text, generated pictures).
class GeneratedImage : public Image
{
public:
    // A null source throws NullPointerException; without a format, the blit manager's.
    GeneratedImage(FormattedImage* source, const RefPtr<PixelFormat>& format);
    explicit GeneratedImage(FormattedImage* source);
    // Straight from width x height premultiplied R, G, B, A pixels in memory, rows pitch bytes
    // apart, made into the texture at once with no buffer in between. A null format throws
    // NullPointerException, one of another layout std::invalid_argument "format: Must hold R, G,
    // B, A bytes.".
    GeneratedImage(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                   std::ptrdiff_t pitch, const RefPtr<PixelFormat>& format);

    std::string_view GetTypeName() const override { return "generated image"; }
    std::size_t GetSize() const override { return sizeof(GeneratedImage); }
    std::size_t GetExternalSize() const override;
    int GetAlphaMode() const override { return AlphaMode::Premultiplied; }
    BufferImage* GetBufferImage() override { return m_texture.Get(); }
    // Frees the texture before the image is collected; the image keeps its size and draws nothing.
    void ReleaseTexture();

protected:
    ~GeneratedImage() override = default;

private:
    RefPtr<BufferImage> m_texture;
};

// An image that shows an existing OpenGL texture (render targets).
class TextureRegion : public Image
{
public:
    // A null image throws NullPointerException; one whose buffer is no OpenGL texture throws
    // std::invalid_argument "image: Not an OpenGL texture buffer.".
    explicit TextureRegion(const RefPtr<BufferImage>& image);

    std::string_view GetTypeName() const override { return "texture region"; }
    std::size_t GetSize() const override { return sizeof(TextureRegion); }
    int GetAlphaMode() const override { return AlphaMode::PremultipliedAdditive; }
    BufferImage* GetBufferImage() override { return m_image.Get(); }
    // Whether any pixel of the rectangle is drawn, read back from the texture: what was painted
    // into it has no mask made beforehand.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

protected:
    ~TextureRegion() override = default;

private:
    RefPtr<BufferImage> m_image;
};

// An image whose texture follows a source image that another thread keeps changing (movie
// frames): the texture is brought up to date lazily, at most once per change, on the thread that
// asks for the size or the pixels.
class LiveImage : public Image
{
public:
    // A null source throws NullPointerException.
    LiveImage(const RefPtr<BufferImage>& source, int alphaMode);

    std::string_view GetTypeName() const override { return "live image"; }
    std::size_t GetSize() const override { return sizeof(LiveImage); }
    int GetAlphaMode() const override { return m_alphaMode; }
    std::int32_t GetWidth() override;
    std::int32_t GetHeight() override;
    BufferImage* GetBufferImage() override;

    // Copies when forced or when the source changed since the last copy.
    void Refresh(bool force);

protected:
    ~LiveImage() override = default;

private:
    int m_alphaMode;
    RefPtr<BufferImage> m_texture;
    RefPtr<BufferImage> m_source;
    std::uint32_t m_sourceChangeCount = 0;
};

} // namespace Corvanth
