#pragma once
// The coloured glyphs of one font size on a few shared texture pages, each glyph rasterised there
// once per ink on first use, so that a line of text draws as a run of quads from one texture
// instead of an image of its own. Owned by a FontSize; main thread (the blit manager's context).

#include "GlyphCache.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanth
{

class GeneratedImage;
class GLContext;

// Where a glyph's pixels lie on a page.
struct AtlasGlyph
{
    GeneratedImage* page = nullptr;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

class GlyphAtlas
{
public:
    // The colour of one ink: rgba for 1-bit glyphs, which set these bytes unblended, and the
    // premultiplied bytes by coverage for 8-bit ones.
    struct Ink
    {
        // Names the ink: equal keys draw equal pixels.
        std::uint32_t key = 0;
        std::array<std::uint8_t, 4> raw{};
        const CoverageInk* premultiplied = nullptr;
    };

    explicit GlyphAtlas(int pixelSize);
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Before a run of Find calls: pages of another context or colour space are not reused.
    void Prepare();
    // The glyph (slot in its glyph cache, coverage pixels) in the ink, placed on a page the first
    // time; valid until the next Find. generation is the glyph cache's: when it changes the slots
    // mean other glyphs, and the atlas starts again. Either way pages already handed out stay as
    // they are for whoever holds them.
    const AtlasGlyph& Find(std::uint64_t generation, std::size_t slot, const CachedGlyph& glyph,
                           const std::uint8_t* coverage, const Ink& ink)
    {
        if (generation == m_generation && slot < m_firstEntry.size())
        {
            for (std::uint32_t index = m_firstEntry[slot]; index != kNone; index = m_entries[index].next)
            {
                if (m_entries[index].inkKey == ink.key)
                    return m_entries[index].placed;
            }
        }
        return Add(generation, slot, glyph, coverage, ink);
    }
    // Sends the glyphs placed since the last call up to their textures.
    void Upload();

    std::size_t GetPageCount() const { return m_pages.size(); }
    // Glyph copies placed since the atlas last started.
    std::size_t GetGlyphCount() const { return m_entries.size(); }
    GeneratedImage* GetPage(std::size_t index) const { return m_pages[index].image; }
    int GetPageSide() const { return m_pageSide; }
    // How many pages the atlas keeps before it starts again from an empty one.
    static constexpr std::size_t kMaxPages = 8;
    // Pages of this side from the next start on; 0 restores the size's own.
    static void SetPageSideForTesting(int side);

    std::size_t GetExternalSize() const;
    // Marks the pages for the collector (through the owning font size).
    void Trace();

private:
    struct Page
    {
        GeneratedImage* image = nullptr;
        // R, G, B, A rows of m_pageSide pixels, as the texture should hold them.
        std::vector<std::uint8_t> pixels;
        bool dirty = false;
    };
    struct Entry
    {
        std::uint32_t inkKey = 0;
        // The next entry of the same glyph, or kNone.
        std::uint32_t next = 0;
        AtlasGlyph placed;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Find's way for a glyph not yet placed in the ink.
    const AtlasGlyph& Add(std::uint64_t generation, std::size_t slot, const CachedGlyph& glyph,
                          const std::uint8_t* coverage, const Ink& ink);
    void Restart();
    // A free cell of width x height on the last page, or on a new one.
    Page& Place(int width, int height, int& x, int& y);
    void AddPage();

    int m_pixelSize;
    int m_pageSide;
    std::uint64_t m_generation = 0;
    const GLContext* m_context = nullptr;
    bool m_usingSrgb = false;
    std::vector<Page> m_pages;
    // First entry by glyph slot.
    std::vector<std::uint32_t> m_firstEntry;
    std::vector<Entry> m_entries;
    // Transparent pixels between glyphs and from the page's edges: a glyph is drawn with one of
    // them round it, and a filter between pixels reads one more.
    static constexpr int kGap = 2;
    // The shelf being filled on the last page: glyphs left to right, kGap apart.
    int m_shelfX = kGap;
    int m_shelfY = kGap;
    int m_shelfHeight = 0;
    bool m_anyDirty = false;
};

} // namespace Corvanth
