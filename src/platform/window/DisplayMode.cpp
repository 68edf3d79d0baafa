/*
 * Formats a resolution as text and gives modes a strict order for sorted sets.
 */
#include "DisplayMode.h"

#include "core/Text.h"

namespace Corvanth
{

std::u16string DisplayMode::ToString() const
{
    if (!IsValid())
        return u"-";
    std::u16string text = u"{Width}x{Height}";
    ReplacePlaceholderInt(text, u"Width", m_width);
    ReplacePlaceholderInt(text, u"Height", m_height);
    return text;
}

bool DisplayMode::operator<(const DisplayMode& other) const
{
    // Equal counts need the later tests: 800x600 and 600x800 both have 480000 pixels, and a set
    // would otherwise drop one.
    if (GetPixelCount() != other.GetPixelCount())
        return GetPixelCount() < other.GetPixelCount();
    if (m_width != other.m_width)
        return m_width < other.m_width;
    return m_height < other.m_height;
}

} // namespace Corvanth
