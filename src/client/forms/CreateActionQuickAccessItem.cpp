/*
 * Turns a bare action name back into a toolbar item by looking it up in the creature's own lists.
 */
#include "CreateActionQuickAccessItem.h"

#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"

#include <algorithm>
#include <vector>

namespace Corvanth
{

namespace
{

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    // An exact comparison, so a name that differs in case is not found.
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

ActionQuickAccessItem* CreateActionQuickAccessItem(Model::Creature* creature, const std::string& name,
                                                   GuiManager* manager)
{
    if (creature == nullptr || manager == nullptr || name.empty())
        return nullptr;
    // Skills are searched before spells, so a name in both lists gives a skill item.
    if (Contains(creature->GetSkills(), name))
        return GC::New<SkillQuickAccessItem>(manager, creature, name);
    if (Contains(creature->GetSpellList(), name))
        return GC::New<SpellQuickAccessItem>(manager, creature, name);
    return nullptr;
}

} // namespace Corvanth
