#pragma once
// The frames of one PC2 image chain in one direction, all packed into one atlas with one hit mask.
// Construction decodes every frame into the atlas in memory, on the thread that asks the archive
// (the art worker included); finishing uploads the atlas as one texture shared by every frame, on
// the main thread only.

#include "core/RefCounted.h"
#include "ImageChain.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanth
{

class BufferImage;
class ImageAlphaHitTest;

// One frame: a bounding box inside the chain's frame size whose pixels sit at (x, y) of the atlas.
class PC2Image final : public Image
{
public:
    // The frame data is the 8-byte box and its token stream; pixels points at the atlas pixel
    // (x, y) of the locked atlas, pitch bytes per row. Null data, pixels or mask throw the
    // argument-null error; std::invalid_argument "bytes: Size not a multiple of the token size.",
    // "bytes: Section too small to contain a proper PC2 image.", "data: PC2 bounding box is
    // inverted." or "data: PC2 bounding box is outside the image chain bounding box.", and the
    // token decoder's errors.
    PC2Image(std::uint32_t frameWidth, std::uint32_t frameHeight, const std::uint8_t* data,
             std::size_t length, std::uint8_t* pixels, std::ptrdiff_t pitch,
             const RefPtr<ImageAlphaHitTest>& mask, std::uint32_t x, std::uint32_t y);

    // The box's size as packed into the atlas, read from frame data of at least 8 bytes.
    static void ReadBox(const std::uint8_t* data, std::uint16_t& left, std::uint16_t& top,
                        std::uint16_t& right, std::uint16_t& bottom);

    int GetAlphaMode() const override { return AlphaMode::Premultiplied; }
    // The chain's texture once it is finished; null before.
    BufferImage* GetBufferImage() override { return m_atlas.Get(); }
    std::int32_t GetOriginX() override { return static_cast<std::int32_t>(m_x); }
    std::int32_t GetOriginY() override { return static_cast<std::int32_t>(m_y); }
    // In atlas coordinates: only fully opaque pixels are hit.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

    void SetBufferImage(const RefPtr<BufferImage>& atlas) { m_atlas = atlas; }

    std::string_view GetTypeName() const override { return "PC2 image"; }
    std::size_t GetSize() const override { return sizeof(PC2Image); }

private:
    ~PC2Image() override = default;

    RefPtr<BufferImage> m_atlas;
    RefPtr<ImageAlphaHitTest> m_mask;
    std::uint32_t m_x;
    std::uint32_t m_y;
};

class PC2ImageChain final : public ImageChain
{
public:
    // Decodes the payload into a memory atlas. A null archive or payload throws the argument-null
    // error; BadImageFormatException "Section too small to contain a valid PC2 image chain.",
    // "Section too small to contain the claimed number of frames.", "PC2 frame references and the
    // data they reference must be in order." or "Section reference is too far past the end of the
    // file.", FileException "Image chain is larger than the texture limit." and the decoded-
    // surface budget's BadImageFormatException (SurfaceBudget.h) before the atlas is allocated,
    // and the frames' errors.
    PC2ImageChain(ArtArchive* archive, const std::string& name, std::int32_t direction,
                  const std::uint8_t* payload, std::size_t length);

    // Uploads the atlas and hands the texture to every frame. Off the thread that owns the OpenGL
    // context it posts itself to the main-thread queue instead; once finished it does nothing.
    void Finish() override { FinishLoad(); }
    void FinishLoad();

    // Test-only: a smaller limit for atlas sides than the texture limit (0 restores it).
    static void SetAtlasLimitForTesting(std::uint32_t side);

    // Until finished: the decoded atlas in memory; null afterwards.
    BufferImage* GetSurface() const { return m_surface.Get(); }
    const RefPtr<ImageAlphaHitTest>& GetHitMask() const { return m_hitMask; }

    std::string_view GetTypeName() const override { return "PC2 image chain"; }
    std::size_t GetSize() const override { return sizeof(PC2ImageChain); }
    std::size_t GetExternalSize() const override;

private:
    ~PC2ImageChain() override;

    RefPtr<BufferImage> m_surface;
    RefPtr<ImageAlphaHitTest> m_hitMask;
};

} // namespace Corvanth
