/*
 * Walks the text greedily: each pass takes the rest of a paragraph, asks the font how many
 * characters fit, backs up to a break and moves the start past what it used. The results are index
 * ranges into the caller's text, which is not copied. GetLine reads one of them with a bounds
 * check.
 */
#include "Formatter.h"

#include "core/Exceptions.h"
#include "FontFace.h"
#include "FontManager.h"
#include "FontSize.h"
#include "TextBounds.h"

#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr char16_t kLineFeed = u'\n';
// The width of a line that is never wrapped.
constexpr int kSingleLineWidth = 8191;

} // namespace

std::vector<FormattedLine> Formatter::FormatLines(FontSize* font, TextBounds* bounds, bool multiline,
                                                  const char16_t* text, std::size_t length)
{
    if (!font || !bounds || !text)
        ThrowNullPointerException("##variable");
    const DpiScale& scale = font->GetFace()->GetManager()->GetDpiScale();
    std::vector<FormattedLine> lines;
    std::size_t start = 0;
    while (start < length)
    {
        std::size_t paragraph;
        int width;
        if (multiline)
        {
            std::size_t end = start;
            while (end < length && text[end] != kLineFeed)
                ++end;
            paragraph = end - start;
            width = bounds->GetPixelMeasures(lines.size(), scale).lineWidth;
        }
        else
        {
            paragraph = length - start;
            width = kSingleLineWidth;
        }

        const std::size_t fit = font->FitCharacters(width, text + start, paragraph);
        std::size_t count = fit;
        if (fit < paragraph && fit > 0)
        {
            // Starts at the first character that did not fit. For "ab cd" with fit 4, positions 4
            // and 3 are letters and 2 is the space, so the line is "ab"; without a space the count
            // stays at fit.
            for (std::size_t position = fit; position >= 1; --position)
            {
                if (IsLayoutSpace(text[start + position]))
                {
                    count = position;
                    break;
                }
            }
        }
        // Takes one character even when none fits, since otherwise the start might never advance.
        if (paragraph > 0 && fit == 0)
            count = 1;
        lines.push_back(FormattedLine{start, count});

        if (count == paragraph)
        {
            start += count + 1;
        }
        else
        {
            start += count;
            while (start < length && IsLayoutSpace(text[start]))
                ++start;
        }
    }
    // For "ab\n" the loop yields {0, 2}; 0 + 2 < 3, so {3, 0} is added as the empty last line.
    if (multiline && !lines.empty() && lines.back().start + lines.back().length < length)
        lines.push_back(FormattedLine{length, 0});
    return lines;
}

const FormattedLine& Formatter::GetLine(const std::vector<FormattedLine>& lines, std::size_t line)
{
    if (line >= lines.size())
        throw std::out_of_range("line: Formatter line number out of range.");
    return lines[line];
}

} // namespace Corvanth
