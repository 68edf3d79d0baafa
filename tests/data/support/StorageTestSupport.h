#pragma once
// A storage over a virtual file system with one native folder mounted, for the storage tests.

#include "core/GC.h"
#include "core/RefCounted.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

// Records every change event of the objects it listens to.
class ChangeRecorder : public virtual GCObject
{
public:
    void Listen(StorageObject* object) { object->Changed.Subscribe<&ChangeRecorder::OnChanged>(this); }
    void OnChanged(StorageObject* sender, StorageChangedEventArgs& arguments)
    {
        senders.push_back(sender);
        events.push_back(arguments.GetChanges());
        if (onChange)
            onChange(sender);
    }

    std::vector<StorageObject*> senders;
    std::vector<StorageChangeSet> events;
    std::function<void(StorageObject*)> onChange;
};

class StorageTest : public ::testing::Test
{
protected:
    StorageTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
    }

    // Writes a file below the mounted folder.
    void Write(const std::string& name, const std::string& bytes) const { m_folder.WriteFile(name, bytes); }
    std::string Read(const std::string& name) const { return TempDir::ReadFile(m_folder / name); }
    const TempDir& Folder() const { return m_folder; }

    // An object document around the given body.
    static std::string Document(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object>" + body +
               "</Object>\n";
    }

    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
};

} // namespace Corvanth::Testing
