#pragma once
// Breaks a text into lines that fit their bounds with a font. Stateless; main thread (it measures
// through the font's glyph caches).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanth
{

class FontSize;
class TextBounds;

// Characters start .. start + length - 1 of the text; line feeds and the whitespace at a break
// belong to no line.
struct FormattedLine
{
    std::size_t start = 0;
    std::size_t length = 0;

    bool operator==(const FormattedLine&) const = default;
};

class Formatter
{
public:
    Formatter() = delete;

    // Multiline: each paragraph (up to a line feed) is wrapped at whitespace to the line widths
    // of the bounds; a word wider than its line is cut, and every line of a non-empty paragraph
    // holds at least one character. Otherwise one line as wide as 8191 pixels allows. A null
    // font, bounds or text throws NullPointerException.
    static std::vector<FormattedLine> FormatLines(FontSize* font, TextBounds* bounds, bool multiline,
                                                  const char16_t* text, std::size_t length);

    // Throws std::out_of_range "line: Formatter line number out of range." past the end.
    static const FormattedLine& GetLine(const std::vector<FormattedLine>& lines, std::size_t line);
};

} // namespace Corvanth
