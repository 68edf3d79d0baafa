/*
 * Keeps one FontSize for each device pixel size of a face and creates it on first request. GetSize
 * scales points to pixels, and for a face that is not scalable settles on the nearest usable
 * strike; GetOrCreateSize then finds or builds the entry. Trace roots the cached sizes along with
 * the manager and library.
 */
#include "FontFace.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "FontManager.h"
#include "FontSize.h"
#include "FreeTypeLibrary.h"

#include <cstdlib>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr int kMinimumPixelSize = 1;
constexpr int kMaximumPixelSize = 160;

} // namespace

// Returns an index into the list, not a height, or -1 if no height lies within the limits. The
// strict comparison lets the earlier strike win a tie: for size 12, heights 10 and 14 give index
// 0.
int ChooseFontStrike(const std::vector<int>& strikeHeights, int deviceSize)
{
    int chosen = -1;
    for (std::size_t index = 0; index < strikeHeights.size(); ++index)
    {
        int height = strikeHeights[index];
        if (height < kMinimumPixelSize || height > kMaximumPixelSize)
            continue;
        if (chosen < 0 || std::abs(height - deviceSize) < std::abs(strikeHeights[chosen] - deviceSize))
            chosen = static_cast<int>(index);
    }
    return chosen;
}

FontFace::FontFace(FreeTypeLibrary* library, FontManager* manager, std::uint64_t faceId)
    : m_manager(manager), m_library(library), m_faceId(faceId)
{
    if (!library)
        ThrowNullPointerException("library");
    if (!manager)
        ThrowNullPointerException("manager");
    m_charMapIndex = m_library->LookupFace(m_faceId).charMapIndex;
    // Comes last, so a constructor that throws has registered nothing.
    GC::RegisterNativeDestructor(this);
}

FontSize* FontFace::GetSize(unsigned points)
{
    // Scaled in double and stored as a float before truncating, as every DPI conversion is; the
    // range is checked before the conversion so that huge sizes cannot overflow it.
    float device = static_cast<float>(static_cast<double>(points) * m_manager->GetDpiScale().GetScale());
    // The limits apply to the scaled size: 100 points at scale 2 is 200 and is refused. The upper
    // bound is exclusive at 161 because truncation follows, so 160.9 still becomes 160. Written as
    // a negation, the test also refuses NaN.
    if (!(device >= kMinimumPixelSize && device < kMaximumPixelSize + 1))
        throw std::invalid_argument("size: Font size must be between 1 and 160 point.");
    int deviceSize = static_cast<int>(device);

    auto found = m_sizes.find(deviceSize);
    if (found != m_sizes.end())
        return found->second;

    FontFaceInfo info = m_library->LookupFace(m_faceId);
    if (!info.scalable)
    {
        int strike = ChooseFontStrike(info.strikeHeights, deviceSize);
        if (strike < 0)
            throw BadImageFormatException("Font face contains no useable sizes, and isn't scalable.");
        // A strike height is a device size already: it is not scaled again.
        return GetOrCreateSize(info.strikeHeights[strike]);
    }
    return GetOrCreateSize(deviceSize);
}

FontSize* FontFace::GetOrCreateSize(int pixelSize)
{
    // Looked up again because a strike height can differ from the size asked for; several
    // requested sizes may share one strike's entry.
    auto found = m_sizes.find(pixelSize);
    if (found != m_sizes.end())
        return found->second;
    // Nothing is cached until both the lookup and the creation have succeeded, so a failure leaves
    // the map as it was.
    FontSizeMetrics metrics = m_library->LookupSize(m_faceId, pixelSize);
    FontSize* size = FontSize::Create(this, m_library, m_faceId, pixelSize, m_charMapIndex, metrics);
    m_sizes.emplace(pixelSize, size);
    return size;
}

void FontFace::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_library);
    for (const auto& [pixelSize, size] : m_sizes)
        GC::AddRoot(size);
}

void FontFace::KeepNativesAlive()
{
    GC::KeepAlive(m_library);
}

} // namespace Corvanth
