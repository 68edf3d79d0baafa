/*
 * Merges a creature's spell list into the icons already shown instead of rebuilding them.
 * SetCreature swaps the weakly held creature and calls OnCreatureChanged, which moves the change
 * subscription and refills the collection; later spell changes reach Refresh through
 * OnSpellsChanged. Refresh looks the creature up anew and compares its list with the collection
 * itself, so no second list of shown spells has to be kept in step.
 */
#include "game/view/controls/SpellListBinding.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "gui/controls/QuickAccessCollection.h"

#include <algorithm>
#include <vector>

namespace Corvanth
{

SpellListBinding::SpellListBinding(QuickAccessCollection* collection, std::string school)
    : m_collection(collection), m_school(std::move(school))
{
    if (!collection)
        ThrowNullPointerException("##collection");
}

Model::Creature* SpellListBinding::GetCreature() const
{
    return m_creature ? dynamic_cast<Model::Creature*>(m_creature->Get()) : nullptr;
}

void SpellListBinding::SetCreature(Model::Creature* creature, bool animate)
{
    Model::Creature* old = GetCreature();
    if (creature == old)
        return;
    m_creature = creature ? GC::GetWeakReference(creature) : nullptr;
    OnCreatureChanged(old, creature, animate);
}

void SpellListBinding::OnCreatureChanged(Model::Creature* oldCreature, Model::Creature* newCreature, bool animate)
{
    if (oldCreature)
        oldCreature->SpellsChanged().Unsubscribe<&SpellListBinding::OnSpellsChanged>(this);
    if (newCreature)
        newCreature->SpellsChanged().Subscribe<&SpellListBinding::OnSpellsChanged>(this);
    // Refresh matches icons by spell key alone, so a spell both creatures have would keep the item
    // built for the old creature if the icons stayed.
    m_collection->ClearIcons();
    Refresh(animate);
}

void SpellListBinding::OnSpellsChanged()
{
    Refresh(true);
}

void SpellListBinding::Refresh(bool animate)
{
    Model::Creature* creature = GetCreature();
    if (!creature)
    {
        m_collection->ClearIcons();
        return;
    }
    std::vector<std::string> names = creature->GetSpellList();
    if (!m_school.empty())
        std::erase_if(names, [&](const std::string& name) { return creature->GetEntrySkill(name) != m_school; });
    // Refresh's merge depends on this order; spells with equal names stay in the creature's own
    // order.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b)
                     { return creature->GetSpellName(a) < creature->GetSpellName(b); });
    auto nameOf = [&](const std::string& key) { return creature->GetSpellName(key); };
    GuiManager* manager = m_collection->GetManager();
    std::size_t icon = 0;
    std::size_t name = 0;
    // Each pass adds, removes or accepts one icon. With A, C shown and B, C wanted, A goes because
    // B does not sort before it, B is inserted before C, and C matches.
    while (icon < m_collection->GetIconCount() || name < names.size())
    {
        if (icon >= m_collection->GetIconCount())
        {
            m_collection->AddIcon(GC::New<SpellQuickAccessItem>(manager, creature, names[name]), icon, !animate);
            ++icon;
            ++name;
            continue;
        }
        // An icon of another item type gives null here and is removed.
        auto* shown = dynamic_cast<ActionQuickAccessItem*>(m_collection->GetIconItem(icon));
        if (name >= names.size() || !shown)
        {
            m_collection->RemoveIconAt(icon);
            continue;
        }
        if (shown->GetName() == names[name])
        {
            ++icon;
            ++name;
        }
        else if (!(nameOf(names[name]) < nameOf(shown->GetName())))
            m_collection->RemoveIconAt(icon);
        else
        {
            m_collection->AddIcon(GC::New<SpellQuickAccessItem>(manager, creature, names[name]), icon, !animate);
            ++icon;
            ++name;
        }
    }
}

void SpellListBinding::Trace()
{
    // Roots the weak reference object, not the creature it points to.
    GC::AddRoot(m_creature);
    GC::AddRoot(m_collection);
}

} // namespace Corvanth
