#pragma once
// Names, creates, loads, caches and saves the storage objects of one virtual file system: one
// object per reference (a file path, or a container's reference, "#" and a key). Collectable;
// main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class StorageHandle;
class StorageObject;
class VirtualFileSystem;

class ObjectStorage : public virtual GCObject
{
public:
    explicit ObjectStorage(RefPtr<VirtualFileSystem> fileSystem);

    StorageHandle* GetHandle(std::string_view path);
    StorageHandle* FindHandle(std::string_view reference, bool create);
    StorageObject* Get(std::string_view reference);
    StorageObject* Find(std::string_view reference);
    StorageObject* GetWithFlags(std::string_view reference, bool create);
    bool Exists(std::string_view reference);
    StorageObject* CreateObject(StorageObject* templateObject);
    void SaveAll();

    const RefPtr<VirtualFileSystem>& GetFileSystem() const { return m_fileSystem; }
    std::size_t GetHandleCount() const { return m_handles.size(); }

    void Trace() override;
    std::string_view GetTypeName() const override { return "object storage set"; }
    std::size_t GetSize() const override { return sizeof(ObjectStorage); }

protected:
    ~ObjectStorage() override;

private:
    RefPtr<VirtualFileSystem> m_fileSystem;
    std::vector<StorageHandle*> m_handles;
    std::map<std::string, StorageHandle*, std::less<>> m_handleMap;
};

// Splits a reference at its last "#" into the container's reference and the key.
bool SplitReference(std::string_view reference, std::string& container, std::string& key);

} // namespace Corvanth
