#pragma once
// The alignment words of layouts ("Align", "HAlign", "VAlign"): exact case, first known word wins.

#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

// "Left" 0, "Center" or "HCenter" 1, "Right" 2; false when no word is one of them.
bool ParseHorizontalAlignment(const std::vector<std::string_view>& words, int& value);
// "Top" 0, "Center" or "VCenter" 1, "Bottom" 2; false when no word is one of them.
bool ParseVerticalAlignment(const std::vector<std::string_view>& words, int& value);
// The words of an "Align" text: split at ",", nothing trimmed, so "Fill, Left" holds " Left".
std::vector<std::string_view> SplitAlignWords(std::string_view text);

// What an element's "Align", "HAlign" and "VAlign" attributes ask for; an axis of "Align" beats
// the axis attribute.
struct AlignAttributes
{
    bool stretch = false;
    bool hStretch = false;
    bool vStretch = false;
    bool hasHAlign = false;
    int hAlign = 0;
    bool hasVAlign = false;
    int vAlign = 0;
};
// Absent attributes are null.
AlignAttributes ReadAlignAttributes(const std::string* align, const std::string* hAlign,
                                    const std::string* vAlign);

} // namespace Corvanth
