#pragma once
// The three horizontal alignments of text that layouts name. A plain value; any thread.

#include <string_view>

namespace Corvanth
{

struct TextAlignment
{
    enum Type : int
    {
        Left = 0,
        Center = 1,
        Right = 2,
    };

    // "Left", "Center" or "Right", exactly; anything else throws std::invalid_argument
    // "s: Unrecognized alignment type.".
    static Type Parse(std::string_view s);
};

} // namespace Corvanth
