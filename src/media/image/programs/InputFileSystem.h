#pragma once
// A file system for fuzz targets and benchmarks that serves one buffer under every name.

#include "data/vfs/FileSystem.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"

#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class InputFileSystem : public FileSystem
{
public:
    explicit InputFileSystem(RefPtr<MemoryBuffer> input) : m_input(std::move(input)) {}

    RefPtr<Stream> Open(const std::string&, std::uint32_t, VirtualFileSystem&) override
    {
        return MakeRef<MemoryStream>(m_input);
    }
    void List(const std::string&, std::vector<std::string>&) override {}

private:
    RefPtr<MemoryBuffer> m_input;
};

} // namespace Corvanth
