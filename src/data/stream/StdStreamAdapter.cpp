/*
 * Carries characters between the standard iostream machinery and a Stream through two memory
 * areas. Both directions share the target's single position, so the buffer keeps its own offset
 * for each, m_getBase and m_putBase, and seeks there before each transfer. Reads enter at
 * underflow once the get area is used up; writes gather in the put area until overflow or sync
 * passes them on.
 */
#include "StdStreamAdapter.h"

#include <cstring>

namespace Corvanth
{

StreamBufferAdapter::~StreamBufferAdapter()
{
    // m_stream is still held here, since members are destroyed after this body. The result is
    // dropped: a destructor has no way to report bytes that could not be written.
    sync();
}

bool StreamBufferAdapter::HasPutArea() const
{
    return m_stream && Stream::IsWritable(*m_stream);
}

void StreamBufferAdapter::SetStream(const RefPtr<Stream>& stream)
{
    m_stream = stream;
    m_getBase = 0;
    m_putBase = 0;
    setg(m_getArea.data(), m_getArea.data(), m_getArea.data());
    if (HasPutArea())
        setp(m_putArea.data(), m_putArea.data() + m_putArea.size());
    else
        setp(nullptr, nullptr);
}

std::uint32_t StreamBufferAdapter::GetLength() const
{
    if (!m_stream)
        return 0;
    const std::int64_t length = m_stream->GetLength();
    if (length < 0 || length > 0xFFFFFFFFll)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(length);
}

StreamBufferAdapter::int_type StreamBufferAdapter::underflow()
{
    if (!m_stream)
        return traits_type::eof();
    // m_getBase is the stream offset of eback(), so base plus consumed is the next unread byte.
    // After a full area from offset 0 that is 0 + 16384, which becomes the new base only once a
    // read has delivered something.
    const std::int64_t consumed = gptr() - eback();
    m_stream->Seek(m_getBase + consumed, SeekOrigin::Begin);
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!m_stream->HasMore())
        return traits_type::eof();
    const std::uint32_t got = m_stream->Read(m_getArea.data(), static_cast<std::uint32_t>(m_getArea.size()));
    if (got == 0)
        return traits_type::eof();
    m_getBase += consumed;
    setg(m_getArea.data(), m_getArea.data(), m_getArea.data() + got);
    return traits_type::to_int_type(*gptr());
}

StreamBufferAdapter::int_type StreamBufferAdapter::overflow(int_type character)
{
    if (!HasPutArea())
        return traits_type::eof();
    sync();
    // Still full means that sync wrote nothing. After a partial write there is room, so the
    // character is accepted although sync reported failure.
    if (pptr() == epptr())
        return traits_type::eof();
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}

int StreamBufferAdapter::sync()
{
    const std::ptrdiff_t pending = pptr() - pbase();
    if (pending == 0)
        return 0;
    if (!HasPutArea())
        return -1;
    m_stream->Seek(m_putBase, SeekOrigin::Begin);
    const std::uint32_t written =
        m_stream->HasError() ? 0 : m_stream->Write(pbase(), static_cast<std::uint32_t>(pending));
    // Unwritten bytes stay pending at the front of the put area.
    const std::ptrdiff_t left = pending - static_cast<std::ptrdiff_t>(written);
    // With 100 bytes pending at offset 0 and 60 written, 40 move to the front and m_putBase
    // becomes 60. The ranges may overlap, hence memmove; setp puts pptr back at the start, so
    // pbump must step over the kept bytes again.
    std::memmove(m_putArea.data(), m_putArea.data() + written, static_cast<std::size_t>(left));
    setp(m_putArea.data(), m_putArea.data() + m_putArea.size());
    pbump(static_cast<int>(left));
    m_putBase += written;
    return left == 0 ? 0 : -1;
}

StreamBufferAdapter::pos_type StreamBufferAdapter::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode which)
{
    pos_type result = pos_type(off_type(-1));
    if (which & std::ios_base::in)
    {
        // Asking for the current position also ends in seekpos and empties the get area, so the
        // next read fetches its bytes again.
        std::int64_t base = 0;
        if (direction == std::ios_base::cur)
            base = m_getBase + (gptr() - eback());
        else if (direction == std::ios_base::end)
            base = GetLength();
        result = seekpos(pos_type(base + offset), std::ios_base::in);
    }
    if (which & std::ios_base::out)
    {
        std::int64_t base = 0;
        if (direction == std::ios_base::cur)
            base = m_putBase;
        else if (direction == std::ios_base::end)
            base = GetLength();
        result = seekpos(pos_type(base + offset), std::ios_base::out);
    }
    return result;
}

StreamBufferAdapter::pos_type StreamBufferAdapter::seekpos(pos_type position, std::ios_base::openmode which)
{
    if (which & std::ios_base::in)
    {
        // The target is not touched: the emptied get area forces the next read into underflow,
        // which seeks to this offset.
        m_getBase = static_cast<std::int64_t>(position);
        setg(m_getArea.data(), m_getArea.data(), m_getArea.data());
    }
    if (which & std::ios_base::out)
        m_putBase = static_cast<std::int64_t>(position);
    return position;
}

std::streamsize StreamBufferAdapter::showmanyc()
{
    // With a length of 20000 and the first 16384 bytes consumed from base 0, this gives 3616.
    return static_cast<std::streamsize>(GetLength()) - m_getBase - (gptr() - eback());
}

// The base is built before m_buffer exists, so it starts without a buffer; rdbuf then attaches it
// and clears the bad state that the null buffer had set.
StdStreamAdapter::StdStreamAdapter() : std::iostream(nullptr)
{
    rdbuf(&m_buffer);
}

StdStreamAdapter::StdStreamAdapter(const RefPtr<Stream>& stream) : StdStreamAdapter()
{
    SetStream(stream);
}

void StdStreamAdapter::SetStream(const RefPtr<Stream>& stream)
{
    m_buffer.SetStream(stream);
}

} // namespace Corvanth
