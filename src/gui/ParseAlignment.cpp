/*
 * Turns alignment words into a number per axis and gathers them, with the stretch words, into one
 * AlignAttributes. ReadAlignAttributes splits the combined text once, then gives the same word
 * list to the stretch loop and to both axis parsers. Both parsers know "Center", so in the
 * combined text it centres both axes.
 */
#include "gui/ParseAlignment.h"

namespace Corvanth
{

// value is written only on a match, so a false return leaves the caller's number as it was.
bool ParseHorizontalAlignment(const std::vector<std::string_view>& words, int& value)
{
    for (std::string_view word : words)
    {
        if (word == "Center" || word == "HCenter")
            value = 1;
        else if (word == "Left")
            value = 0;
        else if (word == "Right")
            value = 2;
        else
            continue;
        return true;
    }
    return false;
}

bool ParseVerticalAlignment(const std::vector<std::string_view>& words, int& value)
{
    for (std::string_view word : words)
    {
        if (word == "Center" || word == "VCenter")
            value = 1;
        else if (word == "Top")
            value = 0;
        else if (word == "Bottom")
            value = 2;
        else
            continue;
        return true;
    }
    return false;
}

std::vector<std::string_view> SplitAlignWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
        {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, comma - start));
        // After a trailing comma start equals the length, which substr accepts, so "Left," ends
        // with an empty word.
        start = comma + 1;
    }
}

AlignAttributes ReadAlignAttributes(const std::string* align, const std::string* hAlign,
                                    const std::string* vAlign)
{
    AlignAttributes result;
    std::vector<std::string_view> words;
    if (align)
        words = SplitAlignWords(*align);
    // Stretch words do not exclude an alignment: "HFill,Top" sets hStretch and also vAlign 0.
    for (std::string_view word : words)
    {
        if (word == "Fill" || word == "Stretch")
            result.stretch = true;
        else if (word == "HFill" || word == "HStretch")
            result.hStretch = true;
        else if (word == "VFill" || word == "VStretch")
            result.vStretch = true;
    }
    result.hasHAlign = ParseHorizontalAlignment(words, result.hAlign);
    // The axis text goes in as one unsplit word, so "Left,Top" here matches nothing.
    if (!result.hasHAlign && hAlign)
        result.hasHAlign = ParseHorizontalAlignment({std::string_view(*hAlign)}, result.hAlign);
    result.hasVAlign = ParseVerticalAlignment(words, result.vAlign);
    if (!result.hasVAlign && vAlign)
        result.hasVAlign = ParseVerticalAlignment({std::string_view(*vAlign)}, result.vAlign);
    return result;
}

} // namespace Corvanth
