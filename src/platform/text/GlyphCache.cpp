/*
 * Fills the cache that Find and FindColored read inline. Load runs when a character has no slot
 * yet: it asks the library for the glyph, packs its pixels into one shared byte store and records
 * a slot, while MakeColored turns those bytes into RGBA for one ink. Both append to vectors and
 * start again when a limit is reached, so a later call can invalidate pointers returned earlier.
 */
#include "GlyphCache.h"

#include "FreeTypeLibrary.h"

#include <algorithm>
#include <cstring>

namespace Corvanth
{
namespace
{

// Past this many pixel bytes the copies start again from empty, so that a text with many
// distinct characters cannot grow a size without bound.
constexpr std::size_t kMaxPixelBytes = std::size_t(2) << 20;
constexpr std::size_t kMaxColoredBytes = std::size_t(4) << 20;

} // namespace

GlyphCache::GlyphCache(FreeTypeLibrary* library, std::uint64_t faceId, int charMapIndex, int pixelSize)
    : m_library(library), m_faceId(faceId), m_charMapIndex(charMapIndex), m_pixelSize(pixelSize)
{
}

const CachedGlyph* GlyphCache::Load(char16_t character)
{
    GlyphBitmap bitmap;
    const bool found = m_library->LookupGlyph(m_faceId, m_charMapIndex, m_pixelSize, character, bitmap);
    const std::size_t bytes = static_cast<std::size_t>(std::max(bitmap.width, 0)) *
                              static_cast<std::size_t>(std::max(bitmap.height, 0));
    // This must come before the page reference below is taken, since Clear frees the pages. A
    // glyph larger than the limit is still stored, in the emptied cache.
    if (found && m_pixels.size() + bytes > kMaxPixelBytes)
        Clear();

    std::unique_ptr<Page>& page = m_pages[character >> 8];
    if (!page)
    {
        page = std::make_unique<Page>();
        page->fill(kUnknown);
    }
    // A miss is recorded too, so that Find can answer null without asking the library again until
    // the next Clear.
    if (!found)
    {
        (*page)[character & 0xFF] = kMissing;
        return nullptr;
    }

    CachedGlyph glyph;
    glyph.left = bitmap.left;
    glyph.top = bitmap.top;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.xAdvance = bitmap.xAdvance;
    glyph.format = bitmap.format;
    glyph.hasBitmap = bitmap.pixels != nullptr;
    glyph.offset = m_pixels.size();
    if (glyph.hasBitmap && bytes > 0 && (bitmap.format == 1 || bitmap.format == 2))
    {
        m_pixels.resize(m_pixels.size() + bytes);
        std::uint8_t* target = m_pixels.data() + glyph.offset;
        for (int row = 0; row < bitmap.height; ++row)
        {
            const std::uint8_t* source = bitmap.pixels + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            if (bitmap.format == 2)
            {
                std::memcpy(target, source, static_cast<std::size_t>(bitmap.width));
            }
            else
            {
                // The leftmost pixel is the highest bit: column 10 reads source[1] shifted right
                // by 5, giving 0 or 1.
                for (int column = 0; column < bitmap.width; ++column)
                    target[column] = (source[column / 8] >> (7 - column % 8)) & 1;
            }
            target += bitmap.width;
        }
    }
    (*page)[character & 0xFF] = static_cast<std::uint32_t>(m_glyphs.size()) + kFirstGlyph;
    // The slot above uses the size before this push, so glyph 0 is stored as 2, clear of the two
    // marker values. m_colored grows in step because both are indexed by the same position.
    m_glyphs.push_back(glyph);
    m_colored.emplace_back();
    return &m_glyphs.back();
}

void GlyphCache::Clear()
{
    for (std::unique_ptr<Page>& page : m_pages)
        page.reset();
    m_glyphs.clear();
    m_pixels.clear();
    m_colored.clear();
    m_coloredPixels.clear();
    // Slots handed out earlier now name other glyphs or none, and their holders can tell by this
    // number.
    ++m_generation;
}

const std::uint8_t* GlyphCache::MakeColored(const CachedGlyph& glyph, std::uint32_t inkKey,
                                            const CoverageInk& ink)
{
    // A width of 5 gives 8 pixels, or 32 bytes a row; the zero fill below leaves the last 3
    // transparent.
    const std::size_t rowBytes = static_cast<std::size_t>(GetColoredWidth(glyph)) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(glyph.height);
    if (m_coloredPixels.size() + bytes > kMaxColoredBytes)
    {
        // Offsets into the emptied store would be stale, so the copies of each glyph are reset
        // with it. Glyph slots stay valid, so the generation does not change.
        m_coloredPixels.clear();
        for (ColoredCopies& other : m_colored)
            other = ColoredCopies{};
    }
    const std::size_t offset = m_coloredPixels.size();
    m_coloredPixels.resize(offset + bytes, 0);
    std::uint8_t* target = m_coloredPixels.data() + offset;
    const std::uint8_t* coverage = Pixels(glyph);
    for (int row = 0; row < glyph.height; ++row)
    {
        for (int column = 0; column < glyph.width; ++column)
            std::memcpy(target + column * 4, ink[coverage[column]].data(), 4);
        coverage += glyph.width;
        target += rowBytes;
    }
    ColoredCopies& copies = m_colored[static_cast<std::size_t>(&glyph - m_glyphs.data())];
    const std::uint32_t slot = copies.nextSlot;
    // Four inks rotate, so a fifth takes slot 0 again.
    copies.nextSlot = (slot + 1) % copies.offsets.size();
    copies.inkKeys[slot] = inkKey;
    copies.offsets[slot] = static_cast<std::uint32_t>(offset);
    return m_coloredPixels.data() + offset;
}

std::size_t GlyphCache::GetExternalSize() const
{
    // Capacity is counted because clearing a vector keeps its memory.
    std::size_t size = m_glyphs.capacity() * sizeof(CachedGlyph) + m_pixels.capacity() +
                       m_colored.capacity() * sizeof(ColoredCopies) + m_coloredPixels.capacity();
    for (const std::unique_ptr<Page>& page : m_pages)
        size += page ? sizeof(Page) : 0;
    return size;
}

} // namespace Corvanth
