#pragma once
// What a spell cast carries to the caster's handlers (which may refuse it), and a spell held by
// name for a creature, whose data the game data's storage gives. Main thread only.

#include "core/GCObject.h"
#include "ObservableList.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class Creature;
class StorageObject;

class SpellEventArgs : public SpriteEventArgs
{
public:
    // A null caster throws the argument-null error.
    SpellEventArgs(Sprite* caster, GCObject* target, std::string spellName);

    // Non-zero once a handler refused the cast.
    std::int32_t GetRefused() const { return m_refused; }
    void SetRefused(std::int32_t refused) { m_refused = refused; }
    const std::string& GetSpellName() const { return m_spellName; }
    GCObject* GetTarget() const { return m_target; }
    void SetTarget(GCObject* target) { m_target = target; }

private:
    std::int32_t m_refused = 0;
    std::string m_spellName;
    GCObject* m_target;
};

class FlaggedSpellEventArgs : public SpellEventArgs
{
public:
    FlaggedSpellEventArgs(Sprite* caster, GCObject* target, std::string spellName, bool firstFlag,
                          bool secondFlag);

    bool GetFirstFlag() const { return m_firstFlag; }
    bool GetSecondFlag() const { return m_secondFlag; }

private:
    bool m_firstFlag;
    bool m_secondFlag;
};

// A spell named for its owner; the owner's Trace passes it to GC::TraceMember.
class SpellReference : public Traceable
{
public:
    // A null owner throws the argument-null error.
    SpellReference(Creature* owner, std::string spellName);

    std::string GetName() const { return m_spellName; }
    Creature* GetOwner() const { return m_owner; }
    // The spell's object from the storage of the owner's creature data. The name comes from the
    // server, so a name that would leave the data folder (a ".." element, a leading "/" or "\",
    // ":" or a control character) throws FileException before the storage looks for a file; an
    // empty name throws "Requirement not met." and a missing spell the file-not-found error.
    StorageObject* LoadData() const;

    void Trace() override;

private:
    Creature* m_owner;
    std::string m_spellName;
};

} // namespace Corvanth
