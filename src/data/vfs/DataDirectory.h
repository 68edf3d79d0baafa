#pragma once
// The process's data-directory text: chosen by start-up, read by every NativeFileSystem built
// afterwards. Guarded by a lock, so any thread may read it.

#include <string>

namespace Corvanth
{

void SetDataDirectory(const std::string& directory);
// Empty until start-up sets it (a NativeFileSystem then roots at the working directory).
std::string GetDataDirectory();

} // namespace Corvanth
