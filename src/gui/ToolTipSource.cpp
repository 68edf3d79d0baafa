#include "gui/ToolTipSource.h"

#include "gui/GuiManager.h"

namespace Corvanth
{

ToolTipPopup* GetActiveToolTip(GuiManager* manager)
{
    // Read without inserting: asking must not register an empty entry.
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find("ActiveToolTip");
    return found == named.end() ? nullptr : dynamic_cast<ToolTipPopup*>(found->second);
}

} // namespace Corvanth
