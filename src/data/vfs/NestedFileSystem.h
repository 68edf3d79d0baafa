#pragma once
// A whole virtual file system as one mount, for code that reads through a single file system
// (the mask terms of draw styles) while its caller holds the process's namespace. Opens from any
// thread that may open files through the inner one.

#include "FileSystem.h"
#include "VirtualFileSystem.h"

namespace Corvanth
{

class NestedFileSystem : public FileSystem
{
public:
    // A null inner file system throws NullPointerException.
    explicit NestedFileSystem(RefPtr<VirtualFileSystem> inner);

    // Opens through the inner file system, its aliases and mounts; its FileNotFoundException for
    // a path that no mount serves reaches the caller.
    RefPtr<Stream> Open(const std::string& path, std::uint32_t access,
                        VirtualFileSystem& fileSystem) override;
    void List(const std::string& directory, std::vector<std::string>& names) override;

    const RefPtr<VirtualFileSystem>& GetInner() const { return m_inner; }

private:
    RefPtr<VirtualFileSystem> m_inner;
};

} // namespace Corvanth
