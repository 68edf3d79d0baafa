#include "ColorSpans.h"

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
        sliced.AppendClipped(span, start, windowEnd, rebase);
    return sliced;
}

void ColorSpans::AppendClipped(const ColorSpan& span, std::uint32_t start, std::uint64_t windowEnd,
                               bool rebase)
{
    std::uint64_t from = std::max<std::uint64_t>(span.start, start);
    std::uint64_t to = std::min<std::uint64_t>(span.end, windowEnd);
    if (from >= to)
        return;
    if (rebase)
    {
        from -= start;
        to -= start;
    }
    m_spans.push_back(
        ColorSpan{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), span.color});
}

ColorSpanCursor::ColorSpanCursor(const ColorSpans& spans) : m_spans(spans)
{
    const std::vector<ColorSpan>& list = spans.m_spans;
    for (std::size_t i = 1; i < list.size() && m_sorted; ++i)
        m_sorted = list[i].start >= list[i - 1].start && list[i].end >= list[i - 1].end;
}

ColorSpans ColorSpanCursor::Slice(std::uint32_t start, std::uint32_t length, bool rebase)
{
    if (!m_sorted)
        return ColorSpans::Slice(m_spans, start, length, rebase);
    const std::vector<ColorSpan>& list = m_spans.m_spans;
    if (start < m_lastStart)
        m_first = 0;
    m_lastStart = start;
    // Ends in order: every span ending at or before the window comes first, and stays behind
    // every later window.
    while (m_first < list.size() && list[m_first].end <= start)
        ++m_first;
    const std::uint64_t windowEnd = static_cast<std::uint64_t>(start) + length;
    ColorSpans sliced;
    // Starts in order: the first span starting at or past the window's end ends the slice.
    for (std::size_t index = m_first; index < list.size() && list[index].start < windowEnd; ++index)
        sliced.AppendClipped(list[index], start, windowEnd, rebase);
    return sliced;
}

} // namespace Corvanth
