#pragma once
// One face at one pixel size with its line metrics in whole pixels. Made by FontFace::GetSize.
// Main thread.

#include "core/GCObject.h"
#include "platform/FreeTypeLibrary.h"

#include <cstdint>

namespace Corvanth
{

class FontFace;

// Line metrics in pixels; the baseline of line i lies at i x lineAdvance + ascender.
struct FontLineMetrics
{
    int ascender = 0;
    int descender = 0;
    int lineAdvance = 0;

    int GetBaseline(int line) const { return line * lineAdvance + ascender; }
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

    FontFace* GetFace() const { return m_face; }
    std::uint64_t GetFaceId() const { return m_faceId; }
    int GetCharMapIndex() const { return m_charMapIndex; }

    void Trace() override;
    void KeepNativesAlive() override;
    std::size_t GetSize() const override { return sizeof(FontSize); }

protected:
    ~FontSize() override = default;

private:
    FreeTypeLibrary* m_library;
    FontFace* m_face;
    std::uint64_t m_faceId;
    int m_charMapIndex;
    int m_pixelSize;
    FontLineMetrics m_metrics;
};

} // namespace Corvanth
