#pragma once
// The identity of one storage object in its ObjectStorage: a file handle (storage and path,
// object loaded on first use) or an instance handle (storage and object). Collectable; main
// thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <string>

namespace Corvanth
{

class ObjectStorage;
class Path;
class StorageObject;

class StorageHandle : public virtual GCObject
{
public:
    StorageHandle(ObjectStorage* storage, RefPtr<Path> path);
    StorageHandle(ObjectStorage* storage, StorageObject* object);

    StorageObject* GetObject(bool allowMissing);
    StorageObject* GetLoadedObject() const { return m_object; }
    bool IsLoaded() const { return m_object != nullptr; }
    bool HasPath() const { return static_cast<bool>(m_path); }
    ObjectStorage* GetStorage() const { return m_storage; }
    const RefPtr<Path>& GetPath() const { return m_path; }
    bool CanSerialize() const;
    std::string GetReference() const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "object storage handle"; }
    std::size_t GetSize() const override { return sizeof(StorageHandle); }

protected:
    ~StorageHandle() override;

private:
    ObjectStorage* m_storage;
    RefPtr<Path> m_path;
    StorageObject* m_object;
};

} // namespace Corvanth
