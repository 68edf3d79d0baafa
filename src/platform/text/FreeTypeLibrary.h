#pragma once
// The FreeType library with its cache manager and glyph caches: the one place that talks to
// FreeType. Faces are named by 64-bit ids; the owning FontManager opens their files when the
// cache asks for a face it has closed. Main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct FT_LibraryRec_;
struct FTC_ManagerRec_;
struct FTC_SBitCacheRec_;
struct FTC_CMapCacheRec_;

namespace Corvanth
{

class FontManager;

// What the text classes read of an open face.
struct FontFaceInfo
{
    int charMapIndex = -1;
    bool scalable = false;
    // The heights of the face's bitmap strikes, in the face's order.
    std::vector<int> strikeHeights;
};

// A glyph's small bitmap as the glyph cache holds it: valid only until the next cache lookup.
struct GlyphBitmap
{
    int width = 0;
    int height = 0;
    // Offset of the first column from the pen, and distance from the baseline up to the first row.
    int left = 0;
    int top = 0;
    // 1: one bit per pixel, most significant bit first; 2: 8-bit coverage.
    int format = 0;
    // Bytes per row.
    int pitch = 0;
    int xAdvance = 0;
    const std::uint8_t* pixels = nullptr;
};

// FreeType's size metrics in 26.6 fixed point.
struct FontSizeMetrics
{
    long ascender = 0;
    long descender = 0;
    long height = 0;
};

class FreeTypeLibrary : public virtual GCObject
{
public:
    // Throws RuntimeException when FreeType or one of its caches cannot be set up.
    explicit FreeTypeLibrary(FontManager* owner);

    // Ends the cache manager (closing every face and its stream) and the library.
    void Release();

    // Throws BadImageFormatException "Unable to load font face.".
    FontFaceInfo LookupFace(std::uint64_t faceId);
    // Throws BadImageFormatException "Unable to load font size.".
    FontSizeMetrics LookupSize(std::uint64_t faceId, int pixelSize);

    // The glyph of a character at a pixel size through the char-map and small-bitmap caches;
    // false for a character the face does not map and for a glyph too large for a small bitmap.
    // A cache failure throws RuntimeException "SBitCache lookup failed. Probably a bug.".
    bool LookupGlyph(std::uint64_t faceId, int charMapIndex, int pixelSize, char16_t character,
                     GlyphBitmap& glyph);

    FTC_ManagerRec_* GetCacheManager() const { return m_cacheManager; }
    FTC_SBitCacheRec_* GetSBitCache() const { return m_sbitCache; }
    FTC_CMapCacheRec_* GetCMapCache() const { return m_cmapCache; }
    // The font files FreeType holds open now (at most one per open face).
    std::size_t GetOpenStreamCount() const { return m_openStreams.size(); }

    void Trace() override;
    void KeepNativesAlive() override;
    std::size_t GetSize() const override { return sizeof(FreeTypeLibrary); }

protected:
    ~FreeTypeLibrary() override;

private:
    struct FontStream;
    friend struct FontStreamAccess;

    FontManager* m_owner;
    FT_LibraryRec_* m_library = nullptr;
    FTC_ManagerRec_* m_cacheManager = nullptr;
    FTC_SBitCacheRec_* m_sbitCache = nullptr;
    FTC_CMapCacheRec_* m_cmapCache = nullptr;
    std::vector<FontStream*> m_openStreams;
};

} // namespace Corvanth
