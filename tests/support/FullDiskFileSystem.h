#pragma once
// A file system that answers every write open of one path with a stream whose writes fail, the
// way a full disk does; every other open finds nothing.

#include "core/RefCounted.h"
#include "data/vfs/FileSystem.h"
#include "data/stream/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class FullDiskFileSystem : public FileSystem
{
public:
    // With partialWrites, each write takes half its bytes before failing, as a disk that fills
    // in the middle of a write does.
    explicit FullDiskFileSystem(std::string path, bool partialWrites = false)
        : m_path(std::move(path)), m_partialWrites(partialWrites)
    {
    }

    RefPtr<Stream> Open(const std::string& path, std::uint32_t access, VirtualFileSystem&) override
    {
        if (path != m_path || (access & FileAccess::ModeMask) == FileAccess::Read)
            return nullptr;
        return MakeRef<FullDiskStream>(m_partialWrites);
    }
    void List(const std::string&, std::vector<std::string>&) override {}

private:
    class FullDiskStream : public Stream
    {
    public:
        explicit FullDiskStream(bool partialWrites) : m_partialWrites(partialWrites) {}
        std::uint32_t Read(void*, std::uint32_t) override { return 0; }
        std::uint32_t Write(const void*, std::uint32_t count) override
        {
            m_error = m_error || count != 0;
            return m_partialWrites ? count / 2 : 0;
        }
        std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
        std::uint32_t GetAccess() const override { return FileAccess::CreateOrTruncate; }
        std::int64_t GetLength() override { return 0; }
        std::int64_t GetPosition() override { return 0; }
        void ClearError() override { m_error = false; }
        bool HasError() const override { return m_error; }
        bool HasMore() override { return false; }
        void Close() override {}
        void Flush() override {}

    private:
        bool m_partialWrites;
        bool m_error = false;
    };

    std::string m_path;
    bool m_partialWrites;
};

} // namespace Corvanth::Testing
