/*
 * Maps a storage handle to its object and builds the text that names it. A path handle creates and
 * loads its object on the first GetObject, while an instance handle starts with the object set.
 * CanSerialize and GetReference climb through the containers until they reach a handle with a
 * path.
 */
#include "StorageHandle.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "ObjectStorage.h"
#include "data/vfs/Path.h"
#include "StorageObject.h"

namespace Corvanth
{

StorageHandle::StorageHandle(ObjectStorage* storage, RefPtr<Path> path)
    : m_storage(storage), m_path(std::move(path)), m_object(nullptr)
{
    if (storage == nullptr)
        ThrowNullPointerException("storage");
    if (!m_path)
        ThrowNullPointerException("path");
}

StorageHandle::StorageHandle(ObjectStorage* storage, StorageObject* object)
    : m_storage(storage), m_object(object)
{
    if (storage == nullptr)
        ThrowNullPointerException("storage");
    if (object == nullptr)
        ThrowNullPointerException("object");
}

StorageHandle::~StorageHandle() = default;

StorageObject* StorageHandle::GetObject(bool allowMissing)
{
    if (m_object != nullptr)
        return m_object;
    if (!m_path)
        ThrowRequirementNotMet();
    // The object is stored before Load runs, so a GetObject on this handle during the load returns
    // it instead of building a second one.
    m_object = GC::New<StorageObject>(this);
    try
    {
        m_object->Load(allowMissing);
    }
    catch (const FileNotFoundException&)
    {
        // A missing file may appear later: the next request tries again.
        m_object = nullptr;
        throw;
    }
    return m_object;
}

// False when the outermost container is a plain instance, as there is no path to start from.
bool StorageHandle::CanSerialize() const
{
    for (const StorageHandle* current = this; !current->HasPath();)
    {
        StorageObject* container = current->m_object != nullptr ? current->m_object->GetContainer() : nullptr;
        if (container == nullptr)
            return false;
        current = container->GetHandle();
    }
    return true;
}

// Recurses through the containers: key "arm" inside key "body" of "unit.xml" gives
// "unit.xml#body#arm".
std::string StorageHandle::GetReference() const
{
    if (m_path)
        return m_path->GetText();
    if (m_object != nullptr && m_object->GetContainer() != nullptr)
    {
        const StorageHandle* container = m_object->GetContainer()->GetHandle();
        if (container->CanSerialize())
            return container->GetReference() + "#" + m_object->GetEmbeddedKey();
    }
    throw InvalidOperationException("Can't serialize object.");
}

void StorageHandle::Trace()
{
    GC::AddRoot(m_storage);
    if (m_object != nullptr)
        GC::AddRoot(m_object);
}

} // namespace Corvanth
