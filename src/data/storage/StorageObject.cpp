/*
 * Stores typed values per object and answers reads by walking from the object up its parent chain
 * until some map holds the key. Setters and removers of recorded values end in NoteChange, which
 * notes the key, marks the object and its containers modified and raises Changed unless a lock is
 * held. Embedding uses m_container and inheritance uses m_parentHandle; a natural parent reference
 * ties the two together, so SetEmbed and SetParent resolve the embedded objects again. Load must
 * have succeeded before Save writes an object, and only objects whose handle has a path are
 * written.
 */
#include "StorageObject.h"

#include "ChangeLock.h"
#include "ObjectStorage.h"
#include "StorageHandle.h"
#include "StorageXml.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ReentryGuard.h"
#include "core/Text.h"
#include "core/WeakReference.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

namespace
{
const std::string kEmptyString;

// Follows the collector's shared weak references: a dead or foreign target is no child.
StorageHandle* HandleOf(WeakReference* reference)
{
    if (reference == nullptr)
        return nullptr;
    return dynamic_cast<StorageHandle*>(reference->Get());
}
} // namespace

StorageObject::StorageObject(StorageHandle* handle) : m_handle(handle)
{
    if (handle == nullptr)
        ThrowNullPointerException("handle");
    ClearCharBuffer(m_saveGuard);
}

// Builds its own handle around itself. That handle has no path, so IsInstance is true and Save
// writes no file for this object.
StorageObject::StorageObject(ObjectStorage* storage) : m_handle(nullptr)
{
    if (storage == nullptr)
        ThrowNullPointerException("storage");
    ClearCharBuffer(m_saveGuard);
    m_handle = GC::New<StorageHandle>(storage, this);
}

StorageObject::~StorageObject() = default;

// The nearest entry wins, even one that holds a null pointer, so an own entry hides the same key
// in the ancestors. The result points into the map of whichever object matched. GetParent may load
// a parent's file on the way, so a read can throw.
template <typename T>
const T* StorageObject::FindInChain(TypedKeyMap<T> StorageObject::*map, std::string_view key)
{
    // A loop rather than recursion: parent chains of templates can be long.
    for (StorageObject* current = this; current != nullptr; current = current->GetParent())
    {
        if (const T* value = (current->*map).Find(key))
            return value;
    }
    return nullptr;
}

// Booleans.

bool StorageObject::GetBoolean(std::string_view key)
{
    // A missing key and a stored false look the same here; HasBoolean tells them apart.
    const bool* value = FindInChain(&StorageObject::m_booleans, key);
    return value != nullptr && *value;
}

bool StorageObject::HasBoolean(std::string_view key)
{
    return FindInChain(&StorageObject::m_booleans, key) != nullptr;
}

bool StorageObject::HasOwnBoolean(std::string_view key) const
{
    return m_booleans.Contains(key);
}

bool StorageObject::GetOwnBoolean(std::string_view key) const
{
    const bool* value = m_booleans.Find(key);
    return value != nullptr && *value;
}

void StorageObject::SetBoolean(std::string_view key, bool value)
{
    bool* own = m_booleans.Find(key);
    if (own == nullptr)
        m_booleans.Store(key, value);
    else if (*own != value)
        *own = value;
    // Runs even when the value was already equal, so each set raises the revision and is recorded
    // unless recording is suspended.
    NoteChange(StorageKind::Boolean, key);
}

void StorageObject::RemoveBoolean(std::string_view key)
{
    m_booleans.Erase(key);
    // The key is read again after the erase, so it must not be a view into the removed entry.
    // Removing an absent key is noted too.
    NoteChange(StorageKind::Boolean, key);
}

// The default applies only when no object in the chain has the key: an inherited false is returned
// as false even if defaultValue is true.
bool StorageObject::GetBooleanOr(std::string_view key, bool defaultValue)
{
    const bool* value = FindInChain(&StorageObject::m_booleans, key);
    return value != nullptr ? *value : defaultValue;
}

// Integers.

std::int32_t StorageObject::GetInteger(std::string_view key)
{
    const std::int32_t* value = FindInChain(&StorageObject::m_integers, key);
    return value != nullptr ? *value : 0;
}

bool StorageObject::HasInteger(std::string_view key)
{
    return FindInChain(&StorageObject::m_integers, key) != nullptr;
}

bool StorageObject::HasOwnInteger(std::string_view key) const
{
    return m_integers.Contains(key);
}

std::int32_t StorageObject::GetOwnInteger(std::string_view key) const
{
    const std::int32_t* value = m_integers.Find(key);
    return value != nullptr ? *value : 0;
}

void StorageObject::SetInteger(std::string_view key, std::int32_t value)
{
    std::int32_t* own = m_integers.Find(key);
    if (own == nullptr)
        m_integers.Store(key, value);
    else if (*own != value)
        *own = value;
    NoteChange(StorageKind::Integer, key);
}

void StorageObject::RemoveInteger(std::string_view key)
{
    m_integers.Erase(key);
    NoteChange(StorageKind::Integer, key);
}

std::int32_t StorageObject::GetIntegerOr(std::string_view key, std::int32_t defaultValue)
{
    const std::int32_t* value = FindInChain(&StorageObject::m_integers, key);
    return value != nullptr ? *value : defaultValue;
}

// Floats.

float StorageObject::GetFloat(std::string_view key)
{
    const float* value = FindInChain(&StorageObject::m_floats, key);
    return value != nullptr ? *value : 0.0f;
}

bool StorageObject::HasFloat(std::string_view key)
{
    return FindInChain(&StorageObject::m_floats, key) != nullptr;
}

bool StorageObject::HasOwnFloat(std::string_view key) const
{
    return m_floats.Contains(key);
}

float StorageObject::GetOwnFloat(std::string_view key) const
{
    const float* value = m_floats.Find(key);
    return value != nullptr ? *value : 0.0f;
}

void StorageObject::SetFloat(std::string_view key, float value)
{
    float* own = m_floats.Find(key);
    if (own == nullptr)
        m_floats.Store(key, value);
    else if (!(*own == value))
        *own = value;
    NoteChange(StorageKind::Float, key);
}

void StorageObject::RemoveFloat(std::string_view key)
{
    m_floats.Erase(key);
    NoteChange(StorageKind::Float, key);
}

float StorageObject::GetFloatOr(std::string_view key, float defaultValue)
{
    const float* value = FindInChain(&StorageObject::m_floats, key);
    return value != nullptr ? *value : defaultValue;
}

// Strings and texts.

std::string_view StorageObject::GetString(std::string_view key)
{
    const std::string* value = FindInChain(&StorageObject::m_strings, key);
    return value != nullptr ? std::string_view(*value) : std::string_view(kEmptyString);
}

bool StorageObject::HasString(std::string_view key)
{
    return FindInChain(&StorageObject::m_strings, key) != nullptr;
}

bool StorageObject::HasOwnString(std::string_view key) const
{
    return m_strings.Contains(key);
}

std::string_view StorageObject::GetOwnString(std::string_view key) const
{
    const std::string* value = m_strings.Find(key);
    return value != nullptr ? std::string_view(*value) : std::string_view(kEmptyString);
}

void StorageObject::SetString(std::string_view key, std::string_view value)
{
    std::string* own = m_strings.Find(key);
    if (own == nullptr)
        m_strings.Store(key, std::string(value));
    else if (*own != value)
        own->assign(value);
    NoteChange(StorageKind::String, key);
}

void StorageObject::RemoveString(std::string_view key)
{
    m_strings.Erase(key);
    NoteChange(StorageKind::String, key);
}

std::u16string StorageObject::GetText(std::string_view key)
{
    return FromUtf8(GetString(key));
}

std::u16string StorageObject::GetOwnText(std::string_view key) const
{
    return FromUtf8(GetOwnString(key));
}

void StorageObject::SetText(std::string_view key, std::u16string_view value)
{
    SetString(key, ToUtf8(value));
}

// Embedded objects.

StorageObject* StorageObject::GetEmbed(std::string_view key)
{
    StorageObject* const* value = FindInChain(&StorageObject::m_embedded, key);
    return value != nullptr ? *value : nullptr;
}

bool StorageObject::HasEmbed(std::string_view key)
{
    return FindInChain(&StorageObject::m_embedded, key) != nullptr;
}

bool StorageObject::HasOwnEmbed(std::string_view key) const
{
    return m_embedded.Contains(key);
}

StorageObject* StorageObject::GetOwnEmbed(std::string_view key) const
{
    StorageObject* const* value = m_embedded.Find(key);
    return value != nullptr ? *value : nullptr;
}

// Runs before anything is linked, so a refusal leaves both objects as they were. The second test
// gives an object at most one container. If A embeds B, then embedding A in B walks from B to its
// container A and throws.
void StorageObject::CheckEmbeddable(StorageObject* value) const
{
    if (!value->IsInstance())
        throw std::invalid_argument("value: Must be either an instance or null.");
    if (value->IsEmbedded())
        throw std::invalid_argument("value: Already embedded.");
    if (value == this)
        throw std::invalid_argument("value: Can't embed an object in itself.");
    // An object embedded into one of its own descendants would close the container chain that
    // MarkModified walks up to its end.
    for (const StorageObject* container = m_container; container != nullptr;
         container = container->m_container)
    {
        if (container == value)
            throw std::invalid_argument("value: Can't embed an object in one of its own embedded objects.");
    }
}

void StorageObject::SetEmbed(std::string_view key, StorageObject* value)
{
    const std::string ownKey(key);
    StorageObject* const* own = m_embedded.Find(ownKey);
    // Read before Store overwrites the slot that own points to.
    StorageObject* previous = own != nullptr ? *own : nullptr;
    if (value != previous)
    {
        if (value != nullptr)
        {
            CheckEmbeddable(value);
            value->m_container = this;
        }
        m_embedded.Store(ownKey, value);
        if (previous != nullptr)
        {
            // With no container left, a natural parent reference resolves to nothing, so the old
            // parent is dropped while the reference text stays.
            previous->m_container = nullptr;
            previous->ResolveParentReference(false);
        }
    }
    NoteChange(StorageKind::Embed, ownKey);
    // The new embed may carry a natural reference that only now has a container, and loaded
    // children may have embeds whose natural parent was just replaced.
    ResolveEmbeddedReferences(true);
}

void StorageObject::RemoveEmbed(std::string_view key)
{
    const std::string ownKey(key);
    StorageObject* const* own = m_embedded.Find(ownKey);
    StorageObject* previous = own != nullptr ? *own : nullptr;
    m_embedded.Erase(ownKey);
    if (previous != nullptr)
    {
        previous->m_container = nullptr;
        previous->ResolveParentReference(false);
    }
    NoteChange(StorageKind::Embed, ownKey);
    ResolveEmbeddedReferences(true);
}

StorageObject* StorageObject::GetEmbedForWrite(std::string_view key)
{
    if (StorageObject* const* own = m_embedded.Find(key))
        return *own;
    // Say the parent's "body" has "size" 2 and this object has no "body". The new own "body" is
    // empty and inherits from the parent's, so "size" still reads 2, and writing 3 there leaves
    // the parent's at 2.
    return OverrideEmbed(this, key, true);
}

std::string StorageObject::GetEmbeddedKey() const
{
    if (m_container != nullptr)
    {
        // A linear search by address. SetEmbed refuses an object that already has a container, so
        // it can't put one object under two keys.
        for (const auto& entry : m_container->m_embedded)
        {
            if (entry.second == this)
                return entry.first;
        }
    }
    throw RuntimeException("Embedded object isn't its parents' kid, or object isn't embedded.");
}

// References.

GCObject* StorageObject::GetReference(std::string_view key)
{
    WeakReference* const* value = FindInChain(&StorageObject::m_references, key);
    return value != nullptr && *value != nullptr ? (*value)->Get() : nullptr;
}

bool StorageObject::HasReference(std::string_view key)
{
    return FindInChain(&StorageObject::m_references, key) != nullptr;
}

bool StorageObject::HasOwnReference(std::string_view key) const
{
    return m_references.Contains(key);
}

GCObject* StorageObject::GetOwnReference(std::string_view key) const
{
    WeakReference* const* value = m_references.Find(key);
    return value != nullptr && *value != nullptr ? (*value)->Get() : nullptr;
}

void StorageObject::SetReference(std::string_view key, GCObject* target)
{
    // A null target is stored as a null entry, which hides the ancestors' reference of that key.
    WeakReference* reference = target != nullptr ? GC::GetWeakReference(target) : nullptr;
    WeakReference* const* own = m_references.Find(key);
    if (own == nullptr || *own != reference)
        m_references.Store(key, reference);
}

// Whole object.

bool StorageObject::IsEmpty() const
{
    return m_booleans.Empty() && m_integers.Empty() && m_floats.Empty() && m_strings.Empty() &&
           m_embedded.Empty();
}

void StorageObject::ClearAll()
{
    // The parent goes before the lock, because SetParent refuses to change the parent of a locked
    // object.
    ChangeParent(nullptr);
    {
        ChangeLock lock(this);
        // Each pass removes entry 0 until the map is empty. The key is copied because the remover
        // still reads it after the erase.
        while (m_booleans.Count() != 0)
            RemoveBoolean(std::string(m_booleans.KeyAt(0)));
        while (m_embedded.Count() != 0)
            RemoveEmbed(std::string(m_embedded.KeyAt(0)));
        while (m_floats.Count() != 0)
            RemoveFloat(std::string(m_floats.KeyAt(0)));
        while (m_integers.Count() != 0)
            RemoveInteger(std::string(m_integers.KeyAt(0)));
        while (m_strings.Count() != 0)
            RemoveString(std::string(m_strings.KeyAt(0)));
        m_references.Clear();
    }
}

// Bulk reset for Load: no key is recorded and no listener runs. The embedded objects are unlinked
// first, or they would still count as embedded and SetEmbed would refuse them elsewhere.
void StorageObject::ResetValues()
{
    CountChange();
    for (auto& entry : m_embedded)
    {
        if (entry.second != nullptr)
            entry.second->m_container = nullptr;
    }
    m_booleans.Clear();
    m_embedded.Clear();
    m_floats.Clear();
    m_integers.Clear();
    m_strings.Clear();
    m_references.Clear();
}

thread_local std::uint64_t StorageObject::s_changeCount = 0;

// Save writes no file for an instance, so a change in an embedded object is saved only because the
// containers above it are marked too. For an object two containers deep, one call raises three
// revisions but the change count by one.
void StorageObject::MarkModified()
{
    CountChange();
    for (StorageObject* current = this; current != nullptr; current = current->m_container)
    {
        ++current->m_revision;
        current->m_modified = true;
    }
}

std::string StorageObject::GetName() const
{
    return m_handle->CanSerialize() ? m_handle->GetReference() : std::string("(instanced)");
}

ObjectStorage* StorageObject::GetStorage() const
{
    return m_handle->GetStorage();
}

bool StorageObject::IsInstance() const
{
    return !m_handle->HasPath();
}

// Change recording.

void StorageObject::NoteChange(StorageKind kind, std::string_view key)
{
    // While suspended, the object is still marked modified, but the key is lost to listeners:
    // ResumeRecording does not replay it.
    if (m_recordingSuspendCount != 0)
    {
        MarkModified();
        return;
    }
    m_changes.AddKey(kind, key);
    m_changePending = true;
    MarkModified();
    FlushPendingChange();
}

void StorageObject::NotePendingChange()
{
    m_changePending = true;
    MarkModified();
    FlushPendingChange();
}

void StorageObject::FlushPendingChange()
{
    if (m_changePending && m_lockCount == 0)
    {
        // Cleared first: a listener that causes another flush would otherwise raise the same
        // change again.
        m_changePending = false;
        RaiseChanged();
    }
}

void StorageObject::RaiseChanged()
{
    {
        // The listeners get a copy, so a change made by one of them can clear m_changes without
        // altering these arguments.
        StorageChangedEventArgs arguments(m_changes);
        Changed.Raise(this, arguments);
    }
    m_changes.Clear();
    // Children read through this object, so they are told too. Each sends its own change set, not
    // this one, and so may name no keys. The count is read on each pass because listeners can
    // change the list.
    for (std::size_t index = 0; index < GetChildCount(); ++index)
    {
        StorageHandle* child = GetChildHandle(index);
        if (child != nullptr && child->IsLoaded())
            child->GetLoadedObject()->RaiseChanged();
    }
}

void StorageObject::RaiseSaving()
{
    EventArgs arguments;
    Saving.Raise(this, arguments);
}

void StorageObject::Lock()
{
    if (m_lockCount == 0xFFFFFFFFu)
        throw InvalidOperationException("Too many locks on this object.");
    ++m_lockCount;
}

void StorageObject::Unlock()
{
    if (m_lockCount == 0)
        throw InvalidOperationException("Object is not locked.");
    --m_lockCount;
    // Delivers only when the count is back at 0. With two locks and changes to "a" and "b", the
    // first Unlock leaves 1 and raises nothing, and the second raises Changed once with both keys.
    FlushPendingChange();
}

void StorageObject::EnsureNotLocked() const
{
    if (m_lockCount != 0)
        throw InvalidOperationException("Object is locked.");
}

void StorageObject::SuspendRecording()
{
    if (m_recordingSuspendCount == 0xFFFFFFFFu)
        throw InvalidOperationException("Too many anti-recording locks on this object.");
    ++m_recordingSuspendCount;
}

void StorageObject::ResumeRecording()
{
    if (m_recordingSuspendCount == 0)
        throw InvalidOperationException("Changes recording is already enabled.");
    --m_recordingSuspendCount;
}

// Parents.

StorageObject* StorageObject::GetParent()
{
    // Loads the parent on first use and throws if its file is missing, which is why reads through
    // the chain are not const.
    return m_parentHandle != nullptr ? m_parentHandle->GetObject(false) : nullptr;
}

bool StorageObject::IsDescendantOf(StorageObject* object)
{
    if (object == nullptr)
        return false;
    for (StorageObject* current = GetParent(); current != nullptr; current = current->GetParent())
    {
        if (current == object)
            return true;
    }
    return false;
}

bool StorageObject::IsAncestorOf(StorageObject* object)
{
    return object != nullptr && object->IsDescendantOf(this);
}

// With clearReference set this is an explicit change, which drops the natural reference and marks
// the old and new parents modified. ResolveParentReference passes false, so the text survives and
// can resolve again later.
void StorageObject::SetParent(StorageObject* newParent, bool notify, bool clearReference)
{
    StorageObject* current = GetParent();
    if (newParent == current)
    {
        // The parent stays, but an explicit call still turns a natural parent into a fixed one by
        // dropping the text.
        if (!clearReference || m_parentReference.empty())
            return;
        m_parentReference.clear();
        if (notify)
            MarkModified();
        ResolveEmbeddedReferences(notify);
        return;
    }
    // A cycle would keep FindInChain and IsDescendantOf looping forever. IsDescendantOf starts at
    // the parent, so the object itself is tested apart.
    if (newParent != nullptr && (newParent == this || newParent->IsDescendantOf(this)))
        throw std::invalid_argument(
            "object: Must not be a descendant of or the object getting a new parent.");
    EnsureNotLocked();
    if (clearReference)
        m_parentReference.clear();
    if (current != nullptr)
    {
        std::size_t index = 0;
        if (current->IndexOfChild(m_handle, index))
            current->m_children.erase(current->m_children.begin() + static_cast<std::ptrdiff_t>(index));
        if (clearReference)
            current->MarkModified();
    }
    if (newParent != nullptr)
    {
        // An unnamed object is listed by its current parent only, so it needs no walk of the new
        // parent's list: a template's list holds every instance made of it since the last
        // collection, and each new item would walk it.
        std::size_t index = 0;
        if (!m_handle->HasPath() || !newParent->IndexOfChild(m_handle, index))
        {
            newParent->AppendChild(m_handle);
            if (clearReference)
                newParent->MarkModified();
        }
    }
    // Set before the embedded objects resolve, as they look up their natural parents through this
    // object's GetParent.
    m_parentHandle = newParent != nullptr ? newParent->m_handle : nullptr;
    // Counted here as well, because with notify false MarkModified may not run, yet values read
    // through the chain may now differ.
    CountChange();
    if (notify)
    {
        m_changes.SetSpecial(SpecialChange::ParentChanged);
        NotePendingChange();
    }
    ResolveEmbeddedReferences(notify);
}

void StorageObject::SetParentReference(std::string_view reference, bool notify)
{
    if (reference != kNaturalParent)
        throw std::invalid_argument("reference: Not a valid dynamic reference.");
    if (reference == m_parentReference)
        return;
    // Stored before it is resolved, since ResolveParentReference reads the field. With notify set
    // and no lock, a resolve that changes the parent raises Changed in SetParent, and the
    // reference change below raises it again.
    m_parentReference.assign(reference);
    ResolveParentReference(notify);
    if (notify)
    {
        m_changes.SetSpecial(SpecialChange::ParentReferenceChanged);
        NotePendingChange();
    }
}

void StorageObject::ResolveParentReference(bool notify)
{
    if (m_parentReference.empty())
        return;
    // Say C has parent P and this object is C's "body": the natural parent is what P's GetEmbed
    // finds for "body", in P or its ancestors. If C has no parent or the key is not found, this
    // stays null and the present parent is dropped.
    StorageObject* resolved = nullptr;
    if (m_parentReference == kNaturalParent && m_container != nullptr && m_container->HasParent())
    {
        const std::string key = GetEmbeddedKey();
        resolved = m_container->GetParent()->GetEmbed(key);
    }
    if (resolved != GetParent())
        SetParent(resolved, notify, false);
}

void StorageObject::ResolveEmbeddedReferences(bool notify)
{
    // By index: a resolution may notify listeners, which may change this map.
    for (std::size_t index = 0; index < m_embedded.Count(); ++index)
    {
        StorageObject* embedded = m_embedded.IteratorAt(index)->second;
        if (embedded != nullptr)
            embedded->ResolveParentReference(notify);
    }
    // Embeds of loaded children find their natural parents through this object, so the walk goes
    // on down the tree. An unloaded child has no embeds to resolve yet.
    for (std::size_t index = 0; index < GetChildCount(); ++index)
    {
        StorageHandle* child = GetChildHandle(index);
        if (child != nullptr && child->IsLoaded())
            child->GetLoadedObject()->ResolveEmbeddedReferences(notify);
    }
}

StorageObject* StorageObject::OverrideEmbed(StorageObject* object, std::string_view key, bool linkToParent)
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    if (object->HasOwnEmbed(key))
        throw std::invalid_argument("key: Already overridden.");
    StorageObject* created = GC::New<StorageObject>(object->GetStorage());
    created->Load(false);
    object->SetEmbed(key, created);
    // Linked after SetEmbed, because the resolve needs the container and finds the key by
    // searching it.
    if (linkToParent)
        created->SetParentReference(kNaturalParent, false);
    return created;
}

// An override that adds nothing: no own values, nothing derived from it, and a parent that follows
// the container's. Weak references don't count, because IsEmpty leaves them out.
bool StorageObject::IsPlainOverride()
{
    return IsEmpty() && m_container != nullptr && !HasChildren() && m_parentReference == kNaturalParent;
}

// Children.

void StorageObject::PurgeChildren()
{
    // The flag saves a scan of the list on each access; Trace clears it, since a collection can
    // leave dead references behind.
    if (m_childrenPurged)
        return;
    std::erase_if(m_children, [](WeakReference* reference) { return HandleOf(reference) == nullptr; });
    m_childrenPurged = true;
}

void StorageObject::AppendChild(StorageHandle* handle)
{
    // Weak, so a parent does not keep its children alive, while a child roots its parent's handle
    // in Trace.
    m_children.push_back(GC::GetWeakReference(handle));
}

std::size_t StorageObject::GetChildCount()
{
    PurgeChildren();
    return m_children.size();
}

StorageHandle* StorageObject::GetChildHandle(std::size_t index)
{
    PurgeChildren();
    if (index >= m_children.size())
        ThrowArgumentOutOfRangeException("index");
    return HandleOf(m_children[index]);
}

StorageObject* StorageObject::GetChild(std::size_t index)
{
    StorageHandle* handle = GetChildHandle(index);
    return handle != nullptr ? handle->GetObject(false) : nullptr;
}

bool StorageObject::IndexOfChild(StorageHandle* handle, std::size_t& index)
{
    for (std::size_t position = 0; position < GetChildCount(); ++position)
    {
        if (GetChildHandle(position) == handle)
        {
            index = position;
            return true;
        }
    }
    return false;
}

// Files.

void StorageObject::Load(bool allowMissing)
{
    if (m_loaded)
        throw InvalidOperationException("Object has already been loaded.");
    ResetValues();
    m_hasFile = false;
    if (!IsInstance())
        m_hasFile = StorageXml::LoadFile(*this, allowMissing);
    m_loaded = true;
    ClearModified();
    CountChange();
}

void StorageObject::Save()
{
    // Parents are saved first, and an instance passes the call on to its parent before it stops.
    // An unloaded parent has nothing to write.
    if (m_parentHandle != nullptr && m_parentHandle->IsLoaded())
        m_parentHandle->GetLoadedObject()->Save();
    if (IsInstance())
        return;
    // A load that failed part-way holds only part of its file: writing it would lose the rest.
    if (!m_loaded)
        return;
    // An object without a file is written even when unmodified.
    if (!m_modified && m_hasFile)
        return;
    StorageXml::SaveFile(*this);
    // Only after SaveFile returns: if it throws, the object stays modified and the next Save tries
    // again.
    ClearModified();
    m_hasFile = true;
}

void StorageObject::SaveAll()
{
    Save();
    for (std::size_t index = 0; index < GetChildCount(); ++index)
    {
        StorageHandle* child = GetChildHandle(index);
        if (child != nullptr && child->IsLoaded())
            child->GetLoadedObject()->SaveAll();
    }
}

void StorageObject::Trace()
{
    GC::TraceMember(Changed);
    GC::TraceMember(Saving);
    // Container and embedded object root each other, so whoever holds only the embedded one keeps
    // m_container valid.
    if (m_container != nullptr)
        GC::AddRoot(m_container);
    for (const auto& entry : m_references)
    {
        if (entry.second != nullptr)
            GC::AddRoot(entry.second);
    }
    for (const auto& entry : m_embedded)
    {
        if (entry.second != nullptr)
            GC::AddRoot(entry.second);
    }
    GC::AddRoot(m_handle);
    if (m_parentHandle != nullptr)
        GC::AddRoot(m_parentHandle);
    PurgeChildren();
    // Roots the weak reference objects, not the children they point to.
    for (WeakReference* child : m_children)
        GC::AddRoot(child);
    // Targets may die in this collection, so the next access scans the list again.
    m_childrenPurged = false;
}

} // namespace Corvanth
