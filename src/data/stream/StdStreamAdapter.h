#pragma once
// A standard iostream over any Stream, through a 16 KiB get area and a 16 KiB put area (the put
// area only for a writable target), for the XML and chunk parsers and the legacy converters.
// Used by one thread at a time.

#include "Stream.h"

#include <array>
#include <iostream>
#include <streambuf>

namespace Corvanth
{

// The stream buffer behind StdStreamAdapter.
class StreamBufferAdapter : public std::streambuf
{
public:
    static constexpr std::size_t kAreaSize = 16384;

    StreamBufferAdapter() = default;
    ~StreamBufferAdapter() override;

    void SetStream(const RefPtr<Stream>& stream);
    const RefPtr<Stream>& GetStream() const { return m_stream; }
    // 0 without a target, 0xFFFFFFFF when the length needs more than 32 bits.
    std::uint32_t GetLength() const;

protected:
    int_type underflow() override;
    int_type overflow(int_type character) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    bool HasPutArea() const;

    RefPtr<Stream> m_stream;
    std::array<char, kAreaSize> m_getArea{};
    std::array<char, kAreaSize> m_putArea{};
    std::int64_t m_getBase = 0;
    std::int64_t m_putBase = 0;
};

class StdStreamAdapter : public RefCounted, public std::iostream
{
public:
    StdStreamAdapter();
    explicit StdStreamAdapter(const RefPtr<Stream>& stream);

    void SetStream(const RefPtr<Stream>& stream);
    std::uint32_t GetLength() const { return m_buffer.GetLength(); }
    void SetSwapBytes(bool swap) { m_swapBytes = swap; }
    bool GetSwapBytes() const { return m_swapBytes; }

private:
    StreamBufferAdapter m_buffer;
    bool m_swapBytes = false;
};

} // namespace Corvanth
