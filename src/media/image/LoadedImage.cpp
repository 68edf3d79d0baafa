/*
 * Builds a drawable texture from an image file. The constructor does the whole job in order:
 * decode through the loader, convert to the texture format, copy into the downsampler's block,
 * then reduce either into a place on a shared atlas page or into a texture of its own. The hit
 * mask is built from the same reduced pixels, so it has the picture's size and not the page's.
 * Whether m_atlas is set decides how the other methods work: it tells them if m_texture is a
 * shared page or the picture alone.
 */
#include "LoadedImage.h"

#include "core/Exceptions.h"
#include "core/ProfileScope.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtHooks.h"
#include "HighResDownsampler.h"
#include "ImageLoader.h"
#include "SurfaceBudget.h"
#include "platform/image/BufferImage.h"
#include "platform/gl/GLContext.h"
#include "platform/image/ImageAlphaHitTest.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/SrgbAlphaCorrection.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Corvanth
{

namespace
{

constexpr const char* kLockContext = "PC2ImageIL";

int HighDpiFactor(const std::string& name)
{
    if (name.find("@4x.") != std::string::npos)
        return 4;
    if (name.find("@2x.") != std::string::npos)
        return 2;
    return 1;
}

} // namespace

LoadedImage::LoadedImage(ImageLoader* loader, const std::string& name, const ImageLoadOptions& options,
                         ArtArchiveManager* artArchiveManager, TextureAtlas* atlas)
{
    if (!loader)
        ThrowNullPointerException("##variable");
    ProfileScope profile(name.c_str(), 0.01);

    RefPtr<BufferImage> decoded;
    loader->LoadImage(name, decoded, options, m_alphaMode);

    const int factor = HighDpiFactor(name);
    // The shift is a power of two: 1 halves each side, 2 quarters it.
    const int shift =
        artArchiveManager ? ArtScaleReduction(factor, artArchiveManager->GetArtScale(), name) : 0;
    // The texture format and the later colour correction both depend on this one answer and have
    // to agree.
    const bool srgb = GLContext::IsUsingSrgb();
    const RefPtr<PixelFormat> format = PixelFormat::FromName(srgb ? "gl-srgba8" : "gl-rgba8");

    const std::uint32_t width = decoded->GetWidth();
    const std::uint32_t height = decoded->GetHeight();
    // The conversion and the downsampler's block each hold the picture in the texture format (4
    // bytes a pixel), which may take more than the codec decoded (3-byte pixels).
    CheckDecodedSurface(width, height, format->GetBitsPerPixel() / 8, "Image '" + name + "'");
    const RefPtr<BufferImage> converted = FormattedImage::Create(width, height, format);
    decoded->CopyTo(converted.Get());
    // Released before the downsampler allocates its block, so that the decoded, converted and
    // block copies are not all held at once.
    decoded = nullptr;

    HighResDownsampler downsampler(width, height, static_cast<std::uint32_t>(shift));
    {
        ImageLock lock(*converted, kLockContext, LockMode::ReadOnly);
        // Copied row by row because the block is tightly packed, while the image's rows may be
        // further apart than width x 4 bytes.
        const std::size_t rowBytes = downsampler.GetSourceRowBytes();
        auto* block = reinterpret_cast<std::uint8_t*>(downsampler.GetSourceBlock());
        // A picture without columns has rows of no bytes and no pixel addresses to copy from.
        for (std::uint32_t y = 0; rowBytes != 0 && y < height; ++y)
            std::memcpy(block + y * rowBytes, converted->GetPixelAddress(0, y), rowBytes);
    }

    const std::uint8_t* correction = srgb ? SrgbAlphaCorrection::GetTable() : nullptr;
    const std::uint32_t textureWidth = downsampler.GetOutputWidth();
    const std::uint32_t textureHeight = downsampler.GetOutputHeight();
    if (atlas != nullptr && TextureAtlas::Fits(textureWidth, textureHeight))
    {
        // Reduced in memory, then copied to the picture's place on a shared page.
        const RefPtr<BufferImage> reduced = FormattedImage::Create(textureWidth, textureHeight, format);
        ImageLock lock(*reduced, kLockContext, LockMode::WriteOnly);
        downsampler.Downsample(correction, reduced->GetPixels(), reduced->GetPitch());
        m_mask = reduced->BuildMask();
        // When the atlas has no place to give, m_atlas stays null and the code below makes a
        // separate texture.
        if (atlas->Add(textureWidth, textureHeight, format, reduced->GetPixels(), reduced->GetPitch(), m_place))
        {
            // Set only after Add succeeded, since the destructor gives the place back whenever
            // m_atlas is set.
            m_atlas = RefPtr<TextureAtlas>(atlas);
            m_texture = m_place.page;
        }
    }
    if (m_atlas == nullptr)
    {
        m_texture = CreateTexture(textureWidth, textureHeight, format);
        ImageLock lock(*m_texture, kLockContext, LockMode::WriteOnly);
        // May be the second run for this picture after a refused Add; that works because
        // Downsample leaves its source block unchanged.
        downsampler.Downsample(correction, m_texture->GetPixels(), m_texture->GetPitch());
        m_mask = m_texture->BuildMask();
    }

    const auto outerWidth = static_cast<std::int32_t>(width >> shift);
    const auto outerHeight = static_cast<std::int32_t>(height >> shift);
    // Size and zoom shrink together. A 400 x 200 "@4x." file at shift 1 becomes 200 x 100 with
    // zoom 4 >> 1 = 2, so it covers the same area as at shift 0 with zoom 4.
    SetGeometry(outerWidth, 0, 0, outerWidth, outerHeight, outerHeight, factor >> shift);
    profile.Report();
}

LoadedImage::~LoadedImage()
{
    if (m_atlas)
        m_atlas->Remove(m_place);
}

std::size_t LoadedImage::GetExternalSize() const
{
    std::size_t size = 0;
    if (m_mask)
        size += m_mask->GetSize() + m_mask->GetExternalSize();
    // In an atlas only the picture's own place is counted; counting the page would add it again
    // for every picture on it.
    if (m_atlas)
        size += TextureAtlas::GetPlaceBytes(m_place);
    else if (m_texture)
        size += m_texture->GetSize() + m_texture->GetExternalSize();
    if (m_standalone)
        size += m_standalone->GetSize() + m_standalone->GetExternalSize();
    return size;
}

BufferImage* LoadedImage::GetStandaloneBufferImage()
{
    // A texture of its own already is the picture alone, so no copy is made.
    if (!m_atlas)
        return m_texture.Get();
    if (!m_standalone && m_mask)
    {
        // The size is taken from the mask, because m_texture here is the whole page.
        const std::uint32_t width = m_mask->GetWidth();
        const std::uint32_t height = m_mask->GetHeight();
        RefPtr<BufferImage> copy = CreateTexture(width, height, m_texture->GetFormat());
        ImageLock from(*m_texture, kLockContext, LockMode::ReadOnly);
        ImageLock to(*copy, kLockContext, LockMode::WriteOnly);
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(copy->GetPixelAddress(0, y), m_texture->GetPixelAddress(m_place.x, m_place.y + y),
                        std::size_t(4) * width);
        // Ended by hand before the copy is stored: should this throw, m_standalone stays null and
        // the next call copies again.
        to.Release();
        m_standalone = copy;
    }
    return m_standalone.Get();
}

bool LoadedImage::HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (!m_mask)
        return false;
    // The page's pixels are the picture's moved by its origin; the mask knows only the picture.
    const auto Shift = [](std::int32_t value, std::uint32_t origin)
    {
        // Subtracted in 64 bits because a coordinate near the 32-bit minimum would overflow, and
        // held at that minimum. The origin is unsigned, so the result cannot pass the upper limit.
        // With the origin at 128, page x 130 becomes picture x 2 and page x 100 becomes -28.
        const std::int64_t shifted = std::int64_t(value) - origin;
        return static_cast<std::int32_t>(std::max<std::int64_t>(shifted, std::numeric_limits<std::int32_t>::min()));
    };
    return m_mask->HitTest(Shift(x, m_place.x), Shift(y, m_place.y), width, height);
}

} // namespace Corvanth
