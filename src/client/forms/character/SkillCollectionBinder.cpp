/*
 * Keeps a grid of skill icons and the form's caption in step with one creature's skills.
 * SetCreature moves the subscription and rebuilds the grid, while a later skill change runs Fill
 * alone, which edits the existing icons. Each skill key has a lasting Record whose rank gives its
 * place in the order of shown names, so the icons and the skills can be merged by comparing ranks.
 * m_icons mirrors the grid index by index, and SyncIcons repairs it when the grid was changed
 * elsewhere.
 */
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

// m_creatureObject is a plain pointer that may outlive its creature, so it is handed out just
// while the weak reference still has a target. Other code should ask here and not read the field.
Model::Creature* SkillCollectionBinder::GetCreature() const
{
    return m_creature != nullptr && m_creature->Get() != nullptr ? m_creatureObject : nullptr;
}

void SkillCollectionBinder::SetCreature(Model::Creature* creature, bool animate)
{
    // Null if the old creature has been collected, so Rebind does not try to unsubscribe from a
    // dead object.
    Model::Creature* old = GetCreature();
    if (creature == old)
        return;
    // Both fields are set before Rebind, because Fill reads the creature back through GetCreature.
    m_creature = creature ? GC::GetWeakReference(creature) : nullptr;
    m_creatureObject = creature;
    Rebind(old, creature, animate);
}

void SkillCollectionBinder::Rebind(Model::Creature* oldCreature, Model::Creature* newCreature, bool animate)
{
    if (oldCreature)
        oldCreature->SkillsChanged().Unsubscribe<&SkillCollectionBinder::OnSkillsChanged>(this);
    if (newCreature)
        newCreature->SkillsChanged().Subscribe<&SkillCollectionBinder::OnSkillsChanged>(this);
    // Icons are built for a particular creature, so none can be carried over to another, even for
    // the same skill.
    ClearIcons();
    Fill(animate);
}

void SkillCollectionBinder::OnSkillsChanged()
{
    Fill(false);
}

// Records are held by pointer, so the address returned stays valid as the map grows. The rank in
// it does not stay fixed: a new key ranks all records again.
const SkillCollectionBinder::Record* SkillCollectionBinder::RecordOf(Model::Creature* creature, const std::string& key)
{
    const auto found = m_records.find(key);
    if (found != m_records.end())
        return found->second.get();
    auto record = std::make_unique<Record>(Record{key, creature->GetSkillName(key), 0});
    const Record* made = record.get();
    m_records.emplace(key, std::move(record));
    Rank();
    return made;
}

// Orders by shown name in code units, then by key, so no two records tie. With Axe 0, Bow 1 and
// Cook 2, adding Baking gives Axe 0, Baking 1, Bow 2 and Cook 3.
void SkillCollectionBinder::Rank()
{
    std::vector<Record*> order;
    order.reserve(m_records.size());
    for (auto& [key, record] : m_records)
        order.push_back(record.get());
    std::sort(order.begin(), order.end(),
              [](const Record* a, const Record* b)
              {
                  const int compared = a->shown.compare(b->shown);
                  return compared != 0 ? compared < 0 : a->key < b->key;
              });
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        order[rank]->rank = rank;
}

std::u16string SkillCollectionBinder::CaptionText(Model::Creature* creature, float total) const
{
    std::u16string caption = m_form->GetManager()->Localize("@lang:Skills.WindowCaption");
    ReplacePlaceholder(caption, u"Name", creature->GetDisplayName());
    ReplacePlaceholder(caption, u"Total", FormatFixed2(total));
    return caption;
}

void SkillCollectionBinder::SyncIcons(Model::Creature* creature)
{
    const std::size_t count = m_grid->GetIconCount();
    bool same = count == m_icons.size();
    for (std::size_t index = 0; same && index < count; ++index)
        same = m_grid->GetIconItem(index) == m_icons[index].item;
    if (same)
        return;
    // An item that is no action gets a null record, which Fill takes as a reason to remove it.
    // RecordOf may shift ranks here, but the relative order of known records stays, so the list
    // Fill has already sorted remains sorted.
    m_icons.clear();
    for (std::size_t index = 0; index < count; ++index)
    {
        QuickAccessItem* item = m_grid->GetIconItem(index);
        auto* action = dynamic_cast<ActionQuickAccessItem*>(item);
        m_icons.push_back(IconRecord{action != nullptr ? RecordOf(creature, action->GetName()) : nullptr, item});
    }
}

// The grid and m_icons change at the same index; updating one alone would make later indices point
// at the wrong icon.
void SkillCollectionBinder::InsertIcon(std::size_t index, Model::Creature* creature, const Record* record, bool animate)
{
    auto* item = GC::New<SkillQuickAccessItem>(m_grid->GetManager(), creature, record->key);
    m_grid->AddIcon(item, index, !animate);
    m_icons.insert(m_icons.begin() + static_cast<std::ptrdiff_t>(index), IconRecord{record, item});
}

void SkillCollectionBinder::RemoveIcon(std::size_t index)
{
    m_grid->RemoveIconAt(index);
    m_icons.erase(m_icons.begin() + static_cast<std::ptrdiff_t>(index));
}

void SkillCollectionBinder::ClearIcons()
{
    m_grid->ClearIcons();
    m_icons.clear();
}

void SkillCollectionBinder::Fill(bool animate)
{
    Model::Creature* creature = GetCreature();
    if (!creature)
    {
        ClearIcons();
        return;
    }
    // The skills with their levels in one walk of the storage, in the order of their shown names.
    std::vector<std::pair<const Record*, float>> skills;
    // RecordOf can change ranks during this walk, so sorting waits until all records exist.
    for (const auto& [key, level] : creature->GetSkillLevels())
        skills.emplace_back(RecordOf(creature, key), level);
    std::sort(skills.begin(), skills.end(), [](const auto& a, const auto& b) { return a.first->rank < b.first->rank; });
    std::vector<const Record*> names;
    names.reserve(skills.size());
    float total = 0.0f;
    for (const auto& [record, level] : skills)
    {
        names.push_back(record);
        total += level;
    }
    std::u16string caption = CaptionText(creature, total);
    // The form's text is set just when the name, the total to two decimals or the wording differs.
    if (caption != m_caption)
    {
        m_form->SetText(caption);
        m_caption = std::move(caption);
    }

    // Walk the icons and the names together: an icon whose skill went is removed, a new skill
    // is inserted at its place, and the icons of the skills that stay are kept.
    SyncIcons(creature);
    std::size_t icon = 0;
    std::size_t name = 0;
    // With icons Axe and Cook and skills Axe and Bow, Axe matches and is kept, Bow ranks before
    // Cook and is inserted at index 1, and the loop below removes Cook. A removal does not advance
    // icon, since the next one slides into its place.
    while (name < names.size())
    {
        if (icon == m_icons.size())
            InsertIcon(icon++, creature, names[name++], animate);
        else if (m_icons[icon].record == nullptr || m_icons[icon].record->rank < names[name]->rank)
            RemoveIcon(icon);
        else if (names[name]->rank < m_icons[icon].record->rank)
            InsertIcon(icon++, creature, names[name++], animate);
        else
        {
            ++icon;
            ++name;
        }
    }
    // Removes from the end, so no remaining index shifts.
    while (m_icons.size() > icon)
        RemoveIcon(m_icons.size() - 1);
}

std::size_t SkillCollectionBinder::GetExternalSize() const
{
    std::size_t size = m_caption.capacity() * sizeof(char16_t);
    // The key counts twice because the map and the record each hold a copy.
    for (const auto& [key, record] : m_records)
        size += key.capacity() * 2 + record->shown.capacity() * sizeof(char16_t) + sizeof(Record) + sizeof(void*) * 4;
    return size + m_icons.capacity() * sizeof(IconRecord);
}

void SkillCollectionBinder::Trace()
{
    // The weak reference is rooted but m_creatureObject is not, so the binder does not keep the
    // creature alive.
    GC::AddRoot(m_creature);
    GC::AddRoot(m_form);
    GC::AddRoot(m_grid);
    // Kept until the next check, so that an item another hand removed is never mistaken for a
    // new one made at its address.
    for (const IconRecord& icon : m_icons)
        GC::AddRoot(icon.item);
}

} // namespace Corvanth
