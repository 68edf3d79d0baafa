#pragma once
// The data directory on disk as a file system: serves the files it holds, keeps paths inside its
// root unless the access mode allows otherwise, and finds names whose case differs from the disk
// (the data set was authored on a case-insensitive system). Any thread may open files through it.

#include "FileSystem.h"

#include <filesystem>

namespace Corvanth
{

class NativeFileSystem : public FileSystem
{
public:
    // Roots at the process's data-directory text (the working directory when it is empty).
    NativeFileSystem();
    explicit NativeFileSystem(const std::string& rootDirectory);

    // Throws FileException "Security failure opening '<path>'." for a path outside the root
    // without FileAccess::OutsideRoot. A file to read that does not exist here gives null, so
    // that the virtual file system asks the file systems mounted before this one; any other
    // failure to open (a denied or unreadable file, a write that cannot create its file) throws
    // FileNotFoundException after "File not found! <path>" on standard error.
    RefPtr<Stream> Open(const std::string& path, std::uint32_t access,
                        VirtualFileSystem& fileSystem) override;
    // Appends "<directory>/<name>" for each entry; the same containment check as Open.
    void List(const std::string& directory, std::vector<std::string>& names) override;

    const std::filesystem::path& GetRoot() const { return m_root; }
    // "\" becomes "/", so data authored with either separator names the same file.
    static std::string NormaliseSeparators(const std::string& path);

private:
    std::filesystem::path Resolve(const std::string& path, std::uint32_t access) const;
    bool IsInsideRoot(const std::filesystem::path& fullPath) const;

    std::filesystem::path m_root;
};

// Outside input (downloads, peers) never picks a path outside its folder: false for an empty name
// and for names with a ".." element, a leading "/" or "\", a ":" or a control character.
bool IsSafeRelativePath(const std::string& name);

} // namespace Corvanth
