#pragma once
// The process's file namespace: short aliases expanded first, then the mounted file systems asked
// from the last mounted to the first. Mounting and aliases happen on the main thread at start-up;
// afterwards any thread may open files.

#include "FileSystem.h"

#include <map>
#include <string>
#include <vector>

namespace Corvanth
{

class VirtualFileSystem : public RefCounted
{
public:
    // Throws NullPointerException for null and "fileSystem: Already added." for a second mount.
    void Mount(const RefPtr<FileSystem>& fileSystem);
    void SetAlias(const std::string& prefix, const std::string& replacement);
    // Asks the file systems from the last mounted to the first; the first stream is the answer
    // and an exception ends the search. When none answers it prints "File not found! <path with
    // aliases applied>" on standard error and throws FileNotFoundException "File '<path>' was not
    // found." for the path as given.
    RefPtr<Stream> Open(const std::string& path, std::uint32_t access);
    std::string ApplyAliases(const std::string& path) const;
    void List(const std::string& directory, std::vector<std::string>& names);

private:
    std::map<std::string, std::string> m_aliases;
    std::vector<RefPtr<FileSystem>> m_fileSystems;
};

// VirtualFileSystem::Open as a free call; a null virtual file system throws NullPointerException.
RefPtr<Stream> OpenFile(VirtualFileSystem* fileSystem, const std::string& path, std::uint32_t access);

} // namespace Corvanth
