#pragma once
// The colours of a plain text as spans of character indices: what the markup parser produces,
// what the document layout slices per line and what chat-log records store as JSON. Plain values;
// the main thread uses them.

#include "Color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Json
{
class Value;
}

namespace Corvanth
{

// Characters start .. end - 1 of the plain text in one colour.
struct ColorSpan
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Color color;

    bool operator==(const ColorSpan&) const = default;
};

class ColorSpans
{
public:
    ColorSpans() = default;

    // Appends {start, start + length, color}.
    void Add(Color color, std::uint32_t length, std::uint32_t start);
    void Append(const ColorSpan& span) { m_spans.push_back(span); }
    void Clear() { m_spans.clear(); }
    std::size_t GetCount() const { return m_spans.size(); }
    bool IsEmpty() const { return m_spans.empty(); }
    // Throws std::out_of_range "index: Out of range." past the end.
    const ColorSpan& At(std::size_t index) const;
    const std::vector<ColorSpan>& GetSpans() const { return m_spans; }

    // The parts of the spans inside characters start .. start + length - 1, in order; with
    // rebase, relative to start.
    static ColorSpans Slice(const ColorSpans& spans, std::uint32_t start, std::uint32_t length, bool rebase);
    // An array of {"s": start, "l": length, "c": colour with R in the low byte and A in the high}.
    static Json::Value ToJson(const ColorSpans& spans);
    // Replaces the list with the spans of a JSON array in that form; anything else gives an empty
    // list, and elements that are not objects or have no length are skipped. JsonCpp's conversion
    // errors pass through.
    static void FromJson(ColorSpans& spans, const Json::Value& value);

    bool operator==(const ColorSpans&) const = default;

private:
    friend class ColorSpanCursor;

    // Appends the part of span inside the window, if any.
    void AppendClipped(const ColorSpan& span, std::uint32_t start, std::uint64_t windowEnd, bool rebase);

    std::vector<ColorSpan> m_spans;
};

// Slices of one span list for windows that move forward through the text, as formatted lines do:
// the same spans Slice gives, without walking every span before the window again for each line.
// The spans must outlive the cursor and stay unchanged.
class ColorSpanCursor
{
public:
    explicit ColorSpanCursor(const ColorSpans& spans);

    ColorSpans Slice(std::uint32_t start, std::uint32_t length, bool rebase);

private:
    const ColorSpans& m_spans;
    // Starts and ends both in order: the spans a window takes lie together.
    bool m_sorted = true;
    std::size_t m_first = 0;
    std::uint32_t m_lastStart = 0;
};

} // namespace Corvanth
