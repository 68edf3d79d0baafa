/*
 * Declares an object that is at once a set of typed own values, a link in a parent chain and a
 * possible container of embedded objects. Reads such as GetFloat fall back to the parents, while
 * the Own forms look only here. Writes of recorded values feed one change record, which Changed
 * delivers at once or when the last lock goes. Two links must be kept apart: m_container is where
 * the object is embedded, m_parentHandle is where missing values come from. Callers that cache
 * results can compare GetRevision for one object or GetChangeCount for the whole thread.
 */
#pragma once
// One node of the object storage: typed keyed values read through a parent chain, embedded
// objects, weak references, change recording and the XML form. Created by the ObjectStorage;
// collectable; main thread only.

#include "core/Event.h"
#include "core/GCObject.h"
#include "StorageChangeSet.h"
#include "TypedKeyMap.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ObjectStorage;
class StorageHandle;
class StorageXml;
class WeakReference;

// Holds plain pointers to collectable objects, so a new pointer field of that kind also needs a
// line in Trace.
class StorageObject : public virtual GCObject
{
public:
    using KeySet = std::set<std::string, std::less<>>;

    // The only parent reference text: the parent is the embedded object of the same key in the
    // container's parent.
    static constexpr std::string_view kNaturalParent = "|NaturalParent|";

    // An object of a file handle (loaded afterwards), or an unnamed instance of the storage.
    explicit StorageObject(StorageHandle* handle);
    explicit StorageObject(ObjectStorage* storage);

    // Raised with a copy of the recorded changes; loaded children of a changed object raise theirs
    // too, with their own record.
    Event<StorageObject, StorageChangedEventArgs> Changed;
    Event<StorageObject, EventArgs> Saving;

    // Delivers at once, whatever the locks; FlushPendingChange is the path that honours them.
    virtual void RaiseChanged();
    virtual void RaiseSaving();

    // Booleans.
    bool GetBoolean(std::string_view key);
    bool HasBoolean(std::string_view key);
    bool HasOwnBoolean(std::string_view key) const;
    bool GetOwnBoolean(std::string_view key) const;
    void SetBoolean(std::string_view key, bool value);
    void RemoveBoolean(std::string_view key);
    std::size_t GetBooleanCount() const { return m_booleans.Count(); }
    std::string GetBooleanKeyAt(std::size_t index) const { return m_booleans.KeyAt(index); }
    KeySet CopyBooleanKeys() const { return m_booleans.CopyKeys(); }
    bool GetBooleanOr(std::string_view key, bool defaultValue);

    // Integers.
    std::int32_t GetInteger(std::string_view key);
    bool HasInteger(std::string_view key);
    bool HasOwnInteger(std::string_view key) const;
    std::int32_t GetOwnInteger(std::string_view key) const;
    void SetInteger(std::string_view key, std::int32_t value);
    void RemoveInteger(std::string_view key);
    std::size_t GetIntegerCount() const { return m_integers.Count(); }
    std::string GetIntegerKeyAt(std::size_t index) const { return m_integers.KeyAt(index); }
    KeySet CopyIntegerKeys() const { return m_integers.CopyKeys(); }
    std::int32_t GetIntegerOr(std::string_view key, std::int32_t defaultValue);

    // Floats.
    float GetFloat(std::string_view key);
    bool HasFloat(std::string_view key);
    bool HasOwnFloat(std::string_view key) const;
    float GetOwnFloat(std::string_view key) const;
    void SetFloat(std::string_view key, float value);
    void RemoveFloat(std::string_view key);
    std::size_t GetFloatCount() const { return m_floats.Count(); }
    std::string GetFloatKeyAt(std::size_t index) const { return m_floats.KeyAt(index); }
    KeySet CopyFloatKeys() const { return m_floats.CopyKeys(); }
    float GetFloatOr(std::string_view key, float defaultValue);
    // Calls visit(key, value) for the own floats whose keys begin with the prefix, in key order;
    // the keys stay valid until a float is written or removed.
    template <typename Visit>
    void ForEachOwnFloat(std::string_view prefix, Visit visit) const
    {
        m_floats.ForEachWithPrefix(prefix, visit);
    }

    // Strings (UTF-8). The view stays valid until the entry is written or removed.
    std::string_view GetString(std::string_view key);
    bool HasString(std::string_view key);
    bool HasOwnString(std::string_view key) const;
    std::string_view GetOwnString(std::string_view key) const;
    void SetString(std::string_view key, std::string_view value);
    void RemoveString(std::string_view key);
    std::size_t GetStringCount() const { return m_strings.Count(); }
    std::string GetStringKeyAt(std::size_t index) const { return m_strings.KeyAt(index); }
    KeySet CopyKeyMap() const { return m_strings.CopyKeys(); }
    std::u16string GetText(std::string_view key);
    std::u16string GetOwnText(std::string_view key) const;
    void SetText(std::string_view key, std::u16string_view value);

    // Embedded objects.
    StorageObject* GetEmbed(std::string_view key);
    bool HasEmbed(std::string_view key);
    bool HasOwnEmbed(std::string_view key) const;
    StorageObject* GetOwnEmbed(std::string_view key) const;
    void SetEmbed(std::string_view key, StorageObject* value);
    void RemoveEmbed(std::string_view key);
    std::size_t GetEmbedCount() const { return m_embedded.Count(); }
    std::string GetEmbedKeyAt(std::size_t index) const { return m_embedded.KeyAt(index); }
    KeySet CopyEmbedKeys() const { return m_embedded.CopyKeys(); }
    // Use this rather than GetEmbed before writing: GetEmbed may return an ancestor's object, and
    // a write there would show in other objects that inherit it.
    StorageObject* GetEmbedForWrite(std::string_view key);
    bool IsEmbedded() const { return m_container != nullptr; }
    StorageObject* GetContainer() const { return m_container; }
    std::string GetEmbeddedKey() const;

    // References to other collectable objects; not recorded, not saved.
    GCObject* GetReference(std::string_view key);
    bool HasReference(std::string_view key);
    bool HasOwnReference(std::string_view key) const;
    GCObject* GetOwnReference(std::string_view key) const;
    void SetReference(std::string_view key, GCObject* target);
    std::size_t GetReferenceCount() const { return m_references.Count(); }
    std::string GetReferenceKeyAt(std::size_t index) const { return m_references.KeyAt(index); }
    KeySet CopyReferenceKeys() const { return m_references.CopyKeys(); }

    // Ignores the parent and the weak references, so an object that only inherits is empty.
    bool IsEmpty() const;
    void ClearAll();
    // Clears without recording; ClearAll is the form that tells listeners.
    void ResetValues();

    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    void MarkModified();
    // Rises with changes in this object and in the objects embedded in it. A new number or string
    // in a parent does not raise it, so compare GetChangeCount for inherited values.
    std::uint64_t GetRevision() const { return m_revision; }
    bool RevisionDiffers(std::uint64_t revision) const { return m_revision != revision; }
    // Counts every change of a value, parent or load of any object of this thread: readers that
    // keep values read through parent chains know by one comparison that none of them changed.
    static std::uint64_t GetChangeCount() { return s_changeCount; }

    // Identity in the storage.
    std::string GetName() const;
    StorageHandle* GetHandle() const { return m_handle; }
    ObjectStorage* GetStorage() const;
    bool IsInstance() const;
    bool IsLoaded() const { return m_loaded; }
    bool HasFile() const { return m_hasFile; }

    // Change recording and locks.
    void NoteChange(StorageKind kind, std::string_view key);
    void NotePendingChange();
    void FlushPendingChange();
    void Lock();
    void Unlock();
    void EnsureNotLocked() const;
    bool IsLocked() const { return m_lockCount != 0; }
    void SuspendRecording();
    void ResumeRecording();
    bool IsRecording() const { return m_recordingSuspendCount == 0; }
    const StorageChangeSet& GetChanges() const { return m_changes; }

    // Parents, overrides and children.
    bool HasParent() const { return m_parentHandle != nullptr; }
    StorageObject* GetParent();
    StorageObject* GetParentCopy() { return GetParent(); }
    StorageHandle* GetParentHandle() const { return m_parentHandle; }
    const std::string& GetParentReference() const { return m_parentReference; }
    bool IsDescendantOf(StorageObject* object);
    bool IsAncestorOf(StorageObject* object);
    void SetParent(StorageObject* newParent, bool notify, bool clearReference);
    // An explicit change: it notifies and ends any natural parent reference.
    void ChangeParent(StorageObject* newParent) { SetParent(newParent, true, true); }
    void SetParentReference(std::string_view reference, bool notify);
    void ResolveParentReference(bool notify);
    void ResolveEmbeddedReferences(bool notify);
    static StorageObject* OverrideEmbed(StorageObject* object, std::string_view key, bool linkToParent);
    bool IsPlainOverride();
    std::size_t GetChildCount();
    bool HasChildren() { return GetChildCount() != 0; }
    StorageHandle* GetChildHandle(std::size_t index);
    StorageObject* GetChild(std::size_t index);
    bool IndexOfChild(StorageHandle* handle, std::size_t& index);

    // Files.
    void Load(bool allowMissing);
    void Save();
    void SaveAll();

    void Trace() override;
    std::string_view GetTypeName() const override { return "object storage"; }
    std::size_t GetSize() const override { return sizeof(StorageObject); }

protected:
    ~StorageObject() override;

private:
    friend class StorageXmlAccess;

    template <typename T>
    const T* FindInChain(TypedKeyMap<T> StorageObject::*map, std::string_view key);
    void PurgeChildren();
    void AppendChild(StorageHandle* handle);
    void CheckEmbeddable(StorageObject* value) const;
    static void CountChange() { ++s_changeCount; }

    // Shared by all objects of one thread, so counts taken on different threads can't be compared.
    static thread_local std::uint64_t s_changeCount;

    // Set while a change waits for delivery; it outlasts the setter only under a lock.
    bool m_changePending = false;
    // Counts nested locks. Delivery waits for 0, and SetParent throws above it when the parent
    // would change.
    std::uint32_t m_lockCount = 0;
    // Above 0, changed keys are not recorded, though the object is still marked modified.
    std::uint32_t m_recordingSuspendCount = 0;
    // Grows until RaiseChanged has passed a copy on, then is emptied.
    StorageChangeSet m_changes;
    // Also set when an embedded object changes; cleared once Load or Save has succeeded.
    bool m_modified = false;
    // While false, Save writes the file even if nothing is modified.
    bool m_hasFile = false;
    // Kept even while it resolves to no parent, so a later change of container or parent can
    // resolve it.
    std::string m_parentReference;
    // Null unless embedded. Must match an entry in the container's m_embedded, or GetEmbeddedKey
    // throws.
    StorageObject* m_container = nullptr;
    TypedKeyMap<bool> m_booleans{this};
    TypedKeyMap<float> m_floats{this};
    TypedKeyMap<std::int32_t> m_integers{this};
    TypedKeyMap<std::string> m_strings{this};
    TypedKeyMap<WeakReference*> m_references{this};
    std::uint64_t m_revision = 0;
    // SetEmbed and RemoveEmbed keep each stored object's m_container in step with this map, so
    // change entries through them.
    TypedKeyMap<StorageObject*> m_embedded{this};
    char m_saveGuard[1];
    // Stays false if the load throws, which keeps Save from writing the object.
    bool m_loaded = false;
    // Weak references to the handles of objects whose parent is this one; dead ones may remain
    // until PurgeChildren runs.
    std::vector<WeakReference*> m_children;
    // True while this object has not been traced since the last purge. It starts true, as an empty
    // list needs none.
    bool m_childrenPurged = true;
    StorageHandle* m_handle;
    // A handle rather than an object, so a parent file can stay unloaded until the chain is first
    // walked.
    StorageHandle* m_parentHandle = nullptr;
};

} // namespace Corvanth
