#pragma once
// One face at one pixel size with its line metrics in whole pixels. Made by FontFace::GetSize.
// Main thread.

#include "FreeTypeLibrary.h"
#include "GlyphAtlas.h"
#include "GlyphCache.h"
#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "platform/math/RectI.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Corvanth
{

class BufferImage;
class ColorSpans;
class FontFace;
class GeneratedImage;

// The whitespace of text layout: the wide-character space test, the same in every locale.
bool IsLayoutSpace(char16_t character);
// On a (count, text) pair: drop whitespace from the front, the back, or both.
void TrimLeadingWhitespace(std::size_t& count, const char16_t*& text);
void TrimTrailingWhitespace(std::size_t& count, const char16_t* text);
void TrimWhitespace(std::size_t& count, const char16_t*& text);

// Line metrics in pixels; the baseline of line i lies at i x lineAdvance + ascender.
struct FontLineMetrics
{
    int ascender = 0;
    int descender = 0;
    int lineAdvance = 0;

    int GetBaseline(int line) const { return line * lineAdvance + ascender; }
};

// One glyph of a laid-out text, drawn from its font size's glyph pages: its top-left pixel
// relative to the top-left of the text's measured rectangle, the page (an index into the
// layout's list of pages) and its pixels there.
struct GlyphQuad
{
    std::int32_t x = 0;
    std::int16_t y = 0;
    std::uint16_t page = 0;
    std::uint16_t u = 0;
    std::uint16_t v = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

class FontSize : public virtual GCObject
{
public:
    // Only Create can make one.
    class CreateKey
    {
        friend class FontSize;
        CreateKey() = default;
    };

    FontSize(CreateKey, FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
             int charMapIndex, const FontSizeMetrics& metrics);

    // Throws NullPointerException for a null face or library.
    static FontSize* Create(FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
                            int charMapIndex, const FontSizeMetrics& metrics);

    int GetPixelSize() const { return m_pixelSize; }
    int GetAscender() const { return m_metrics.ascender; }
    // Negative or zero.
    int GetDescender() const { return m_metrics.descender; }
    int GetLineAdvance() const { return m_metrics.lineAdvance; }
    const FontLineMetrics& GetMetrics() const { return m_metrics; }
    float GetLogicalLineAdvance() const;
    // For lines lines (0 counts as 1): tight gives lineAdvance x (lines - 1) + ascender -
    // descender, otherwise lineAdvance x lines.
    int GetTextHeight(int lines, bool tight) const;
    float GetLogicalTextHeight(int lines, bool tight) const;

    // Text is UTF-16, one character per code unit: no pairing, shaping or kerning. A null text
    // throws NullPointerException. Measures are device pixels relative to the pen origin on the
    // baseline, y growing downward.

    // The character's glyph from FreeType's caches, or none for an unmapped character. Its bitmap
    // is valid only until the next lookup. A cache failure throws RuntimeException. Measuring and
    // drawing read the size's own copies of the same glyphs.
    std::optional<GlyphBitmap> GetGlyph(char16_t character) const;
    // The ink of every glyph, reaching at least to the final pen position; {0, 0, 0, 0} without
    // ink or advance.
    RectI MeasureText(const char16_t* text, std::size_t count) const;
    RectI MeasureText(const char16_t* text) const;
    // Also gives what MeasureAdvance would, from the same walk.
    RectI MeasureText(const char16_t* text, std::size_t count, int& advance) const;
    // The sum of the advances, at least 0.
    int MeasureAdvance(const char16_t* text, std::size_t count) const;
    int MeasureAdvance(const char16_t* text) const;
    // How many leading characters have advances that fit in maximum pixels.
    std::size_t FitCharacters(int maximum, const char16_t* text, std::size_t count) const;
    std::size_t FitCharacters(int maximum, const char16_t* text) const;
    // Where a line of at most maximum pixels ends: before the last whitespace that lies within the
    // fitting part (never at position 0), otherwise after the last character that fits.
    std::size_t FindBreak(int maximum, const char16_t* text, std::size_t& fit,
                          std::size_t& breakPosition) const;

    // The text rasterised into a new image of the size of bounds (the rectangle MeasureText gave
    // for it), each span's characters in its colour, later spans over earlier ones. A span that
    // ends past count throws std::invalid_argument "coloring: A span exists which is out of
    // range."; a glyph neither 1-bit nor 8-bit throws NotSupportedException. Needs the blit
    // manager's OpenGL context.
    GeneratedImage* DrawText(const char16_t* text, std::size_t count, const RectI& bounds,
                             const ColorSpans& spans) const;
    // In opaque white.
    GeneratedImage* RenderText(std::size_t count, const char16_t* text, const RectI& bounds) const;
    // Measured first.
    GeneratedImage* RenderText(const char16_t* text, std::size_t count) const;
    GeneratedImage* RenderText(const char16_t* text) const;
    // What DrawText puts into the texture: "rgba32" pixels, premultiplied, with span colours made
    // linear when usingSrgb. Glyph pixels outside the image are never written, whatever bounds
    // are given.
    RefPtr<BufferImage> RasterizeText(const char16_t* text, std::size_t count, const RectI& bounds,
                                      const ColorSpans& spans, bool usingSrgb) const;

    // Measures the text as MeasureText does (the rectangle and the advance) and appends what
    // DrawText would draw into that rectangle as glyph quads in drawing order (later ones over
    // earlier ones), each glyph placed once per colour on the size's glyph pages; without spans
    // in opaque white. Pages the quads name that are not in pages yet are appended to it. Fails
    // as DrawText does. The pages hold the new glyphs only after UploadGlyphs. Needs the blit
    // manager's OpenGL context.
    RectI LayOutGlyphs(const char16_t* text, std::size_t count, const ColorSpans* spans, int& advance,
                       std::vector<GlyphQuad>& quads, std::vector<GeneratedImage*>& pages) const;
    // Sends the glyphs placed since the last call up to the pages' textures.
    void UploadGlyphs() const;
    const GlyphAtlas& GetGlyphAtlas() const { return m_atlas; }

    FontFace* GetFace() const { return m_face; }
    std::uint64_t GetFaceId() const { return m_faceId; }
    int GetCharMapIndex() const { return m_charMapIndex; }

    void Trace() override;
    void KeepNativesAlive() override;
    std::size_t GetSize() const override { return sizeof(FontSize); }
    std::size_t GetExternalSize() const override
    {
        return m_glyphs.GetExternalSize() + m_atlas.GetExternalSize();
    }

protected:
    ~FontSize() override = default;

private:
    // What RasterizeText and DrawText draw, into width x height pixels of bounds' size at pitch
    // bytes a row, cleared beforehand.
    void Rasterize(const char16_t* text, std::size_t count, const RectI& bounds, const ColorSpans& spans,
                   bool usingSrgb, std::uint8_t* pixels, std::ptrdiff_t pitch) const;

    FreeTypeLibrary* m_library;
    FontFace* m_face;
    std::uint64_t m_faceId;
    int m_charMapIndex;
    int m_pixelSize;
    FontLineMetrics m_metrics;
    // Filled by the const walks that measure and draw.
    mutable GlyphCache m_glyphs;
    mutable GlyphAtlas m_atlas;
};

} // namespace Corvanth
