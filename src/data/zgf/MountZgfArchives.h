#pragma once
// Mounts the ZGF archives that the virtual-file-system settings document ("Gui/VFS.xml") names:
// one own string key "ZGF[<prefix>]" per archive, whose value is the archive's virtual path.
// Main thread, at start-up.

namespace Corvanth
{

class StorageObject;
class VirtualFileSystem;

// Mounts in key order; a failure ends the procedure and leaves the earlier archives mounted.
void MountZgfArchives(StorageObject* settings, VirtualFileSystem* fileSystem);

} // namespace Corvanth
