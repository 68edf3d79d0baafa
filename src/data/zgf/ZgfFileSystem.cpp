/*
 * Maps paths under a prefix to archive members: the separators are normalised, the prefix is cut
 * off and the rest is looked up as the member name. A null result means the request is not
 * answered here.
 */
#include "ZgfFileSystem.h"

#include "core/Exceptions.h"
#include "data/vfs/NativeFileSystem.h"
#include "ZgfEntryStream.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

RefPtr<ZgfArchive> OpenArchive(const std::string& prefix, const RefPtr<Stream>& stream)
{
    if (!stream)
        ThrowNullPointerException("stream");
    try
    {
        return MakeRef<ZgfArchive>(stream);
    }
    catch (const BadImageFormatException&)
    {
        // Rethrown so that the message names the mount that failed.
        throw BadImageFormatException("Unable to open ZGF archive, prefix is " + prefix + ".");
    }
}

} // namespace

ZgfFileSystem::ZgfFileSystem(const std::string& prefix, const RefPtr<Stream>& stream)
    : m_prefix(prefix), m_archive(OpenArchive(prefix, stream))
{
}

RefPtr<Stream> ZgfFileSystem::Open(const std::string& path, std::uint32_t access, VirtualFileSystem&)
{
    // Members are named with "/"; data authored with "\\" names the same member.
    const std::string normalised = NativeFileSystem::NormaliseSeparators(path);
    // A path shorter than the prefix compares unequal. With prefix "data/", "data/a/b" looks up
    // "a/b".
    if ((access & FileAccess::ModeMask) != FileAccess::Read ||
        normalised.compare(0, m_prefix.size(), m_prefix) != 0)
        return nullptr;
    return m_archive->OpenEntry(normalised.substr(m_prefix.size()));
}

void ZgfFileSystem::List(const std::string&, std::vector<std::string>&) {}

} // namespace Corvanth
