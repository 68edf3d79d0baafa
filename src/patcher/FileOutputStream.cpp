/*
 * Wraps one file descriptor as a stream with a sticky error flag. Once a read, write, seek or
 * close fails, Read and Write return 0 until ClearError, so a caller can run several steps and
 * check HasError afterwards. Bytes go straight to the system with no buffer in between.
 */
#include "patcher/FileOutputStream.h"

#include "core/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvanth::Patcher
{

RefPtr<FileOutputStream> FileOutputStream::Open(const std::filesystem::path& path)
{
    // Existing content is lost on opening. O_CLOEXEC keeps the descriptor out of programs this
    // process starts.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return RefPtr<FileOutputStream>();
    return MakeRef<FileOutputStream>(descriptor);
}

FileOutputStream::FileOutputStream(int descriptor) : m_descriptor(descriptor) {}

// A failure to close goes unnoticed here; call Close first when the result matters.
FileOutputStream::~FileOutputStream()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// A 0 can mean end of file, a closed stream or an error; only HasError tells the error apart.
std::uint32_t FileOutputStream::Read(void* destination, std::uint32_t count)
{
    if (count == 0 || m_error || m_descriptor < 0)
        return 0;
    if (!destination)
        ThrowNullPointerException("destination");
    ssize_t got = ::read(m_descriptor, destination, count);
    if (got < 0)
    {
        m_error = true;
        return 0;
    }
    return static_cast<std::uint32_t>(got);
}

// Repeats partial writes until everything is stored. If 4,096 of 10,000 bytes fit before the
// device is full, it returns 4,096 with the error flag and number set.
std::uint32_t FileOutputStream::Write(const void* source, std::uint32_t count)
{
    if (count == 0 || m_error)
        return 0;
    if (!source)
        ThrowNullPointerException("source");
    if (m_descriptor < 0)
    {
        m_error = true;
        return 0;
    }
    const char* bytes = static_cast<const char*>(source);
    std::uint32_t done = 0;
    while (done < count)
    {
        ssize_t wrote = ::write(m_descriptor, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            m_error = true;
            // A write that stores nothing without an error is a full device too.
            m_errorNumber = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::uint32_t>(wrote);
    }
    return done;
}

// Failure also returns 0, the same as a seek to the start, so check HasError.
std::int64_t FileOutputStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        throw std::invalid_argument("origin: Invalid argument.");
    off_t position = m_descriptor < 0 ? -1 : ::lseek(m_descriptor, offset, whence);
    if (position < 0)
    {
        m_error = true;
        return 0;
    }
    return position;
}

std::uint32_t FileOutputStream::GetAccess() const
{
    return FileAccess::CreateOrTruncate;
}

std::int64_t FileOutputStream::GetLength()
{
    struct stat status
    {
    };
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return 0;
    return status.st_size;
}

std::int64_t FileOutputStream::GetPosition()
{
    off_t position = m_descriptor < 0 ? -1 : ::lseek(m_descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : position;
}

// Leaves the error number as it was.
void FileOutputStream::ClearError()
{
    m_error = false;
}

bool FileOutputStream::HasError() const
{
    return m_error;
}

bool FileOutputStream::HasMore()
{
    return GetPosition() < GetLength();
}

void FileOutputStream::Close()
{
    if (m_descriptor < 0)
        return;
    if (::close(m_descriptor) != 0)
    {
        m_error = true;
        m_errorNumber = errno;
    }
    // Cleared even after a failed close, so the destructor cannot close the same number again
    // after the system has given it to another file.
    m_descriptor = -1;
}

void FileOutputStream::Flush() {}

} // namespace Corvanth::Patcher
