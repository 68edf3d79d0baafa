#include "platform/FontSize.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/FontFace.h"
#include "platform/FontManager.h"

namespace Corvanth
{
namespace
{

// 26.6 fixed point to whole pixels, truncated toward zero.
int ToPixels(long fixed)
{
    return static_cast<int>(fixed / 64);
}

} // namespace

FontSize* FontSize::Create(FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
                           int charMapIndex, const FontSizeMetrics& metrics)
{
    if (!face)
        ThrowNullPointerException("face");
    if (!library)
        ThrowNullPointerException("library");
    return GC::New<FontSize>(CreateKey{}, face, library, faceId, pixelSize, charMapIndex, metrics);
}

FontSize::FontSize(CreateKey, FontFace* face, FreeTypeLibrary* library, std::uint64_t faceId, int pixelSize,
                   int charMapIndex, const FontSizeMetrics& metrics)
    : m_library(library), m_face(face), m_faceId(faceId), m_charMapIndex(charMapIndex),
      m_pixelSize(pixelSize), m_metrics{ToPixels(metrics.ascender), ToPixels(metrics.descender),
                                        ToPixels(metrics.height)}
{
    GC::RegisterNativeDestructor(this);
}

float FontSize::GetLogicalLineAdvance() const
{
    return static_cast<float>(m_metrics.lineAdvance) * m_face->GetManager()->GetDpiScale().GetInverseScale();
}

int FontSize::GetTextHeight(int lines, bool tight) const
{
    if (lines == 0)
        lines = 1;
    if (tight)
        return m_metrics.lineAdvance * (lines - 1) + m_metrics.ascender - m_metrics.descender;
    return m_metrics.lineAdvance * lines;
}

float FontSize::GetLogicalTextHeight(int lines, bool tight) const
{
    return static_cast<float>(GetTextHeight(lines, tight)) *
           m_face->GetManager()->GetDpiScale().GetInverseScale();
}

void FontSize::Trace()
{
    GC::AddRoot(m_library);
    GC::AddRoot(m_face);
}

void FontSize::KeepNativesAlive()
{
    GC::KeepAlive(m_library);
}

} // namespace Corvanth
