/*
 * Turns references into storage objects and keeps the handles that lead to them. A plain path goes
 * to GetHandle, which makes a handle on first use and returns the same one for that path
 * afterwards. A reference with "#" is resolved by FindHandle, which first resolves the container
 * and then asks it for the embedded object. The public lookups differ mainly in whether something
 * missing is created, reported by an exception or turned into false.
 */
#include "ObjectStorage.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/Path.h"
#include "StorageHandle.h"
#include "StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"

namespace Corvanth
{

bool SplitReference(std::string_view reference, std::string& container, std::string& key)
{
    // Splitting at the last mark peels off the innermost key: "a#b#c" gives the container "a#b"
    // and the key "c", and FindHandle then repeats this on "a#b".
    const std::size_t mark = reference.rfind('#');
    if (mark == std::string_view::npos)
        return false;
    container.assign(reference.substr(0, mark));
    key.assign(reference.substr(mark + 1));
    return true;
}

ObjectStorage::ObjectStorage(RefPtr<VirtualFileSystem> fileSystem) : m_fileSystem(std::move(fileSystem))
{
    if (!m_fileSystem)
        ThrowNullPointerException("fileSystem");
}

ObjectStorage::~ObjectStorage()
{
    m_handleMap.clear();
    m_handles.clear();
}

StorageHandle* ObjectStorage::GetHandle(std::string_view path)
{
    auto found = m_handleMap.find(path);
    if (found != m_handleMap.end())
        return found->second;
    if (path.empty())
        ThrowRequirementNotMet();
    auto filePath = MakeRef<Path>(m_fileSystem, std::string(path));
    StorageHandle* handle = GC::New<StorageHandle>(this, filePath);
    // Trace marks the handles through this list, so a handle missing from it could be collected
    // while the map still pointed to it.
    m_handles.push_back(handle);
    m_handleMap.emplace(filePath->GetText(), handle);
    return handle;
}

StorageHandle* ObjectStorage::FindHandle(std::string_view reference, bool create)
{
    std::string containerReference;
    std::string key;
    if (SplitReference(reference, containerReference, key))
    {
        StorageObject* container = FindHandle(containerReference, create)->GetObject(create);
        StorageObject* embedded = container->GetEmbedForWrite(key);
        if (embedded != nullptr)
            return embedded->GetHandle();
        if (!create)
            throw FileNotFoundException(FileNotFoundException::WholeText{},
                                        "The requested embedded object was not found: " +
                                            std::string(reference));
        // The container holds an explicit null here: with create, the null entry is replaced by a
        // fresh override, as if the key had never been set.
        container->RemoveEmbed(key);
        return container->GetEmbedForWrite(key)->GetHandle();
    }
    // Without create the handle comes back before its object is asked for, so a missing file shows
    // only at the caller's GetObject.
    StorageHandle* handle = GetHandle(reference);
    if (create)
        handle->GetObject(true);
    return handle;
}

StorageObject* ObjectStorage::Get(std::string_view reference)
{
    if (reference.empty())
        ThrowRequirementNotMet();
    return FindHandle(reference, false)->GetObject(false);
}

StorageObject* ObjectStorage::Find(std::string_view reference)
{
    return FindHandle(reference, false)->GetObject(false);
}

StorageObject* ObjectStorage::GetWithFlags(std::string_view reference, bool create)
{
    if (reference.empty())
        ThrowRequirementNotMet();
    // False is enough here, because FindHandle has already created the object when create is set.
    return FindHandle(reference, create)->GetObject(false);
}

bool ObjectStorage::Exists(std::string_view reference)
{
    try
    {
        // The check fetches the object itself, so it costs as much as a Find. Failures other than
        // a missing file or embedded object pass through to the caller.
        Find(reference);
        return true;
    }
    catch (const FileNotFoundException&)
    {
        return false;
    }
}

// The new object gets no entry in the handle list, so neither SaveAll nor Trace reaches it from
// here; the caller has to attach it or keep it alive.
StorageObject* ObjectStorage::CreateObject(StorageObject* templateObject)
{
    StorageObject* created = GC::New<StorageObject>(this);
    created->Load(false);
    if (templateObject != nullptr)
        created->SetParent(templateObject, false, true);
    return created;
}

void ObjectStorage::SaveAll()
{
    // Indexing stays valid if a save adds handles, and the size is read again each round. Handles
    // not loaded are skipped, so saving loads nothing for their sake.
    for (std::size_t index = 0; index < m_handles.size(); ++index)
    {
        if (m_handles[index]->IsLoaded())
            m_handles[index]->GetLoadedObject()->SaveAll();
    }
}

void ObjectStorage::Trace()
{
    for (StorageHandle* handle : m_handles)
        GC::AddRoot(handle);
}

} // namespace Corvanth
