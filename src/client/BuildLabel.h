#pragma once
// The "Built <date>, <time>" label in the bottom right corner of the first screen: shown fully
// for 7 seconds, faded along a smoothstep over the next 2 and removed at 9. Main thread.

#include <string>

namespace Corvanth
{

class Desktop;
class Label;

struct LabelFade
{
    bool remove = false;
    // 1 while fully shown.
    float alpha = 1.0f;
    // False until the fade begins: the label keeps its blitter.
    bool fading = false;
};

// The label's state seconds after the loop began.
LabelFade ComputeBuildLabelFade(double seconds);

// "Built <date>, <time>", two line breaks and the maker's notice.
std::u16string BuildLabelText();
Label* CreateBuildLabel(Desktop* desktop);

} // namespace Corvanth
