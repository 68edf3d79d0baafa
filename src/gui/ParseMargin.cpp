/*
 * Parses a margin text in one of two shapes: one word for all sides, or four words, each read
 * against the side it may keep. ReadSide resolves a word, and ParseMargin stores a result only
 * once the words have all been read, throwing otherwise. The split removes no spaces, so "_, X"
 * yields " X", which is not the symbol "X".
 */
#include "gui/ParseMargin.h"

#include "core/Exceptions.h"
#include "gui/LayoutNumbers.h"

#include <array>
#include <string>
#include <vector>

namespace Corvanth
{

namespace
{

std::vector<std::string_view> SplitAtCommas(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        words.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return words;
        start = comma + 1;
    }
}

bool ReadSide(std::string_view word, float current, float& value)
{
    if (word == "_")
        value = current;
    else if (word == "X")
        value = 5.0f;
    else if (word == "DECORATION_MARGIN_L" || word == "DECORATION_MARGIN_R")
        value = 6.0f;
    else
        return TryParseLayoutFloat(word, value);
    return true;
}

[[noreturn]] void ThrowInvalidMargin(std::string_view text)
{
    throw BadImageFormatException("Invalid margin: " + std::string(text));
}

} // namespace

void ParseMargin(std::string_view text, Thickness& thickness)
{
    const std::vector<std::string_view> words = SplitAtCommas(text);
    if (words.size() == 1)
    {
        if (words[0] == "_")
            return;
        // The 0 never ends up as a kept side, since a lone "_" has already returned.
        float all = 0.0f;
        if (!ReadSide(words[0], 0.0f, all))
            ThrowInvalidMargin(text);
        thickness = {all, all, all, all};
        return;
    }
    if (words.size() != 4)
        ThrowInvalidMargin(text);
    // All four sides are read before any is stored, so a bad fourth value leaves no half-set margin.
    const std::array<float, 4> current{thickness.top, thickness.right, thickness.bottom, thickness.left};
    std::array<float, 4> sides{};
    // With current sides 1, 2, 3, 4 the text "_,X,_,8" gives 1, 5, 3, 8.
    for (std::size_t i = 0; i < 4; ++i)
        if (!ReadSide(words[i], current[i], sides[i]))
            ThrowInvalidMargin(text);
    thickness = {sides[0], sides[1], sides[2], sides[3]};
}

} // namespace Corvanth
