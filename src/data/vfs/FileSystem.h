#pragma once
// One source of files for the virtual file system: the data directory or one mounted archive.
// Opened by any thread once mounting is over; the tables behind it are then only read.

#include "core/RefCounted.h"
#include "data/stream/Stream.h"

#include <string>
#include <vector>

namespace Corvanth
{

class VirtualFileSystem;

class FileSystem : public RefCounted
{
public:
    // A null stream when this file system does not serve the path or the access mode.
    virtual RefPtr<Stream> Open(const std::string& path, std::uint32_t access,
                                VirtualFileSystem& fileSystem) = 0;
    // Appends the entries of a directory to names.
    virtual void List(const std::string& directory, std::vector<std::string>& names) = 0;
};

} // namespace Corvanth
