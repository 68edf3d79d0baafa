/*
 * Turns a path into a stream: Open rewrites the path through the alias map and offers the result
 * to the mounts, newest first, until one returns a stream. Neither the alias map nor the mount
 * list has a lock, so both must be complete before other threads open files.
 */
#include "VirtualFileSystem.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Corvanth
{

void VirtualFileSystem::Mount(const RefPtr<FileSystem>& fileSystem)
{
    if (!fileSystem)
        ThrowNullPointerException("fileSystem");
    if (std::find(m_fileSystems.begin(), m_fileSystems.end(), fileSystem) != m_fileSystems.end())
        throw std::invalid_argument("fileSystem: Already added.");
    m_fileSystems.push_back(fileSystem);
}

void VirtualFileSystem::SetAlias(const std::string& prefix, const std::string& replacement)
{
    m_aliases[prefix] = replacement;
}

std::string VirtualFileSystem::ApplyAliases(const std::string& path) const
{
    std::string text = path;
    // The map runs in key order and each result feeds the next test, so aliases can chain: with
    // "a:" to "b:x" and "b:" to "c:", "a:f" becomes "b:xf" and then "c:xf".
    for (const auto& [prefix, replacement] : m_aliases)
    {
        if (text.compare(0, prefix.size(), prefix) == 0)
            text = replacement + text.substr(prefix.size());
    }
    return text;
}

RefPtr<Stream> VirtualFileSystem::Open(const std::string& path, std::uint32_t access)
{
    const std::string expanded = ApplyAliases(path);
    for (auto it = m_fileSystems.rbegin(); it != m_fileSystems.rend(); ++it)
    {
        if (RefPtr<Stream> stream = (*it)->Open(expanded, access, *this))
            return stream;
    }
    std::fprintf(stderr, "File not found! %s\n", expanded.c_str());
    throw FileNotFoundException(path);
}

void VirtualFileSystem::List(const std::string& directory, std::vector<std::string>& names)
{
    // Cleared once here because the mounts append; a name held by two mounts is listed twice.
    names.clear();
    for (auto it = m_fileSystems.rbegin(); it != m_fileSystems.rend(); ++it)
        (*it)->List(directory, names);
}

RefPtr<Stream> OpenFile(VirtualFileSystem* fileSystem, const std::string& path, std::uint32_t access)
{
    if (!fileSystem)
        ThrowNullPointerException("fileSystem");
    return fileSystem->Open(path, access);
}

} // namespace Corvanth
