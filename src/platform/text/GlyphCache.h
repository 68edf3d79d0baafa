#pragma once
// The glyphs of one face at one pixel size, copied out of FreeType's caches on first use: metrics
// and one byte per pixel, so that measuring and drawing after warm-up make no FreeType call and
// the cache's later evictions change nothing. Owned by a FontSize; main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Corvanth
{

class FreeTypeLibrary;

// A colour premultiplied by every coverage value: R, G, B, A bytes for coverage 0 to 255.
using CoverageInk = std::array<std::array<std::uint8_t, 4>, 256>;

struct CachedGlyph
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int xAdvance = 0;
    // FreeType's pixel format: 1 (one bit a pixel, kept here as bytes 0 or 1) or 2 (8-bit
    // coverage); other formats keep no pixels and cannot be drawn.
    int format = 0;
    // Whether FreeType gave a bitmap at all (blank glyphs such as the space have none).
    bool hasBitmap = false;
    // Where the glyph's width x height bytes start in the cache's pixel store.
    std::size_t offset = 0;
};

class GlyphCache
{
public:
    GlyphCache(FreeTypeLibrary* library, std::uint64_t faceId, int charMapIndex, int pixelSize);

    // Null for a character the face does not map or cannot give as a small bitmap. The pointer
    // and Pixels stay valid until the next Find. A FreeType cache failure throws RuntimeException.
    const CachedGlyph* Find(char16_t character)
    {
        const Page* page = m_pages[character >> 8].get();
        if (page)
        {
            const std::uint32_t slot = (*page)[character & 0xFF];
            if (slot == kMissing)
                return nullptr;
            if (slot != kUnknown)
                return &m_glyphs[slot - kFirstGlyph];
        }
        return Load(character);
    }

    // The glyph's rows, width bytes each.
    const std::uint8_t* Pixels(const CachedGlyph& glyph) const { return m_pixels.data() + glyph.offset; }
    // An 8-bit coverage glyph in one ink over transparent black: rows of GetColoredWidth pixels
    // (R, G, B, A bytes), transparent past the glyph's width. Made on first use and kept for a
    // few inks a glyph, named by inkKey; valid until the next Find or FindColored.
    const std::uint8_t* FindColored(const CachedGlyph& glyph, std::uint32_t inkKey, const CoverageInk& ink)
    {
        const ColoredCopies& copies = m_colored[static_cast<std::size_t>(&glyph - m_glyphs.data())];
        for (std::size_t slot = 0; slot < copies.offsets.size(); ++slot)
        {
            if (copies.inkKeys[slot] == inkKey && copies.offsets[slot] != kNoCopy)
                return m_coloredPixels.data() + copies.offsets[slot];
        }
        return MakeColored(glyph, inkKey, ink);
    }
    // The glyph's width rounded up to whole groups of four pixels.
    static int GetColoredWidth(const CachedGlyph& glyph) { return (glyph.width + 3) & ~3; }

    // The glyph's slot: a small number that names it until the generation changes.
    std::size_t GetSlot(const CachedGlyph& glyph) const { return static_cast<std::size_t>(&glyph - m_glyphs.data()); }
    // Changes whenever the copies start again from empty.
    std::uint64_t GetGeneration() const { return m_generation; }

    // The bytes held, for the collector's accounting.
    std::size_t GetExternalSize() const;

private:
    static constexpr std::uint32_t kUnknown = 0;
    static constexpr std::uint32_t kMissing = 1;
    static constexpr std::uint32_t kFirstGlyph = 2;
    using Page = std::array<std::uint32_t, 256>;
    static constexpr std::uint32_t kNoCopy = 0xFFFFFFFFu;

    // The coloured copies of one glyph: offsets into m_coloredPixels by ink, replaced in turn.
    struct ColoredCopies
    {
        std::array<std::uint32_t, 4> inkKeys{};
        std::array<std::uint32_t, 4> offsets{kNoCopy, kNoCopy, kNoCopy, kNoCopy};
        std::uint32_t nextSlot = 0;
    };

    const CachedGlyph* Load(char16_t character);
    const std::uint8_t* MakeColored(const CachedGlyph& glyph, std::uint32_t inkKey, const CoverageInk& ink);
    void Clear();

    FreeTypeLibrary* m_library;
    std::uint64_t m_faceId;
    int m_charMapIndex;
    int m_pixelSize;
    // Slots by the character's high byte, then its low byte.
    std::array<std::unique_ptr<Page>, 256> m_pages;
    std::vector<CachedGlyph> m_glyphs;
    std::vector<std::uint8_t> m_pixels;
    // By glyph, beside m_glyphs.
    std::vector<ColoredCopies> m_colored;
    std::vector<std::uint8_t> m_coloredPixels;
    std::uint64_t m_generation = 0;
};

} // namespace Corvanth
