/*
 * Finds room for a small picture on a shared page, uploads it there with its margin, and takes the
 * room back later. Add searches the pages of matching format and sRGB state, preferring a freed
 * slot over fresh space from the page's packer, and makes a page when none has room. The packer
 * cannot take space back, so Remove puts slots on the page's free list instead. Between calls each
 * listed page holds at least one picture.
 */
#include "TextureAtlas.h"

#include "core/Exceptions.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTextureBuffer.h"
#include "platform/image/BufferImage.h"
#include "platform/image/PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace Corvanth
{

namespace
{

// The picture with its margin: every margin pixel repeats the nearest edge pixel, corners
// included, as a texture clamped to its edges would read them.
std::vector<std::uint8_t> WithMargin(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                                     std::ptrdiff_t pitch)
{
    constexpr std::uint32_t margin = TextureAtlas::kMargin;
    const std::uint32_t outerWidth = width + 2 * margin;
    const std::uint32_t outerHeight = height + 2 * margin;
    std::vector<std::uint8_t> block(std::size_t(4) * outerWidth * outerHeight);
    for (std::uint32_t row = 0; row < outerHeight; ++row)
    {
        // Taking the maximum first keeps the unsigned subtraction from wrapping. For a height of
        // 3, the seven outer rows read source rows 0, 0, 0, 1, 2, 2, 2. A height of 0 would wrap
        // in height - 1, which Fits rules out beforehand.
        const std::uint32_t sourceRow = std::min(std::max(row, margin) - margin, height - 1);
        // The offset is computed signed, so a negative pitch steps backwards through memory.
        const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(sourceRow) * pitch;
        std::uint8_t* target = block.data() + std::size_t(4) * outerWidth * row;
        for (std::uint32_t column = 0; column < margin; ++column)
        {
            std::memcpy(target + 4 * column, source, 4);
            std::memcpy(target + 4 * (margin + width + column), source + 4 * (width - 1), 4);
        }
        std::memcpy(target + 4 * margin, source, std::size_t(4) * width);
    }
    return block;
}

} // namespace

bool TextureAtlas::Fits(std::uint32_t width, std::uint32_t height)
{
    return width != 0 && height != 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::size_t TextureAtlas::GetPlaceBytes(const Place& place)
{
    // Counts the slot, not the picture: 10 x 10 pixels in a slot of their own take 14 x 14 x 4 =
    // 784 bytes, and more in a larger reused slot.
    return std::size_t(4) * place.slot.GetWidth() * place.slot.GetHeight();
}

bool TextureAtlas::TakeFreeSlot(Page& page, std::uint32_t width, std::uint32_t height, PackedRect& slot)
{
    // Picks the smallest area that is wide and high enough, the earliest on a tie. The slot is
    // handed out whole, never split, so it returns to the list at its full size.
    auto best = page.freeSlots.end();
    for (auto it = page.freeSlots.begin(); it != page.freeSlots.end(); ++it)
        if (it->GetWidth() >= width && it->GetHeight() >= height &&
            (best == page.freeSlots.end() || std::uint64_t(it->GetWidth()) * it->GetHeight() <
                                                 std::uint64_t(best->GetWidth()) * best->GetHeight()))
            best = it;
    if (best == page.freeSlots.end())
        return false;
    slot = *best;
    page.freeSlots.erase(best);
    return true;
}

bool TextureAtlas::Add(std::uint32_t width, std::uint32_t height, const RefPtr<PixelFormat>& format,
                       const std::uint8_t* pixels, std::ptrdiff_t pitch, Place& place)
{
    if (!format)
        ThrowNullPointerException("format");
    if (!Fits(width, height))
        return false;
    // Checked after Fits, so an empty picture may come with null pixels and just gets false.
    if (!pixels)
        ThrowNullPointerException("pixels");
    const bool srgbWindow = GLContext::IsUsingSrgb();
    const std::uint32_t slotWidth = width + 2 * kMargin;
    const std::uint32_t slotHeight = height + 2 * kMargin;

    Page* chosen = nullptr;
    PackedRect slot;
    for (const std::unique_ptr<Page>& page : m_pages)
    {
        if (page->srgbWindow != srgbWindow || !page->format->Equals(*format))
            continue;
        if (TakeFreeSlot(*page, slotWidth, slotHeight, slot))
        {
            chosen = page.get();
            break;
        }
        slot = PackedRect();
        // Only the size of these bounds counts; Insert writes the position into slot.
        slot.SetBounds(0, 0, slotWidth, slotHeight);
        if (page->packer.Insert(slot))
        {
            chosen = page.get();
            break;
        }
    }
    if (chosen == nullptr)
    {
        auto page = std::make_unique<Page>();
        page->image = FormattedImage::CreateWithFactory(kPageSide, kPageSide, format, &GLTextureBuffer::CreateBuffer);
        page->format = format;
        page->srgbWindow = srgbWindow;
        page->packer.OpenPage(kPageSide, kPageSide);
        slot = PackedRect();
        slot.SetBounds(0, 0, slotWidth, slotHeight);
        // A picture that fits always has room on an empty page.
        page->packer.Insert(slot);
        // The pages are held by pointer, so this address stays valid when m_pages grows.
        chosen = page.get();
        m_pages.push_back(std::move(page));
    }

    auto* texture = dynamic_cast<GLTextureBuffer*>(chosen->image->GetBuffer().Get());
    try
    {
        // Thrown inside the try so that the slot is given back on this path too.
        if (texture == nullptr)
            throw InvalidOperationException("An atlas page is no OpenGL texture.");
        const std::vector<std::uint8_t> block = WithMargin(width, height, pixels, pitch);
        texture->UploadRegion(slot.GetX(), slot.GetY(), slotWidth, slotHeight, block.data());
    }
    catch (...)
    {
        // The packer already counts this space as taken, so the free list is the only way to use
        // it again. A page made just for this picture still has no pictures, and Remove then drops
        // it without touching the count.
        chosen->freeSlots.push_back(slot);
        if (chosen->pictures == 0)
            Remove(Place{chosen->image, 0, 0, slot});
        throw;
    }
    // Counted, and place filled in, only once the upload has succeeded. The first picture on a
    // page has its slot at (0, 0) and itself lies at (2, 2).
    ++chosen->pictures;
    place.page = chosen->image;
    place.x = slot.GetX() + kMargin;
    place.y = slot.GetY() + kMargin;
    place.slot = slot;
    return true;
}

void TextureAtlas::Remove(const Place& place)
{
    const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                    [&place](const std::unique_ptr<Page>& page)
                                    { return page->image.Get() == place.page.Get(); });
    if (found == m_pages.end() || place.page == nullptr)
        return;
    Page& page = **found;
    // The count is 0 only when a failed Add cleans up, and that has already listed the slot.
    if (page.pictures > 0)
    {
        --page.pictures;
        page.freeSlots.push_back(place.slot);
    }
    // This drops the atlas's own reference; a Place that still holds the page keeps the image
    // alive.
    if (page.pictures == 0)
        m_pages.erase(found);
}

} // namespace Corvanth
