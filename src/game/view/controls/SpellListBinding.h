#pragma once
// Keeps a quick-access collection equal to a creature's spells of one school (all spells for an
// empty school), sorted by name: new spells are inserted in place, lost ones removed, and a new
// creature empties the collection and fills it again. Collectable; main thread.

#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

class QuickAccessCollection;
class WeakReference;

namespace Model
{
class Creature;
} // namespace Model

class SpellListBinding : public virtual GCObject
{
public:
    // A null collection throws the argument-null error.
    SpellListBinding(QuickAccessCollection* collection, std::string school);

    void SetCreature(Model::Creature* creature, bool animate);
    Model::Creature* GetCreature() const;

    virtual void Refresh(bool animate);
    virtual void OnCreatureChanged(Model::Creature* oldCreature, Model::Creature* newCreature, bool animate);

    std::string_view GetTypeName() const override { return "SpellListBinding"; }
    std::size_t GetSize() const override { return sizeof(SpellListBinding); }
    void Trace() override;

protected:
    ~SpellListBinding() override = default;

private:
    void OnSpellsChanged();

    WeakReference* m_creature = nullptr;
    QuickAccessCollection* m_collection;
    std::string m_school;
};

} // namespace Corvanth
