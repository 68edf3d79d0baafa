/*
 * Implements the drawable picture and its three concrete kinds: one filled once from pixels in
 * memory, one showing an existing OpenGL texture and one following a changing source. Their
 * constructors reject a null source or format, take the geometry from the given size and, except
 * in TextureRegion, then create the texture. GetBufferImage is the common way to the pixels; in
 * LiveImage it goes through Refresh first, which compares change counts and copies only on a
 * difference.
 */
#include "Image.h"

#include "BufferImage.h"
#include "ImageLock.h"
#include "PixelFormat.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/GLTextureBuffer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Corvanth
{

namespace
{

// An image made while BlitManager::Current() returned null stores no manager; Instance() then
// stands in for it.
BlitManager& ManagerOf(BlitManager* manager)
{
    return manager ? *manager : BlitManager::Instance();
}

// Copies converting the format; a plain formatted image goes through colours.
void CopyInto(FormattedImage& source, BufferImage& target)
{
    if (auto* buffered = dynamic_cast<BufferImage*>(&source))
        buffered->CopyTo(&target);
    else
        source.CopyRegionTo(0, 0, source.GetWidth(), source.GetHeight(), &target, 0, 0);
}

} // namespace

Image::Image() : m_blitManager(BlitManager::Current()) {}

bool Image::HitTest(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return true;
}

bool Image::GetImageBuffer(RefPtr<ImageBuffer>& buffer)
{
    // The virtual call lets a LiveImage bring its texture up to date first. Without an image the
    // caller's reference stays as it was.
    BufferImage* image = GetBufferImage();
    if (!image)
        return false;
    buffer = image->GetBuffer();
    return static_cast<bool>(buffer);
}

void Image::SetGeometry(std::int32_t outerWidth, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                        std::int32_t y2, std::int32_t outerHeight, std::int32_t zoom)
{
    // All checks come before the first assignment, so a throw leaves the old geometry intact. Zoom
    // is tested first because the next check divides by it.
    if (zoom < 1)
        throw std::out_of_range("Zoom must be at least 1.");
    if (outerWidth % zoom != 0 || outerHeight % zoom != 0)
        throw std::invalid_argument("Outer rectangle must be aligned to non-high-DPI pixels.");
    if (outerWidth < 0 || outerHeight < 0 || x1 < 0 || x2 < 0 || y1 < 0 || y2 < 0)
        throw std::out_of_range("Bounds must not be negative.");
    if (x1 > outerWidth || x2 > outerWidth || y1 > outerHeight || y2 > outerHeight)
        throw std::out_of_range("Inner rectangle outside outer rectangle.");
    // An outer size of 200 x 100 at zoom 2 gives a logical size of 100 x 50. The inner edges need
    // not be multiples of the zoom: x1 = 3 becomes 1.5, which is why they are kept as floats.
    m_width = outerWidth / zoom;
    m_height = outerHeight / zoom;
    m_zoom = zoom;
    m_outerWidth = outerWidth;
    m_outerHeight = outerHeight;
    const float z = static_cast<float>(zoom);
    m_inner = InnerRectangle{static_cast<float>(x1) / z, static_cast<float>(y1) / z,
                             static_cast<float>(x2) / z, static_cast<float>(y2) / z};
}

void Image::SetWholeGeometry(std::uint64_t width, std::uint64_t height)
{
    // Checked before narrowing: a width of 3000000000 would otherwise turn negative in the cast.
    constexpr std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    if (width > limit || height > limit)
        throw std::out_of_range("Bounds must not be negative.");
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    SetGeometry(w, 0, 0, w, h, h, 1);
}

RefPtr<BufferImage> Image::CreateTexture(std::uint32_t width, std::uint32_t height,
                                         const RefPtr<PixelFormat>& format)
{
    return FormattedImage::CreateWithFactory(width, height, format, &GLTextureBuffer::CreateBuffer);
}

RefPtr<BufferImage> Image::CreateTexture(std::uint32_t width, std::uint32_t height)
{
    return CreateTexture(width, height, ManagerOf(m_blitManager).GetPixelFormat());
}

void Image::Trace()
{
    // The manager is held by a raw pointer, so it has to be reported to the collector here.
    GC::AddRoot(m_blitManager);
}

GeneratedImage::GeneratedImage(FormattedImage* source, const RefPtr<PixelFormat>& format)
{
    if (!source)
        ThrowNullPointerException("##variable");
    // Set before the texture is created, so a size that does not fit throws without allocating
    // one.
    SetWholeGeometry(source->GetWidth(), source->GetHeight());
    m_texture = CreateTexture(source->GetWidth(), source->GetHeight(), format);
    CopyInto(*source, *m_texture);
}

// The format is worked out before the Image base exists, so m_blitManager cannot be read yet;
// Current() is also what the base constructor stores.
GeneratedImage::GeneratedImage(FormattedImage* source)
    : GeneratedImage(source, ManagerOf(BlitManager::Current()).GetPixelFormat())
{
}

GeneratedImage::GeneratedImage(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                               std::ptrdiff_t pitch, const RefPtr<PixelFormat>& format)
{
    if (!format)
        ThrowNullPointerException("format");
    static const RefPtr<PixelFormat> bytes = PixelFormat::FromName("rgba32");
    if (!format->HasSameLayout(*bytes))
        throw std::invalid_argument("format: Must hold R, G, B, A bytes.");
    SetWholeGeometry(width, height);
    m_texture =
        FormattedImage::Create(GLTextureBuffer::CreateFilled(width, height, format, pixels, pitch), format);
}

void GeneratedImage::ReleaseTexture()
{
    // From here on GetBufferImage returns null, GetImageBuffer returns false and GetExternalSize
    // reports 0, so callers must expect an image without pixels.
    m_texture = nullptr;
}

std::size_t GeneratedImage::GetExternalSize() const
{
    return m_texture ? m_texture->GetSize() + m_texture->GetExternalSize() : 0;
}

TextureRegion::TextureRegion(const RefPtr<BufferImage>& image) : m_image(image)
{
    if (!image)
        ThrowNullPointerException("##variable");
    if (!dynamic_cast<GLTextureBuffer*>(image->GetBuffer().Get()))
        throw std::invalid_argument("image: Not an OpenGL texture buffer.");
    SetWholeGeometry(image->GetWidth(), image->GetHeight());
}

bool TextureRegion::HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Clips the rectangle to the image in 64 bits, so x + width cannot overflow. With x = -5 and
    // width = 10 on an image 100 wide, columns 0 to 4 remain.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right =
        std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, m_image->GetWidth());
    const std::int64_t bottom =
        std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, m_image->GetHeight());
    if (left >= right || top >= bottom)
        return false;
    // One read-only lock covers all rows, since ReadPixels needs the image locked; leaving the
    // function by either return releases it.
    ImageLock lock(*m_image, "hit test", LockMode::ReadOnly);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(right - left));
    for (std::int64_t line = top; line < bottom; ++line)
    {
        m_image->ReadPixels(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(line), row.data(),
                            row.size());
        // Only alpha decides: an additive pixel such as 0x000000FF, red with alpha 0, does not
        // count as a hit.
        for (std::uint32_t color : row)
            if ((color >> 24) != 0)
                return true;
    }
    return false;
}

LiveImage::LiveImage(const RefPtr<BufferImage>& source, int alphaMode)
    : m_alphaMode(alphaMode), m_source(source)
{
    if (!source)
        ThrowNullPointerException("##variable");
    SetWholeGeometry(source->GetWidth(), source->GetHeight());
    m_texture = CreateTexture(source->GetWidth(), source->GetHeight());
    // Forced because m_sourceChangeCount starts at 0: a source whose count is also 0 would look
    // unchanged and the new texture would stay unfilled.
    Refresh(true);
}

std::int32_t LiveImage::GetWidth()
{
    // Refresh updates pixels only; the size returned is still the stored one.
    Refresh(false);
    return Image::GetWidth();
}

std::int32_t LiveImage::GetHeight()
{
    Refresh(false);
    return Image::GetHeight();
}

BufferImage* LiveImage::GetBufferImage()
{
    Refresh(false);
    return m_texture.Get();
}

void LiveImage::Refresh(bool force)
{
    // Tested for equality, not order, so a counter that wraps still shows a change. Several
    // changes between two calls cost one copy.
    const std::uint32_t count = m_source->GetBuffer()->GetChangeCount();
    if (!force && count == m_sourceChangeCount)
        return;
    // Taken before the copy: a frame written meanwhile counts as a later change.
    m_sourceChangeCount = count;
    m_source->CopyTo(m_texture.Get());
}

} // namespace Corvanth
