/*
 * Keeps a creature's state and tells listeners when it changes. Plain properties and skills live
 * in the storage object, while spells, party, rates and spaces are members, with the rates also
 * written back to storage. Construction makes the action queue and menu entries; binding to a
 * sprite manager then adds the inventory and equipment slots, and unbinding drops them. Setters
 * store first and then call a virtual raiser, so handlers see the new state. Menu and
 * selected-action calls turn a target into an action, and Trace keeps the collectable members
 * alive.
 */
#include "Creature.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/KeyPath.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/MenuAction.h"
#include "game/model/actions/SpellCastPlan.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Party.h"
#include "game/model/items/ItemData.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>
#include <string>

namespace Corvanth::Model
{

namespace
{

const std::vector<std::string> kSkillFamily{"Skill"};
const std::vector<std::string> kEquipmentFamily{"Equipment"};

// A string array: its length under "string-array:<key>.Length" and its elements under
// "<key>[i]", both through the parent chain. A length past the limit is malformed data and
// reads as no elements.
std::vector<std::string> ReadStringArray(StorageObject* object, const std::string& key, std::int32_t limit)
{
    // For "Equipment Slots" with length 2 this reads "string-array:Equipment Slots.Length", then
    // "Equipment Slots[0]" and "Equipment Slots[1]". A negative length passes the limit check but
    // runs no loop, so it gives an empty list without a message.
    const std::int32_t count = object->GetInteger("string-array:" + key + ".Length");
    std::vector<std::string> values;
    if (count > limit)
    {
        Console::WriteLine(("Invalid length " + std::to_string(count) + " of '" + key + "' in '" +
                            object->GetName() + "'.")
                               .c_str());
        return values;
    }
    for (std::int32_t index = 0; index < count; ++index)
        values.emplace_back(object->GetString(key + "[" + std::to_string(index) + "]"));
    return values;
}

// A step or attack rate from data; one that is not a positive number would stall the creature
// (no step budget, or an attack time of 1/0) and reads as 1.
float ReadRate(StorageObject* object, const char* key)
{
    const float rate = object->GetFloatOr(key, 1.0f);
    // Infinity is greater than 0, so the comparison alone would let it through; isfinite rejects
    // it along with NaN.
    if (std::isfinite(rate) && rate > 0.0f)
        return rate;
    Console::WriteLine(("Invalid " + std::string(key) + " " + std::to_string(rate) + " in '" + object->GetName() +
                        "'; 1 is used.")
                           .c_str());
    return 1.0f;
}

} // namespace

Creature::Creature(StorageObject* storageObject) : DataView(storageObject)
{
    // The queue and the menu entries exist from construction on, so actions can be queued before
    // the creature is bound to a manager. The inventory and the equipment slots have to wait for
    // OnInitializeParts.
    m_actionQueue = GC::New<ActionQueue>();
    m_actionQueue->Start(this);
    m_menuEntries = MenuAction::CreateEntries();
}

Creature* Creature::CreateCreature(StorageObject* creatureTemplate)
{
    if (creatureTemplate == nullptr)
        ThrowNullPointerException("##variable");
    // The creature views the newly created object, not the template, so rates and skills set later
    // are written to its own instance.
    return GC::New<Creature>(creatureTemplate->GetStorage()->CreateObject(creatureTemplate));
}

bool Creature::IsBlocking() const
{
    return !IsInvisible() && !m_dead && !IsPassable();
}

float Creature::GetTargetOpacity() const
{
    if (IsInvisible())
        return 0.0f;
    return IsStealthy() ? 0.4f : 1.0f;
}

void Creature::GetScale(float& horizontal, float& vertical) const
{
    horizontal = GetStorageObject()->GetFloatOr("Stretch X", 1.0f);
    vertical = GetStorageObject()->GetFloatOr("Stretch Y", 1.0f);
}

// This flag and those below are read from storage on each call and not cached, so a changed value
// takes effect at the next query, including in IsBlocking and GetTargetOpacity.
bool Creature::IsStealthy() const
{
    return GetStorageObject()->GetBoolean("Stealth");
}

bool Creature::IsPassable() const
{
    return GetStorageObject()->GetBoolean("Passable");
}

bool Creature::IsInvisible() const
{
    return GetStorageObject()->GetBoolean("Invisible");
}

bool Creature::IsImmortal() const
{
    return GetStorageObject()->GetBoolean("Immortal");
}

bool Creature::IsHumanoid() const
{
    return GetStorageObject()->GetBoolean("Humanoid");
}

bool Creature::IsAquatic() const
{
    return GetStorageObject()->GetBoolean("Aquatic");
}

bool Creature::IsPeaceful() const
{
    return GetStorageObject()->GetBoolean("Peaceful");
}

bool Creature::HoldsConversation() const
{
    return GetStorageObject()->GetBoolean("Holds Conversation");
}

bool Creature::IsProtectedByGuards() const
{
    return GetStorageObject()->GetBoolean("Protected by Guards");
}

bool Creature::IsGuard() const
{
    return GetStorageObject()->GetBoolean("Guard");
}

std::string Creature::GetSex() const
{
    return std::string(GetStorageObject()->GetString("Sex"));
}

std::int32_t Creature::GetLevel() const
{
    return GetStorageObject()->GetInteger("Level");
}

bool Creature::HasBodyOrPortraitArt() const
{
    return GetSpace() != nullptr && (GetStorageObject()->GetInteger("Body") != 0 ||
                                     GetStorageObject()->GetInteger("Art (portrait)") != 0);
}

LightInfo Creature::GetLightInfo() const
{
    return LightInfo::FromData(GetStorageObject());
}

void Creature::SetAttackRate(float rate)
{
    // The cached rate starts at 1, so binding a new creature whose data says 1 neither writes to
    // storage nor raises the event. A rate of 2 does both.
    if (rate == m_attackRate)
        return;
    m_attackRate = rate;
    // Cache and storage are both updated before the event, so a handler may read the rate from
    // either.
    GetStorageObject()->SetFloat("Attack Rate", rate);
    EventArgs args;
    OnAttackRateChanged(args);
}

// Unlike SetAttackRate this raises no event, so code that depends on the movement rate has to read
// it when needed.
void Creature::SetMovementRate(float rate)
{
    if (rate == m_movementRate)
        return;
    m_movementRate = rate;
    GetStorageObject()->SetFloat("Movement Rate", rate);
}

bool Creature::HasQueuedActions() const
{
    return !m_actionQueue->IsEmpty();
}

void Creature::QueueAction(Action* action)
{
    m_actionQueue->AddSubAction(action);
}

void Creature::ReplaceActions(Action* action)
{
    m_actionQueue->ReplaceSubActions(action);
}

EquipmentSlotSpace* Creature::FindEquipmentSlot(const std::string& slotName) const
{
    const auto found = m_equipmentSlots.find(slotName);
    return found == m_equipmentSlots.end() ? nullptr : found->second;
}

Object* Creature::GetEquippedObject(const std::string& slotName) const
{
    EquipmentSlotSpace* slot = FindEquipmentSlot(slotName);
    // The cast also turns an empty slot, or one holding some other kind of sprite, into null, so
    // callers have a single case to test.
    return slot ? dynamic_cast<Object*>(slot->GetSingleObject()) : nullptr;
}

ItemData* Creature::GetEquippedItemData(const std::string& slotName) const
{
    Object* item = GetEquippedObject(slotName);
    return item ? dynamic_cast<ItemData*>(item->GetItemData()) : nullptr;
}

void Creature::RaiseListChanged(bool spells)
{
    // A lock holds back the event and not the change: entries set while locked can be read at
    // once. Locks nest, so after two locks the first unlock leaves the count at 1 and stays
    // silent, and the second raises one event for the whole batch.
    if ((spells ? m_spellLockCount : m_skillLockCount) != 0)
        return;
    EventArgs args;
    if (spells)
        OnSpellsChanged(args);
    else
        OnSkillsChanged(args);
}

void Creature::LockSpells()
{
    ++m_spellLockCount;
}

void Creature::UnlockSpells()
{
    if (m_spellLockCount == 0)
        throw InvalidOperationException("Spells already unlocked.");
    // The count has to drop before the raise, or RaiseListChanged would still find the list
    // locked. Reaching 0 raises the event even if nothing changed in between.
    --m_spellLockCount;
    RaiseListChanged(true);
}

void Creature::SetSpellEntry(const std::string& spellKey, std::int32_t first, std::int32_t second)
{
    // An absent spell reads as (0, 0), so removing one that is not listed ends here without an
    // event. Setting (3, 0) stores an entry, since both numbers must be 0 to remove it.
    const auto [oldFirst, oldSecond] = GetSpellEntry(spellKey);
    if (oldFirst == first && oldSecond == second)
        return;
    if (first == 0 && second == 0)
        m_spellEntries.erase(spellKey);
    else
        m_spellEntries[spellKey] = {first, second};
    RaiseListChanged(true);
}

std::pair<std::int32_t, std::int32_t> Creature::GetSpellEntry(const std::string& spellKey) const
{
    const auto found = m_spellEntries.find(spellKey);
    if (found == m_spellEntries.end())
        return {0, 0};
    return {found->second.first, found->second.second};
}

std::vector<std::string> Creature::GetSpellList() const
{
    std::vector<std::string> keys;
    keys.reserve(m_spellEntries.size());
    // The map is ordered by key, so the list comes out sorted by spell key and not in the order
    // the entries were set.
    for (const auto& entry : m_spellEntries)
        keys.push_back(entry.first);
    return keys;
}

void Creature::ClearSpellList()
{
    // Clearing raises the event even when the list was already empty, unlike SetSpellEntry, which
    // is silent when nothing changes.
    m_spellEntries.clear();
    RaiseListChanged(true);
}

void Creature::LockSkills()
{
    ++m_skillLockCount;
}

void Creature::UnlockSkills()
{
    if (m_skillLockCount == 0)
        throw InvalidOperationException("Skills already unlocked.");
    --m_skillLockCount;
    RaiseListChanged(false);
}

std::vector<std::string> Creature::GetSkills() const
{
    return KeyPath(GetStorageObject(), kSkillFamily).GetFloatKeys();
}

std::vector<std::pair<std::string, float>> Creature::GetSkillLevels() const
{
    return KeyPath(GetStorageObject(), kSkillFamily).GetFloats();
}

float Creature::GetSkill(const std::string& skillKey) const
{
    return KeyPath(GetStorageObject(), kSkillFamily).GetFloat(skillKey);
}

void Creature::SetSkill(const std::string& skillKey, float value)
{
    const KeyPath skills(GetStorageObject(), GetStorageObject(), kSkillFamily);
    // The comparison is exact: writing back the value just read does nothing, while the smallest
    // difference is stored and raises the event.
    if (skills.GetFloat(skillKey) == value)
        return;
    skills.SetFloat(skillKey, value);
    RaiseListChanged(false);
}

void Creature::ClearSkills()
{
    const KeyPath skills(GetStorageObject(), GetStorageObject(), kSkillFamily);
    for (const std::string& key : skills.GetFloatKeys(true))
        skills.RemoveFloat(key);
    // Raised once after the loop instead of per skill, so handlers see the finished removal.
    RaiseListChanged(false);
}

StorageObject* Creature::FindEntry(const std::string& key) const
{
    // An empty key means no entry and skips the storage lookup. The text, art and skill getters
    // turn the null into an empty string, so an unknown key is no error for their callers.
    if (key.empty())
        return nullptr;
    return GetStorageObject()->GetStorage()->Find(key);
}

std::u16string Creature::GetEntryText(const std::string& key, const char* textKey) const
{
    StorageObject* entry = FindEntry(key);
    return entry ? entry->GetText(textKey) : std::u16string();
}

std::string Creature::GetSpellArt(const std::string& key, bool art) const
{
    StorageObject* entry = FindEntry(key);
    return entry ? std::string(entry->GetString(art ? "Art" : "Icon")) : std::string();
}

std::string Creature::GetEntrySkill(const std::string& key) const
{
    StorageObject* entry = FindEntry(key);
    return entry ? std::string(entry->GetString("Skill")) : std::string();
}

void Creature::JoinParty(Party* party)
{
    if (party == nullptr)
        ThrowNullPointerException("##variable");
    if (m_party != nullptr)
        throw InvalidOperationException("Already in a party. This should not have been called.");
    // Set before the party is told, so code run by OnMemberAdded already finds this creature in
    // the party, and a nested join is refused.
    m_party = party;
    party->OnMemberAdded(this);
    EventArgs args;
    OnPartyChanged(args);
}

void Creature::LeaveParty()
{
    if (m_party == nullptr)
        throw InvalidOperationException("Not in a party. This should not have been called.");
    Party* party = m_party;
    // The party is told while m_party still points to it, so GetParty works during the call. The
    // field is cleared before PartyChanged, whose handlers therefore see a creature without a
    // party.
    party->OnMemberRemoved(this);
    m_party = nullptr;
    EventArgs args;
    OnPartyChanged(args);
}

void Creature::ShowSpeech(const std::u16string& text, std::uint8_t flag)
{
    SpeechEventArgs args(text, flag);
    OnSpeechShown(args);
}

void Creature::OnDataChanged()
{
    EventArgs args;
    // Handlers run before the art update is requested, so changes they make to the storage object
    // are in place by then.
    OnDataChanged(args);
    RequestArtUpdate();
}

// Handler of each slot's ContentsChanged: putting on or taking off an item counts as a data
// change, and so asks for new art as well.
void Creature::OnEquipmentChanged()
{
    OnDataChanged();
}

MenuAction* Creature::GetMenuEntry(std::size_t index) const
{
    if (index >= m_menuEntries.size())
        ThrowArgumentOutOfRangeException("##variable");
    return m_menuEntries[index];
}

MenuAction* Creature::FindDefaultMenuEntry(ActionTarget* target)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
    // Walking from the back makes the position in the list the priority: an entry appended at the
    // end would be tried before the present ones. The cheap name and flag checks come before
    // CanInvoke.
    for (auto entry = m_menuEntries.rbegin(); entry != m_menuEntries.rend(); ++entry)
        if ((*entry)->IsDefaultCandidate() && (*entry)->GetQualifier().empty() &&
            CanInvoke(target, this, *entry))
            return *entry;
    return nullptr;
}

MenuAction* Creature::FindMenuEntry(ActionTarget* target, const std::string& name,
                                    const std::string& qualifier)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
    // The qualifier must match exactly, so an empty one finds just entries without a qualifier and
    // does not act as a wildcard.
    for (auto entry = m_menuEntries.rbegin(); entry != m_menuEntries.rend(); ++entry)
        if ((*entry)->GetName() == name && (*entry)->GetQualifier() == qualifier &&
            CanInvoke(target, this, *entry))
            return *entry;
    return nullptr;
}

bool Creature::InvokeDefaultMenuEntry(ActionTarget* target)
{
    MenuAction* entry = FindDefaultMenuEntry(target);
    // Leaving here keeps the running actions; they are replaced once an entry has been found that
    // applies to the target.
    if (entry == nullptr)
        return false;
    ReplaceActions(InvokeIfTargetable(this, {}, target, entry));
    return true;
}

Action* Creature::CreateSelectedAction(ActionTarget* target, bool& failed)
{
    return CreateSelectedAction(target, false, false, failed);
}

Action* Creature::CreateSelectedAction(ActionTarget* target, bool repeated, bool targetsSelf, bool& failed)
{
    // The name is read before the handlers run and used for the plan afterwards, so a handler can
    // redirect the target through the arguments but cannot change the spell by setting the
    // property.
    const std::string name = ToUtf8(GetStringProperty("Selected Action"));
    SelectedActionEventArgs args(this, name, target, repeated, targetsSelf);
    OnSelectedActionRequested(args);
    // The event is raised even for an empty name, so handlers can act without a selected spell. A
    // null result with failed false means nothing was selected; with failed true, a handler took
    // over.
    failed = args.IsFailed();
    if (failed || name.empty())
        return nullptr;
    return GC::New<SpellCastPlan>(args.GetTarget(), name);
}

// The inventory is made before the rates are set, because SetAttackRate may raise its event during
// binding. Handlers of that event find the inventory but no equipment slots yet.
void Creature::OnInitializeParts()
{
    ::Corvanth::Creature::OnInitializeParts();
    CreateInventory();
    // Data without a rate keeps the rate of 1: a rate of 0 would never step or attack.
    SetAttackRate(ReadRate(GetStorageObject(), "Attack Rate"));
    SetMovementRate(ReadRate(GetStorageObject(), "Movement Rate"));
    for (const std::string& slotName : ReadStringArray(GetStorageObject(), "Equipment Slots", kMaxEquipmentSlots))
        CreateEquipmentSlot(slotName);
}

void Creature::OnUninitializeParts()
{
    // The spaces were bound with the creature; left bound they would outlive its binding. The
    // equipped item sprites stay registered: the manager may be removing them in the same walk.
    if (m_inventory != nullptr && m_inventory->IsInitialized())
        m_inventory->Uninitialize();
    m_inventory = nullptr;
    for (const auto& [name, slot] : m_equipmentSlots)
    {
        // Unsubscribed before the slot is unbound, so a content change raised by the unbinding
        // does not ask for new art on a creature being taken apart.
        slot->ContentsChanged().Unsubscribe<&Creature::OnEquipmentChanged>(this);
        if (slot->IsInitialized())
            slot->Uninitialize();
    }
    m_equipmentSlots.clear();
    ::Corvanth::Creature::OnUninitializeParts();
}

void Creature::CreateInventory()
{
    // Held in 64 bits so the product cannot wrap: 70000 x 70000 is 4900000000, past the 32-bit
    // range, and is refused. 64 x 64 is exactly 4096 and passes, 64 x 65 is 4160 and does not.
    std::int64_t width = GetStorageObject()->GetInteger("Inventory Width");
    std::int64_t height = GetStorageObject()->GetInteger("Inventory Height");
    // The size comes from data: a negative side or a product past the limit would make a space
    // nothing can use, so such data gets an empty inventory instead.
    if (width < 0 || height < 0 || width * height > kMaxInventoryCells)
    {
        Console::WriteLine(("Invalid inventory size " + std::to_string(width) + " x " +
                            std::to_string(height) + " in '" + GetStorageObject()->GetName() + "'.")
                               .c_str());
        width = 0;
        height = 0;
    }
    m_inventory = GC::New<InventorySpace>(
        TileRectangle{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
    m_inventory->Initialize(GetManager());
    m_inventory->SetOwner(this);
}

void Creature::CreateEquipmentSlot(const std::string& slotName)
{
    // A second slot of the same name would replace the first one's entry and leave that space
    // bound and subscribed with nothing to reach it.
    if (m_equipmentSlots.contains(slotName))
    {
        Console::WriteLine(("Repeated equipment slot '" + slotName + "' in '" + GetStorageObject()->GetName() +
                            "' ignored.")
                               .c_str());
        return;
    }
    SpriteManager* manager = GetManager();
    auto* slot = GC::New<EquipmentSlotSpace>();
    // Entered in the map first, since Trace reaches the slot through it while more collectable
    // objects are created below.
    m_equipmentSlots[slotName] = slot;
    slot->Initialize(manager);
    slot->SetOwner(this);
    const KeyPath equipment(GetStorageObject(), kEquipmentFamily);
    // A slot whose name has no embedded object under "Equipment" stays empty but still exists, so
    // it can be filled later.
    if (equipment.HasEmbed(slotName))
    {
        auto* item = GC::New<Object>();
        item->Initialize(manager);
        item->SetItemData(ItemData::CreateItemData(equipment.GetEmbed(slotName)));
        item->UpdateFromItemData();
        slot->SetSingleObject(item);
    }
    // Subscribed last, so placing the starting item above does not raise DataChanged or request
    // art while the creature is still being built.
    slot->ContentsChanged().Subscribe<&Creature::OnEquipmentChanged>(this);
}

void Creature::OnArtChanged(EventArgs& args)
{
    m_artChanged.Raise(this, args);
}

void Creature::OnAttackRateChanged(EventArgs& args)
{
    m_attackRateChanged.Raise(this, args);
}

void Creature::OnDied(EventArgs& args)
{
    m_died.Raise(this, args);
}

void Creature::OnSelectedActionRequested(SelectedActionEventArgs& args)
{
    m_selectedActionRequested.Raise(this, args);
}

void Creature::OnSpellCastRequested(SpellEventArgs& args)
{
    // This event and Speech belong to the base class and are reached through its accessors, which
    // is why Trace below does not list them among the members.
    CastSpell().Raise(this, args);
}

void Creature::OnDataChanged(EventArgs& args)
{
    m_dataChanged.Raise(this, args);
}

void Creature::OnPartyChanged(EventArgs& args)
{
    m_partyChanged.Raise(this, args);
}

void Creature::OnRevived(EventArgs& args)
{
    m_revived.Raise(this, args);
}

void Creature::OnSpeechShown(SpeechEventArgs& args)
{
    Speech().Raise(this, args);
}

void Creature::OnSkillsChanged(EventArgs& args)
{
    m_skillsChanged.Raise(this, args);
}

void Creature::OnSpellsChanged(EventArgs& args)
{
    m_spellsChanged.Raise(this, args);
}

void Creature::OnStepAbandoned(EventArgs& args)
{
    m_stepAbandoned.Raise(this, args);
}

void Creature::OnStepCompleted(EventArgs& args)
{
    m_stepCompleted.Raise(this, args);
}

// Both bases are traced as well as the members declared here. A new collectable pointer or event
// member has to be added, or the collector may free an object that is still in use.
void Creature::Trace()
{
    ::Corvanth::Creature::Trace();
    DataView::Trace();
    GC::TraceMember(m_artChanged);
    GC::TraceMember(m_attackRateChanged);
    GC::TraceMember(m_died);
    GC::TraceMember(m_selectedActionRequested);
    GC::TraceMember(m_dataChanged);
    GC::TraceMember(m_partyChanged);
    GC::TraceMember(m_revived);
    GC::TraceMember(m_skillsChanged);
    GC::TraceMember(m_spellsChanged);
    GC::TraceMember(m_stepAbandoned);
    GC::TraceMember(m_stepCompleted);
    GC::AddRoot(m_party);
    GC::AddRoot(m_actionQueue);
    GC::AddRoot(m_inventory);
    for (const auto& slot : m_equipmentSlots)
        GC::AddRoot(slot.second);
    for (MenuAction* entry : m_menuEntries)
        GC::AddRoot(entry);
}

} // namespace Corvanth::Model
