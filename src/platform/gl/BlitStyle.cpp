/*
 * Parses a style text into matrices, flags and a mask image. Parse walks the terms from left to
 * right into one style, so a later colour effect or mask acts on what an earlier one left. Mask
 * images come from a loader shared by the whole process, which must be installed before a mask
 * term is parsed with a file system.
 */
#include "BlitStyle.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/color/ColorEffect.h"
#include "GLContext.h"
#include "platform/image/Image.h"

#include <utility>

namespace Corvanth
{
namespace
{

// A local static is built on first use, so a loader can be installed even while other files'
// statics are still being initialised.
BlitStyle::NamedImageLoader& Loader()
{
    static BlitStyle::NamedImageLoader loader;
    return loader;
}

bool StartsWith(std::string_view term, std::string_view prefix)
{
    return term.size() >= prefix.size() && term.substr(0, prefix.size()) == prefix;
}

} // namespace

BlitStyle::BlitStyle() : m_colorMatrix(Matrix4::Identity()), m_glowMatrix(Matrix4::Identity()) {}

BlitStyle::BlitStyle(const Matrix4& colorMatrix)
    : m_colorMatrix(colorMatrix), m_glowMatrix(Matrix4::Identity())
{
}

void BlitStyle::SetNamedImageLoader(NamedImageLoader loader)
{
    Loader() = std::move(loader);
}

bool BlitStyle::HasNamedImageLoader()
{
    return static_cast<bool>(Loader());
}

void BlitStyle::Reset(const Matrix4& colorMatrix)
{
    *this = BlitStyle(colorMatrix);
}

BlitStyle BlitStyle::Parse(FileSystem* fileSystem, std::string_view text)
{
    constexpr std::string_view kMask = "Mask: ";
    constexpr std::string_view kGlow = "Glow: ";
    BlitStyle style;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('$', start);
        // "Solid$Sepia" gives the terms 0-5 and 6-11. A trailing "$" gives one more, empty term,
        // which reaches the colour effect branch.
        const std::string_view term =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        // Without a file system a mask term matches none of the names below and is handed to the
        // colour effect parser.
        if (fileSystem != nullptr && StartsWith(term, kMask))
        {
            if (!Loader())
                throw InvalidOperationException("No named image loader installed.");
            style.m_maskImage = Loader()(*fileSystem, term.substr(kMask.size()));
        }
        else if (StartsWith(term, kGlow))
        {
            style.m_glow = true;
            ColorEffect::Parse(style.m_glowMatrix, term.substr(kGlow.size()), GLContext::IsUsingSrgb());
        }
        else if (term == "Modulate")
            style.m_modulate = true;
        else if (term == "Outline")
            style.m_outline = true;
        else if (term == "Solid")
            style.m_solid = true;
        else if (term == "Versatile")
            style.m_versatile = true;
        else
            ColorEffect::ParseForContext(style.m_colorMatrix, term);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return style;
}

void BlitStyle::Trace()
{
    // The style is not a collected object itself, so its owner has to call this to keep the mask
    // image alive.
    GC::AddRoot(m_maskImage);
}

} // namespace Corvanth
