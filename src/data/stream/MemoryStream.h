#pragma once
// A read/write stream over a shared MemoryBuffer, with in-place access for decoders that walk a
// file image without copying. Used by one thread at a time.

#include "MemoryBuffer.h"
#include "Stream.h"

namespace Corvanth
{

class MemoryStream : public Stream
{
public:
    explicit MemoryStream(const RefPtr<MemoryBuffer>& buffer);
    MemoryStream(const RefPtr<MemoryBuffer>& buffer, bool keepContents);

    std::size_t GetSize() const override;
    std::size_t GetExternalSize() const override;

    // Throws NullPointerException for a null buffer; resets the position and the error flag.
    void SetBuffer(const RefPtr<MemoryBuffer>& buffer, bool keepContents);
    RefPtr<MemoryBuffer> GetBuffer() const { return m_buffer; }
    std::uint8_t* GetData() const;
    // The next count bytes in place; throws FileException "Cannot advance past the end." when fewer
    // remain (the position is then unchanged).
    const std::uint8_t* Consume(std::uint32_t count);

    std::uint32_t Read(void* destination, std::uint32_t count) override;
    std::uint32_t Write(const void* source, std::uint32_t count) override;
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
    std::uint64_t BufferLength() const;

    RefPtr<MemoryBuffer> m_buffer;
    bool m_error = false;
    bool m_keepContents = false;
    std::uint64_t m_position = 0;
};

} // namespace Corvanth
