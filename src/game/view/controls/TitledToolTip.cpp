#include "game/view/controls/TitledToolTip.h"

#include "core/GC.h"
#include "gui/controls/Label.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/Stack.h"
#include "gui/controls/ToolTip.h"

namespace Corvanth
{

namespace
{

constexpr std::uint32_t kMaxWidth = 320;
constexpr std::uint32_t kFontSize = 10;

} // namespace

ToolTip* BuildTitledToolTip(const std::u16string& detail, const std::u16string& description, Element* owner,
                            const std::u16string& title)
{
    ToolTip* toolTip = ToolTip::GetOrCreate(owner);
    toolTip->CreateParts();
    toolTip->ApplyStyle();
    auto* lines = GC::New<Stack>(toolTip->GetFrame());
    GC::New<Label>(lines, title, kMaxWidth, "Sans Bold", kFontSize);
    for (const std::u16string* line : {&detail, &description})
        if (!line->empty())
            GC::New<Label>(lines, *line, kMaxWidth, "Sans", kFontSize);
    return toolTip;
}

} // namespace Corvanth
