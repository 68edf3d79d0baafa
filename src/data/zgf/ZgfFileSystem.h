#pragma once
// One ZGF archive mounted under a path prefix: answers reads of its members, lets every other
// request fall through to the file systems mounted earlier. Any thread may open members.

#include "data/vfs/FileSystem.h"
#include "ZgfArchive.h"

namespace Corvanth
{

class ZgfFileSystem : public FileSystem
{
public:
    // Throws NullPointerException for a null stream and BadImageFormatException
    // "Unable to open ZGF archive, prefix is <prefix>." for an unreadable archive.
    ZgfFileSystem(const std::string& prefix, const RefPtr<Stream>& stream);

    RefPtr<Stream> Open(const std::string& path, std::uint32_t access,
                        VirtualFileSystem& fileSystem) override;
    void List(const std::string& directory, std::vector<std::string>& names) override;

    const std::string& GetPrefix() const { return m_prefix; }
    const RefPtr<ZgfArchive>& GetArchive() const { return m_archive; }

private:
    std::string m_prefix;
    RefPtr<ZgfArchive> m_archive;
};

} // namespace Corvanth
