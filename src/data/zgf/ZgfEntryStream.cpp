/*
 * Presents one archive member as a Stream, with the position kept in the library's member handle
 * and the size fixed at construction. Failures set an error flag that stays until ClearError; it
 * does not stop later reads or seeks.
 */
#include "ZgfEntryStream.h"

#include "core/Exceptions.h"
#include "ZgfArchive.h"

namespace Corvanth
{

ZgfEntryStream::ZgfEntryStream(const RefPtr<ZgfArchive>& archive, ZgfMember* member, std::uint32_t size)
    : m_size(size), m_archive(archive), m_context(archive->GetContext()), m_member(member)
{
}

ZgfEntryStream::~ZgfEntryStream()
{
    // This body runs before m_archive is released, so the context still exists when the handle is
    // closed.
    zgf_member_close(m_context, &m_member);
}

std::size_t ZgfEntryStream::GetSize() const
{
    return sizeof(*this);
}

std::uint32_t ZgfEntryStream::Read(void* destination, std::uint32_t count)
{
    if (count != 0 && !destination)
        ThrowNullPointerException("destination");
    std::uint32_t got = 0;
    int result = 0;
    {
        // The archive's one stream: no other member's seek may come between this seek and read.
        std::lock_guard guard(m_archive->GetLock());
        result = zgf_member_read(m_context, m_member, destination, count, &got);
    }
    if (result < 0)
    {
        // A failed read of zero bytes leaves the flag as it was.
        if (count != 0)
            m_error = true;
        return 0;
    }
    return got;
}

std::uint32_t ZgfEntryStream::Write(const void*, std::uint32_t count)
{
    if (count != 0)
        m_error = true;
    return 0;
}

std::int64_t ZgfEntryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    // With a size of 100, End and -10 give 90. A target of 100, the end itself, passes the range
    // check, while 101 or -1 sets the error.
    std::int64_t target = offset;
    if (origin == SeekOrigin::End)
        target = static_cast<std::int64_t>(m_size) + offset;
    else if (origin == SeekOrigin::Current)
        target = static_cast<std::int64_t>(zgf_member_tell(m_context, m_member)) + offset;
    // The whole 64-bit target is checked: its low 32 bits alone could land inside the member.
    if (target < 0 || target > static_cast<std::int64_t>(m_size) ||
        zgf_member_seek(m_context, m_member, static_cast<std::uint32_t>(target)) < 0)
        m_error = true;
    // The computed target is returned even when it was rejected, so only HasError tells a caller
    // that the seek failed.
    return target;
}

std::uint32_t ZgfEntryStream::GetAccess() const
{
    return FileAccess::Read;
}

std::int64_t ZgfEntryStream::GetLength()
{
    return m_size;
}

std::int64_t ZgfEntryStream::GetPosition()
{
    return zgf_member_tell(m_context, m_member);
}

void ZgfEntryStream::ClearError()
{
    m_error = false;
}

bool ZgfEntryStream::HasError() const
{
    return m_error;
}

bool ZgfEntryStream::HasMore()
{
    return zgf_member_tell(m_context, m_member) < m_size;
}

// The member handle stays open until the destructor, so reads still work after Close.
void ZgfEntryStream::Close() {}

void ZgfEntryStream::Flush() {}

} // namespace Corvanth
