#include "platform/ColorSpans.h"

#include <algorithm>
#include <json/value.h>
#include <limits>
#include <stdexcept>

namespace Corvanth
{
namespace
{

// The stored number has R in its lowest byte and A in its highest.
Json::UInt ToStoredColor(Color color)
{
    return static_cast<Json::UInt>(color.r) | static_cast<Json::UInt>(color.g) << 8 |
           static_cast<Json::UInt>(color.b) << 16 | static_cast<Json::UInt>(color.a) << 24;
}

Color FromStoredColor(Json::UInt stored)
{
    return Color::FromArgb(static_cast<std::uint8_t>(stored >> 24), static_cast<std::uint8_t>(stored),
                           static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored >> 16));
}

Json::UInt ReadUInt(const Json::Value& object, const char* name)
{
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    return member ? member->asUInt() : 0;
}

} // namespace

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

Json::Value ColorSpans::ToJson(const ColorSpans& spans)
{
    Json::Value array(Json::arrayValue);
    for (const ColorSpan& span : spans.m_spans)
    {
        Json::Value entry(Json::objectValue);
        entry["s"] = Json::UInt(span.start);
        entry["l"] = Json::UInt(span.end - span.start);
        entry["c"] = ToStoredColor(span.color);
        array.append(std::move(entry));
    }
    return array;
}

void ColorSpans::FromJson(ColorSpans& spans, const Json::Value& value)
{
    spans.Clear();
    if (!value.isArray())
        return;
    for (const Json::Value& entry : value)
    {
        if (!entry.isObject())
            continue;
        std::uint64_t start = ReadUInt(entry, "s");
        std::uint64_t length = ReadUInt(entry, "l");
        Color color = FromStoredColor(ReadUInt(entry, "c"));
        // A stored span that would end past the last index is damaged, not wrapped around.
        if (length == 0 || start + length > std::numeric_limits<std::uint32_t>::max())
            continue;
        spans.Add(color, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(start));
    }
}

} // namespace Corvanth
