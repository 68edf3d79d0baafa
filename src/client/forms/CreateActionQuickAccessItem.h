#pragma once
// The quick-access item of one of a creature's actions by name, as the toolbar's slots and its
// selected-action picture rebuild them from stored names. Main thread.

#include <string>

namespace Corvanth
{

class ActionQuickAccessItem;
class GuiManager;

namespace Model
{
class Creature;
}

// A skill item for a name in the creature's skill list, a spell item for one in its spell list,
// else null (no creature, an empty name, or a name it does not know). Mended: only the
// creature's own lists are consulted, so a stale or crafted stored name gives null instead of a
// storage lookup that throws.
ActionQuickAccessItem* CreateActionQuickAccessItem(Model::Creature* creature, const std::string& name,
                                                   GuiManager* manager);

} // namespace Corvanth
