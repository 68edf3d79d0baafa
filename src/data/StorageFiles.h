#pragma once
// Whole-file reads and atomic replacement of storage documents through the virtual file system.
// Main thread, like the storage.

#include <string>
#include <string_view>

namespace Corvanth
{

class Path;

// The file's bytes; false when it is missing and allowMissing is set, else the missing file fails.
bool ReadStorageFile(Path& path, bool allowMissing, std::string& bytes);
// Replaces the file atomically; on any failure the old file stays and FileException
// "Error writing '<path>'." is thrown.
void WriteStorageFile(Path& path, std::string_view bytes);

} // namespace Corvanth
