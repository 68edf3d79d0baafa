#include "SkillCollectionBinder.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/WeakReference.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "gui/GuiManager.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/SForm.h"

#include <algorithm>

namespace Corvanth
{

SkillCollectionBinder::SkillCollectionBinder(SForm* form, QuickAccessCollection* grid) : m_form(form), m_grid(grid)
{
    if (form == nullptr || grid == nullptr)
        ThrowNullPointerException("##variable");
}

Model::Creature* SkillCollectionBinder::GetCreature() const
{
    return m_creature ? dynamic_cast<Model::Creature*>(m_creature->Get()) : nullptr;
}

void SkillCollectionBinder::SetCreature(Model::Creature* creature, bool animate)
{
    Model::Creature* old = GetCreature();
    if (creature == old)
        return;
    m_creature = creature ? GC::GetWeakReference(creature) : nullptr;
    Rebind(old, creature, animate);
}

void SkillCollectionBinder::Rebind(Model::Creature* oldCreature, Model::Creature* newCreature, bool animate)
{
    if (oldCreature)
        oldCreature->SkillsChanged().Unsubscribe<&SkillCollectionBinder::OnSkillsChanged>(this);
    if (newCreature)
        newCreature->SkillsChanged().Subscribe<&SkillCollectionBinder::OnSkillsChanged>(this);
    m_grid->ClearIcons();
    Fill(animate);
}

void SkillCollectionBinder::OnSkillsChanged()
{
    Fill(false);
}

const std::u16string& SkillCollectionBinder::ShownName(Model::Creature* creature, const std::string& key)
{
    const auto found = m_shownNames.find(key);
    if (found != m_shownNames.end())
        return found->second;
    return m_shownNames.emplace(key, creature->GetSkillName(key)).first->second;
}

bool SkillCollectionBinder::SortsBefore(const Entry& a, const Entry& b)
{
    const int order = a.shown->compare(*b.shown);
    return order != 0 ? order < 0 : *a.key < *b.key;
}

std::u16string SkillCollectionBinder::CaptionText(Model::Creature* creature, float total) const
{
    std::u16string caption = m_form->GetManager()->Localize("@lang:Skills.WindowCaption");
    ReplacePlaceholder(caption, u"Name", creature->GetDisplayName());
    ReplacePlaceholder(caption, u"Total", FormatFixed2(total));
    return caption;
}

void SkillCollectionBinder::Fill(bool animate)
{
    Model::Creature* creature = GetCreature();
    if (!creature)
    {
        m_grid->ClearIcons();
        return;
    }
    const std::vector<std::string> keys = creature->GetSkills();
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (const std::string& key : keys)
        entries.push_back(Entry{&ShownName(creature, key), &key});
    std::sort(entries.begin(), entries.end(), &SortsBefore);

    float total = 0.0f;
    for (const Entry& entry : entries)
        total += creature->GetSkill(*entry.key);
    std::u16string caption = CaptionText(creature, total);
    if (caption != m_caption)
    {
        m_form->SetText(caption);
        m_caption = std::move(caption);
    }

    GuiManager* manager = m_grid->GetManager();
    std::size_t icon = 0;
    std::size_t name = 0;
    while (true)
    {
        const std::size_t icons = m_grid->GetIconCount();
        if (name == entries.size())
        {
            while (m_grid->GetIconCount() > icon)
                m_grid->RemoveIconAt(m_grid->GetIconCount() - 1);
            break;
        }
        if (icon == icons)
        {
            m_grid->AddIcon(GC::New<SkillQuickAccessItem>(manager, creature, *entries[name].key), icon, !animate);
            ++icon;
            ++name;
            continue;
        }
        auto* shown = dynamic_cast<ActionQuickAccessItem*>(m_grid->GetIconItem(icon));
        if (shown == nullptr)
        {
            m_grid->RemoveIconAt(icon);
            continue;
        }
        const Entry current{&ShownName(creature, shown->GetName()), &shown->GetName()};
        if (SortsBefore(current, entries[name]))
            m_grid->RemoveIconAt(icon);
        else if (SortsBefore(entries[name], current))
        {
            m_grid->AddIcon(GC::New<SkillQuickAccessItem>(manager, creature, *entries[name].key), icon, !animate);
            ++icon;
            ++name;
        }
        else
        {
            ++icon;
            ++name;
        }
    }
}

std::size_t SkillCollectionBinder::GetExternalSize() const
{
    std::size_t size = m_caption.capacity() * sizeof(char16_t);
    for (const auto& [key, shown] : m_shownNames)
        size += key.capacity() + shown.capacity() * sizeof(char16_t) + sizeof(void*) * 4;
    return size;
}

void SkillCollectionBinder::Trace()
{
    GC::AddRoot(m_creature);
    GC::AddRoot(m_form);
    GC::AddRoot(m_grid);
}

} // namespace Corvanth
