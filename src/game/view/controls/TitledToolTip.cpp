#include "game/view/controls/TitledToolTip.h"

#include "core/GC.h"
#include "gui/controls/Label.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/Stack.h"
#include "gui/controls/ToolTip.h"

#include <utility>

namespace Corvanth
{

namespace
{

constexpr std::uint32_t kLineWidth = 240;
constexpr const char* kTitleFont = "Bold";
constexpr std::uint32_t kTitleFontSize = 16;
// Top margins: the detail sits close under the title, the description further down.
constexpr float kDetailGap = 2.0f;
constexpr float kDescriptionGap = 20.0f;

} // namespace

ToolTip* BuildTitledToolTip(const std::u16string& detail, const std::u16string& description, Element* owner,
                            const std::u16string& title)
{
    ToolTip* toolTip = ToolTip::GetOrCreate(owner);
    toolTip->CreateParts();
    toolTip->ApplyStyle();
    auto* lines = GC::New<Stack>(toolTip->GetFrame());
    // Each line is as wide as its width, not as its text, so the tip is as wide as its lines.
    GC::New<Label>(lines, title, kLineWidth, kTitleFont, kTitleFontSize);
    const std::pair<const std::u16string*, float> rest[] = {{&detail, kDetailGap}, {&description, kDescriptionGap}};
    for (const auto& [line, gap] : rest)
        if (!line->empty())
            GC::New<Label>(lines, *line, kLineWidth)->SetMargin(Thickness{gap, 0.0f, 0.0f, 0.0f});
    return toolTip;
}

} // namespace Corvanth
