#pragma once
// Shares a few large textures, the pages, among many small pictures (the GUI's skin pieces,
// borders, buttons and icons), so that what a window draws comes mostly from one texture and one
// batch. Each picture gets a place of its own on a page, packed by the rectangle packer, with a
// margin of its edge pixels repeated all round: filtering at its edges then reads what it reads
// from a texture of the picture alone clamped to its edges, and never a neighbour. Pictures with
// a side over kMaxPictureSide get no place (a texture of their own costs less than the page space
// they would take). A page lives while a picture holds its place; a freed place is taken again by
// a picture that fits in it. Main thread only (the OpenGL context's thread).

#include "core/RefCounted.h"
#include "media/image/RectPacker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Corvanth
{

class BufferImage;
class PixelFormat;

class TextureAtlas : public RefCounted
{
public:
    static constexpr std::uint32_t kPageSide = 2048;
    // Two pixels: a bilinear sample reaches half a pixel past a picture's edge, the outline
    // program's neighbour samples one more.
    static constexpr std::uint32_t kMargin = 2;
    static constexpr std::uint32_t kMaxPictureSide = kPageSide / 4;

    // Where a picture lies: its page and its top-left pixel there; the slot is the place taken on
    // the page, margin included.
    struct Place
    {
        RefPtr<BufferImage> page;
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        PackedRect slot;
    };

    TextureAtlas() = default;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Whether a picture of that size gets a place at all (empty ones do not).
    static bool Fits(std::uint32_t width, std::uint32_t height);

    // Copies width x height pixels of the format (32 bits each, rows pitch bytes apart) to a
    // place on a page of that format, made when none has room; false, with nothing placed, for a
    // picture that does not fit. The pixels go up as they are, after the texture's own alpha
    // correction of an upload.
    bool Add(std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format,
             const std::uint8_t* pixels, std::ptrdiff_t pitch, Place& place);
    // Gives the place back, once per place added; a page left without pictures is let go. A place
    // of another atlas is ignored.
    void Remove(const Place& place);

    std::size_t GetPageCount() const { return m_pages.size(); }
    // Bytes of texture a place takes.
    static std::size_t GetPlaceBytes(const Place& place);

private:
    struct Page
    {
        RefPtr<BufferImage> image;
        RefPtr<PixelFormat> format;
        // The window's sRGB state when the page was made, which decides its upload correction.
        bool srgbWindow = false;
        RectPacker packer;
        std::vector<PackedRect> freeSlots;
        std::size_t pictures = 0;
    };

    // A free slot at least width x height on the page, taken from its free list; false when none.
    static bool TakeFreeSlot(Page& page, std::uint32_t width, std::uint32_t height, PackedRect& slot);

    std::vector<std::unique_ptr<Page>> m_pages;
};

} // namespace Corvanth
