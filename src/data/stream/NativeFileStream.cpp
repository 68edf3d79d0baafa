#include "NativeFileStream.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvanth
{

namespace
{

constexpr int kCreateMode = 0666;
constexpr int kTemporaryAttempts = 16;
// A replacing write asks the kernel to start writing its data out after every this many bytes,
// so that the flush at the close finds most of it on its way to the disk already.
constexpr std::uint32_t kWritebackStep = 1u << 20;

// Closes, on a thread of its own, descriptors that hold the last reference to a file whose name
// is gone: the kernel frees the file's blocks and cached pages at that close, which for a large
// replaced file takes milliseconds the writer need not wait for. Never destroyed: a close may
// still be queued while the process exits (which then closes it).
class DescriptorCloser
{
public:
    static void Close(int descriptor)
    {
        static DescriptorCloser* closer = new DescriptorCloser;
        closer->Queue(descriptor);
    }

private:
    void Queue(int descriptor)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_started)
            {
                try
                {
                    std::thread([this] { Run(); }).detach();
                    m_started = true;
                }
                catch (const std::system_error&)
                {
                }
            }
            if (m_started)
            {
                m_queue.push_back(descriptor);
                m_wake.notify_one();
                return;
            }
        }
        // No thread could be started: the caller pays for the close itself.
        ::close(descriptor);
    }

    [[noreturn]] void Run()
    {
        std::vector<int> closing;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                closing.swap(m_queue);
            }
            for (int descriptor : closing)
                ::close(descriptor);
            closing.clear();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<int> m_queue;
    bool m_started = false;
};

// Opens a fresh temporary file in the target's folder; -1 when none can be made.
int OpenTemporary(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt)
    {
        temporary = target;
        temporary += ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode);
        if (descriptor >= 0)
        {
            // The replacement keeps the permissions of the file it replaces.
            struct stat existing
            {
            };
            if (::stat(target.c_str(), &existing) == 0)
                ::fchmod(descriptor, existing.st_mode & 07777);
            return descriptor;
        }
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

} // namespace

NativeFileStream::NativeFileStream(const std::filesystem::path& path, std::uint32_t access,
                                   const std::string& text, IfMissing ifMissing)
    : m_access(access)
{
    const std::uint32_t mode = access & FileAccess::ModeMask;
    if (mode == 0)
        throw std::invalid_argument("access: Invalid access mode.");
    if (mode == FileAccess::CreateOrTruncate)
    {
        m_descriptor = OpenTemporary(path, m_temporaryPath);
        if (m_descriptor >= 0)
            m_targetPath = path;
    }
    else
    {
        const int flags = (mode == FileAccess::Read ? O_RDONLY : O_RDWR | O_CREAT) | O_CLOEXEC;
        m_descriptor = ::open(path.c_str(), flags, kCreateMode);
    }
    if (m_descriptor < 0)
    {
        // Missing: the file, or a folder on its way, does not exist. A file that exists but cannot
        // be opened (permissions, too many open files, a device error) is not missing.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        if (missing && mode == FileAccess::Read && ifMissing == IfMissing::StayClosed)
            return;
        std::fprintf(stderr, "File not found! %s\n", text.c_str());
        throw FileNotFoundException(text);
    }
    if (access & FileAccess::Sequential)
        ::posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

NativeFileStream::~NativeFileStream()
{
    // Only an explicit Close commits: reaching here with a temporary file means the writer gave up.
    if (!m_temporaryPath.empty())
        Discard();
    else if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void NativeFileStream::Discard() noexcept
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    ::unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}

std::size_t NativeFileStream::GetSize() const
{
    return sizeof(*this);
}

std::uint32_t NativeFileStream::Read(void* destination, std::uint32_t count)
{
    if (count == 0)
        return 0;
    if (!destination)
        ThrowNullPointerException("destination");
    auto* bytes = static_cast<std::uint8_t*>(destination);
    std::uint32_t total = 0;
    while (total < count)
    {
        const ssize_t got = ::read(m_descriptor, bytes + total, count - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            m_error = true;
            return 0;
        }
        if (got == 0)
            break;
        total += static_cast<std::uint32_t>(got);
    }
    return total;
}

std::uint32_t NativeFileStream::Write(const void* source, std::uint32_t count)
{
    if (count == 0)
        return 0;
    if (!source)
        ThrowNullPointerException("source");
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    const bool replacing = !m_temporaryPath.empty();
    std::uint32_t total = 0;
    while (total < count)
    {
        // A replacing write goes in steps, each followed by the start of its writeback.
        std::uint32_t step = count - total;
        if (replacing)
            step = std::min(step, kWritebackStep - m_unsubmitted);
        const ssize_t put = ::write(m_descriptor, bytes + total, step);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            m_error = true;
            return 0;
        }
        total += static_cast<std::uint32_t>(put);
        if (replacing && (m_unsubmitted += static_cast<std::uint32_t>(put)) >= kWritebackStep)
        {
            // Only a hint (the flush at the close still waits for every byte and reports errors):
            // the whole file's dirty pages that are not yet being written.
            ::sync_file_range(m_descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
            m_unsubmitted = 0;
        }
    }
    return total;
}

std::int64_t NativeFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    int whence = SEEK_SET;
    switch (origin)
    {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
        whence = SEEK_CUR;
        break;
    case SeekOrigin::End:
        whence = SEEK_END;
        break;
    default:
        throw std::invalid_argument("origin: Invalid argument.");
    }
    const off_t position = ::lseek(m_descriptor, static_cast<off_t>(offset), whence);
    if (position < 0)
    {
        m_error = true;
        return 0;
    }
    return position;
}

std::uint32_t NativeFileStream::GetAccess() const
{
    return m_access;
}

std::int64_t NativeFileStream::GetLength()
{
    struct stat status
    {
    };
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return -1;
    return status.st_size;
}

std::int64_t NativeFileStream::GetPosition()
{
    if (m_descriptor < 0)
        return -1;
    const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
    return position < 0 ? -1 : position;
}

void NativeFileStream::ClearError()
{
    m_error = false;
}

bool NativeFileStream::HasError() const
{
    return m_error;
}

bool NativeFileStream::HasMore()
{
    const std::int64_t position = GetPosition();
    const std::int64_t length = GetLength();
    return position >= 0 && length >= 0 && position < length;
}

void NativeFileStream::Close()
{
    if (m_descriptor < 0)
        return;
    if (m_temporaryPath.empty())
    {
        ::close(m_descriptor);
        m_descriptor = -1;
        return;
    }
    const bool flushed = ::fsync(m_descriptor) == 0;
    const bool closed = ::close(m_descriptor) == 0;
    m_descriptor = -1;
    if (!m_error && flushed && closed)
    {
        // The file being replaced stays open across the rename, so the freeing of its blocks
        // happens at a later close on the closer's thread rather than inside the rename. A path
        // descriptor opens nothing (no read permission needed, a FIFO does not block).
        const int replaced = ::open(m_targetPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const bool renamed = ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) == 0;
        if (replaced >= 0)
        {
            if (renamed)
                DescriptorCloser::Close(replaced);
            else
                ::close(replaced);
        }
        if (renamed)
        {
            m_temporaryPath.clear();
            return;
        }
    }
    m_error = true;
    Discard();
}

void NativeFileStream::Flush()
{
    if (m_descriptor >= 0)
        ::fsync(m_descriptor);
}

} // namespace Corvanth
