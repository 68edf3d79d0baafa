#pragma once
// The tool tip of the in-game windows' icons: a bold title over a detail line and a description,
// each line left out when empty. Main thread.

#include <string>

namespace Corvanth
{

class Element;
class ToolTip;

// Shows it for owner and returns it.
ToolTip* BuildTitledToolTip(const std::u16string& detail, const std::u16string& description, Element* owner,
                            const std::u16string& title);

} // namespace Corvanth
