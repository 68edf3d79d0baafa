/*
 * Opens each configured archive through the virtual file system and mounts it there with its key
 * as prefix. Earlier mounts already take part in the next open, so one archive's path may be
 * served by another mounted before it.
 */
#include "MountZgfArchives.h"

#include "core/Exceptions.h"
#include "data/storage/KeyPath.h"
#include "data/stream/Stream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "ZgfFileSystem.h"

namespace Corvanth
{

void MountZgfArchives(StorageObject* settings, VirtualFileSystem* fileSystem)
{
    if (settings == nullptr)
        ThrowNullPointerException("settings");
    if (fileSystem == nullptr)
        ThrowNullPointerException("fileSystem");
    const KeyPath archives = KeyPath::Build(settings, {"ZGF"});
    for (const std::string& prefix : archives.GetStrings(true))
    {
        RefPtr<Stream> stream = OpenFile(fileSystem, archives.GetString(prefix), FileAccess::Read);
        fileSystem->Mount(MakeRef<ZgfFileSystem>(prefix, stream));
    }
}

} // namespace Corvanth
