/*
 * Packs coloured glyph copies into CPU-side page buffers and copies changed pages to their
 * textures. Prepare comes before a run of lookups; a miss in Find goes through Add, which gets a
 * cell from Place and writes the pixels, and Upload must follow before the new glyphs can show.
 * Each slot heads a chain of entries, one per ink, linked by index. Restart drops pages and chains
 * together, so no entry outlives its page here.
 */
#include "GlyphAtlas.h"

#include "core/GC.h"
#include "platform/gl/GLContext.h"
#include "platform/image/BufferImage.h"
#include "platform/image/Image.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageBufferLock.h"
#include "platform/image/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Corvanth
{
namespace
{

int g_pageSideForTesting = 0;

// Room for a few hundred glyphs of the size on a page; sides are powers of two, which every
// driver takes without padding.
int PageSideFor(int pixelSize)
{
    if (g_pageSideForTesting > 0)
        return g_pageSideForTesting;
    // The side doubles until it holds 32 times the pixel size, within 512 to 2048: size 16 stays
    // at 512, size 20 needs 640 and gets 1024.
    int side = 512;
    while (side < 2048 && side < pixelSize * 32)
        side *= 2;
    return side;
}

} // namespace

GlyphAtlas::GlyphAtlas(int pixelSize) : m_pixelSize(pixelSize), m_pageSide(PageSideFor(pixelSize)) {}

void GlyphAtlas::SetPageSideForTesting(int side)
{
    g_pageSideForTesting = side;
}

void GlyphAtlas::Restart()
{
    // Pages handed out stay alive through those who hold them, with every glyph placed on them;
    // the atlas only forgets them.
    Upload();
    m_pages.clear();
    m_firstEntry.clear();
    m_entries.clear();
    m_shelfX = kGap;
    m_shelfY = kGap;
    m_shelfHeight = 0;
    m_anyDirty = false;
    // Changed only after the upload above, which still measures the old pages' rows by the old
    // side.
    m_pageSide = PageSideFor(m_pixelSize);
}

void GlyphAtlas::AddPage()
{
    // The limit is met by dropping all pages at once, so callers must expect the slot table to be
    // empty afterwards.
    if (m_pages.size() >= kMaxPages)
        Restart();
    const auto side = static_cast<std::uint32_t>(m_pageSide);
    Page page;
    page.pixels.assign(std::size_t(4) * side * side, 0);
    static const RefPtr<PixelFormat> linear = PixelFormat::FromName("gl-lrgba8");
    static const RefPtr<PixelFormat> gamma = PixelFormat::FromName("gl-rgba8");
    page.image = GC::New<GeneratedImage>(side, side, page.pixels.data(), static_cast<std::ptrdiff_t>(side) * 4,
                                         m_usingSrgb ? linear : gamma);
    m_pages.push_back(std::move(page));
    m_shelfX = kGap;
    m_shelfY = kGap;
    m_shelfHeight = 0;
}

// Fills shelves left to right and top to bottom, and space once passed is not revisited. On a 512
// page, glyphs 100 wide land at x = 2, 104, 206, 308 and 410; the last ends exactly at the gap
// before the edge, and a sixth opens a new shelf.
GlyphAtlas::Page& GlyphAtlas::Place(int width, int height, int& x, int& y)
{
    // Rejected up front, because a fresh page could not hold the glyph either.
    if (width + 2 * kGap > m_pageSide || height + 2 * kGap > m_pageSide)
        throw std::length_error("glyph: Larger than a glyph page.");
    if (!m_pages.empty() && m_shelfX + width + kGap > m_pageSide)
    {
        // The next shelf starts below the tallest glyph of this one.
        m_shelfY += m_shelfHeight + kGap;
        m_shelfX = kGap;
        m_shelfHeight = 0;
    }
    // Tested after the shelf step, which may have moved the shelf too far down. AddPage resets the
    // shelf position, so x and y are read only afterwards.
    if (m_pages.empty() || m_shelfY + height + kGap > m_pageSide)
        AddPage();
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += width + kGap;
    m_shelfHeight = std::max(m_shelfHeight, height);
    return m_pages.back();
}

void GlyphAtlas::Prepare()
{
    const GLContext* context = GLContext::Current();
    const bool usingSrgb = GLContext::IsUsingSrgb();
    // Both values are compared because a page's texture belongs to a context and its pixel format
    // is picked by the colour space.
    if (context != m_context || usingSrgb != m_usingSrgb)
    {
        Restart();
        m_context = context;
        m_usingSrgb = usingSrgb;
    }
}

const AtlasGlyph& GlyphAtlas::Add(std::uint64_t generation, std::size_t slot, const CachedGlyph& glyph,
                                  const std::uint8_t* coverage, const Ink& ink)
{
    // Must precede placing, so that the new glyph is not wiped along with the stale ones.
    if (generation != m_generation)
    {
        // The slots name other glyphs now.
        Restart();
        m_generation = generation;
    }

    int x = 0;
    int y = 0;
    Page& page = Place(glyph.width, glyph.height, x, y);
    // A full atlas may have started again while placing.
    if (slot >= m_firstEntry.size())
        m_firstEntry.resize(slot + 1, kNone);
    const std::size_t pitch = std::size_t(4) * static_cast<std::size_t>(m_pageSide);
    std::uint8_t* target = page.pixels.data() + static_cast<std::size_t>(y) * pitch + std::size_t(4) * x;
    for (int row = 0; row < glyph.height; ++row)
    {
        if (glyph.format == 1)
        {
            // One-bit glyphs set the ink's own bytes, unblended, as the line rasteriser does.
            for (int column = 0; column < glyph.width; ++column)
                if (coverage[column])
                    std::memcpy(target + column * 4, ink.raw.data(), 4);
        }
        else
        {
            // The coverage byte indexes the ink's table, so blending with the ink colour costs one
            // lookup per pixel.
            for (int column = 0; column < glyph.width; ++column)
                std::memcpy(target + column * 4, (*ink.premultiplied)[coverage[column]].data(), 4);
        }
        // Coverage rows are packed without padding, one byte per pixel in both formats, while the
        // target advances by a full page row.
        coverage += glyph.width;
        target += pitch;
    }
    page.dirty = true;
    m_anyDirty = true;

    Entry entry;
    entry.inkKey = ink.key;
    entry.next = m_firstEntry[slot];
    entry.placed = AtlasGlyph{page.image, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                              static_cast<std::uint16_t>(glyph.width), static_cast<std::uint16_t>(glyph.height)};
    // The new entry becomes the head of its slot's chain, and its index is the size before the
    // push. Indices stay valid when the vector grows; the returned reference does not.
    m_firstEntry[slot] = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back(entry);
    return m_entries.back().placed;
}

void GlyphAtlas::Upload()
{
    if (!m_anyDirty)
        return;
    m_anyDirty = false;
    for (Page& page : m_pages)
    {
        if (!page.dirty)
            continue;
        page.dirty = false;
        BufferImage* texture = page.image->GetBufferImage();
        if (!texture)
            continue;
        ImageBufferLock lock(*texture->GetBuffer(), "Glyph Atlas", LockMode::WriteOnly);
        const std::size_t rowBytes = std::size_t(4) * static_cast<std::size_t>(m_pageSide);
        // Copies the whole page row by row, because the locked buffer has its own pitch.
        for (int row = 0; row < m_pageSide; ++row)
            std::memcpy(lock.GetPixels() + row * lock.GetPitch(), page.pixels.data() + row * rowBytes, rowBytes);
    }
}

std::size_t GlyphAtlas::GetExternalSize() const
{
    // Counts capacity rather than size, as that is the memory actually held.
    std::size_t size = m_firstEntry.capacity() * sizeof(std::uint32_t) + m_entries.capacity() * sizeof(Entry) +
                       m_pages.capacity() * sizeof(Page);
    for (const Page& page : m_pages)
        size += page.pixels.capacity();
    return size;
}

void GlyphAtlas::Trace()
{
    // The entries point to these same images, so marking the pages covers them too.
    for (Page& page : m_pages)
        GC::AddRoot(page.image);
}

} // namespace Corvanth
