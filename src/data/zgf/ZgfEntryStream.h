#pragma once
// One member of a ZGF archive as a read-only Stream. Keeps its archive alive. Used by one thread
// at a time; reads of several entry streams of one archive are serialised by the archive's lock.

#include "data/stream/Stream.h"
#include "Zgf.h"

namespace Corvanth
{

class ZgfArchive;

class ZgfEntryStream : public Stream
{
public:
    // Takes ownership of the member handle.
    ZgfEntryStream(const RefPtr<ZgfArchive>& archive, ZgfMember* member, std::uint32_t size);
    ~ZgfEntryStream() override;

    std::size_t GetSize() const override;

    std::uint32_t Read(void* destination, std::uint32_t count) override;
    std::uint32_t Write(const void* source, std::uint32_t count) override;
    // Any origin other than Current or End counts from the start (no invalid-origin error here).
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    using Stream::Seek;
    std::uint32_t GetAccess() const override;
    std::int64_t GetLength() override;
    std::int64_t GetPosition() override;
    void ClearError() override;
    bool HasError() const override;
    bool HasMore() override;
    void Close() override;
    void Flush() override;

private:
    std::uint32_t m_size;
    RefPtr<ZgfArchive> m_archive;
    bool m_error = false;
    ZgfContext* m_context;
    ZgfMember* m_member;
};

} // namespace Corvanth
