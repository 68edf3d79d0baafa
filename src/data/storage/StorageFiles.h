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
// Replaces the file atomically; on any failure the old file stays. A target that cannot be opened
// fails with the file system's exception ("Security failure opening '<path>'.", "File '<path>' was
// not found."); a failed write or commit with FileException "Error writing '<path>'.".
void WriteStorageFile(Path& path, std::string_view bytes);

} // namespace Corvanth
