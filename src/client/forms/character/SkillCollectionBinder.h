#pragma once
// Keeps the skills window equal to a creature's skills: one skill icon per skill in the order of
// the skills' shown names, and the caption naming the creature and the sum of its skill values.
// A refill inserts and removes icons in place, so the icons that stay are the same objects (a
// drag in progress or a slot's copy refers to them). The creature is held weakly. Collectable;
// main thread.

#include "core/GCObject.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvanth
{

class QuickAccessCollection;
class QuickAccessItem;
class SForm;
class WeakReference;

namespace Model
{
class Creature;
} // namespace Model

class SkillCollectionBinder : public virtual GCObject
{
public:
    // A null form or grid throws the argument-null error.
    SkillCollectionBinder(SForm* form, QuickAccessCollection* grid);

    // A creature other than the bound one is bound (null unbinds), through Rebind.
    void SetCreature(Model::Creature* creature, bool animate);
    Model::Creature* GetCreature() const;

    // The icons and the caption from the bound creature's skills; without one the grid empties
    // and the caption keeps its text.
    virtual void Fill(bool animate);
    // Moves the skill-change handler from the old creature to the new one, empties the grid and
    // fills it again.
    virtual void Rebind(Model::Creature* oldCreature, Model::Creature* newCreature, bool animate);

    // The caption for the creature's name and skill total.
    std::u16string CaptionText(Model::Creature* creature, float total) const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "SkillCollectionBinder"; }
    std::size_t GetSize() const override { return sizeof(SkillCollectionBinder); }
    std::size_t GetExternalSize() const override;

protected:
    ~SkillCollectionBinder() override = default;

private:
    // A skill the binder has shown: its shown name, read once (a skill document's name does not
    // change while the game runs), and its place among all such skills in display order.
    struct Record
    {
        std::string key;
        std::u16string shown;
        std::size_t rank = 0;
    };
    // What one icon of the grid shows.
    struct IconRecord
    {
        const Record* record;
        QuickAccessItem* item;
    };

    void OnSkillsChanged();
    const Record* RecordOf(Model::Creature* creature, const std::string& key);
    // Shown name first; two skills of one shown name by their keys, so each keeps its icon.
    void Rank();
    // Makes the icon records match the grid again when something else changed it.
    void SyncIcons(Model::Creature* creature);
    void InsertIcon(std::size_t index, Model::Creature* creature, const Record* record, bool animate);
    void RemoveIcon(std::size_t index);
    void ClearIcons();

    WeakReference* m_creature = nullptr;
    // Beside the weak reference, used only while that still names it.
    Model::Creature* m_creatureObject = nullptr;
    SForm* m_form;
    QuickAccessCollection* m_grid;
    std::unordered_map<std::string, std::unique_ptr<Record>> m_records;
    std::vector<IconRecord> m_icons;
    std::u16string m_caption;
};

} // namespace Corvanth
