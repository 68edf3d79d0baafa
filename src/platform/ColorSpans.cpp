#include "platform/ColorSpans.h"

#include <algorithm>
#include <stdexcept>

// The JSON form (ToJson, FromJson) is in Json.cpp, the one file that includes JsonCpp.

namespace Corvanth
{

void ColorSpans::Add(Color color, std::uint32_t length, std::uint32_t start)
{
    m_spans.push_back(ColorSpan{start, start + length, color});
}

const ColorSpan& ColorSpans::At(std::size_t index) const
{
    if (index >= m_spans.size())
        throw std::out_of_range("index: Out of range.");
    return m_spans[index];
}

ColorSpans ColorSpans::Slice(const ColorSpans& spans, std::uint32_t start, std::uint32_t length, bool rebase)
{
    // 64-bit, so that a window reaching past the last index does not wrap.
    const std::uint64_t windowEnd = static_cast<std::uint64_t>(start) + length;
    ColorSpans sliced;
    for (const ColorSpan& span : spans.m_spans)
    {
        std::uint64_t from = std::max<std::uint64_t>(span.start, start);
        std::uint64_t to = std::min<std::uint64_t>(span.end, windowEnd);
        if (from >= to)
            continue;
        if (rebase)
        {
            from -= start;
            to -= start;
        }
        sliced.m_spans.push_back(
            ColorSpan{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), span.color});
    }
    return sliced;
}

} // namespace Corvanth
