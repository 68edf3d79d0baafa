/*
 * Carries the caster, target and name of a spell as event arguments, and loads a spell's data by
 * name through its owner. SpellReference keeps just the owner and the name, and looks the data up
 * anew on each LoadData.
 */
#include "SpellEventArgs.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "world/GameContracts.h"

#include <utility>

namespace Corvanth
{

// The base class rejects a null caster; the target is stored without a check.
SpellEventArgs::SpellEventArgs(Sprite* caster, GCObject* target, std::string spellName)
    : SpriteEventArgs(caster), m_spellName(std::move(spellName)), m_target(target)
{
}

FlaggedSpellEventArgs::FlaggedSpellEventArgs(Sprite* caster, GCObject* target, std::string spellName,
                                             bool firstFlag, bool secondFlag)
    : SpellEventArgs(caster, target, std::move(spellName)), m_firstFlag(firstFlag), m_secondFlag(secondFlag)
{
}

SpellReference::SpellReference(Creature* owner, std::string spellName)
    : m_owner(owner), m_spellName(std::move(spellName))
{
    // Checked here because LoadData uses the owner without a test of its own.
    if (owner == nullptr)
        ThrowNullPointerException("owner");
}

StorageObject* SpellReference::LoadData() const
{
    // The template serves only to reach its storage, from which the spell's entry is fetched.
    StorageObject* data = m_owner->GetTemplate();
    if (data == nullptr)
        ThrowNullPointerException("data");
    // Spell names come from the server and must not choose the file that is read.
    if (!m_spellName.empty() && !IsSafeRelativePath(m_spellName))
        throw FileException("Spell name leaves the data folder: '" + m_spellName + "'.");
    return data->GetStorage()->Get(m_spellName);
}

void SpellReference::Trace()
{
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
