// zgfpack: builds a ZGF archive from every file below a folder, each member named by its path
// relative to the folder with "/" separators. For the sample data and for test fixtures.
//
// Every input is checked (readable, name and size within the format) before anything is written;
// the archive is then written to a temporary file beside it, member data streamed in fixed-size
// blocks, and renamed over the old archive only once every byte is on disk. A failed run leaves
// the old archive as it was. The archive itself and its temporary file are never packed.

#include "data/zgf/Zgf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace Corvanth;

namespace
{

struct Input
{
    fs::path path;
    std::string name;
};

// A file known by its device and inode, so that another path to it is recognised too.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    bool Matches(const struct stat& status) const
    {
        return known && status.st_dev == device && status.st_ino == inode;
    }
};

int Fail(const std::string& text)
{
    std::fprintf(stderr, "zgfpack: %s\n", text.c_str());
    return 1;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

// The temporary file in the archive's folder; removed unless it was renamed over the archive.
class TemporaryArchive
{
public:
    explicit TemporaryArchive(const fs::path& archive)
    {
        const fs::path folder = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
        std::string pattern = (folder / ("." + archive.filename().string() + ".zgfpack-XXXXXX")).string();
        m_descriptor = ::mkstemp(pattern.data());
        if (m_descriptor >= 0)
            m_path = pattern;
        else
            m_error = errno;
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;
    ~TemporaryArchive()
    {
        if (m_file)
            std::fclose(m_file);
        else if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    bool IsOpen() const { return m_descriptor >= 0; }
    int GetError() const { return m_error; }
    const fs::path& GetPath() const { return m_path; }
    int GetDescriptor() const { return m_descriptor; }

    std::FILE* OpenStream()
    {
        m_file = ::fdopen(m_descriptor, "w+b");
        return m_file;
    }

    // Flushes, gives the file its final mode and renames it over the archive; false with errno set.
    bool Commit(const fs::path& archive, mode_t mode)
    {
        const bool flushed = std::fflush(m_file) == 0 && ::fsync(m_descriptor) == 0;
        const int flushError = errno;
        const bool closed = std::fclose(m_file) == 0;
        const int closeError = errno;
        m_file = nullptr;
        m_descriptor = -1;
        if (!flushed || !closed)
        {
            errno = !flushed ? flushError : closeError;
            return false;
        }
        if (::chmod(m_path.c_str(), mode) != 0 || ::rename(m_path.c_str(), archive.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    fs::path m_path;
    int m_descriptor = -1;
    int m_error = 0;
    std::FILE* m_file = nullptr;
};

// Every regular file below the folder, except the skipped ones; false with the message of the
// folder that could not be listed. Links to files are packed as files; links to folders are not
// followed.
bool ListInputs(const fs::path& folder, const FileIdentity skipped[2], std::vector<Input>& inputs,
                std::string& message)
{
    std::error_code error;
    // The folder whose listing a failed step was reading: the one being entered, or the current one.
    fs::path listed = folder;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::directory_entry& entry = *it;
        // The entry's own type comes from the listing, so deep trees need no call on the full path.
        const bool link = entry.is_symlink(error);
        bool regular = false;
        if (!error && link)
        {
            const fs::file_status target = entry.status(error);
            if (target.type() == fs::file_type::not_found)
                error.clear();
            regular = fs::is_regular_file(target);
        }
        else if (!error)
            regular = entry.is_regular_file(error);
        const bool directory = !error && !link && !regular && entry.is_directory(error);
        if (error)
        {
            listed = entry.path();
            break;
        }
        listed = directory ? entry.path() : entry.path().parent_path();
        if (!regular)
            continue;
        struct stat status
        {
        };
        if (::stat(entry.path().c_str(), &status) == 0 &&
            (skipped[0].Matches(status) || skipped[1].Matches(status)))
            continue;
        inputs.push_back({entry.path(), entry.path().lexically_relative(folder).generic_string()});
    }
    if (error)
    {
        message = "cannot list " + Quoted(listed) + ": " + error.message();
        return false;
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return true;
}

// Opens an input and checks its size against the format; -1 with the message otherwise.
int OpenInput(const Input& input, std::uint32_t& size, std::string& message)
{
    const int descriptor = ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        message = "cannot read " + Quoted(input.path) + ": " + SystemError(errno);
        return -1;
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
    {
        message = "cannot read " + Quoted(input.path) + ": " + SystemError(errno);
        ::close(descriptor);
        return -1;
    }
    if (static_cast<std::uint64_t>(status.st_size) > kZgfMaxMemberSize)
    {
        message = Quoted(input.path) + " is " + std::to_string(status.st_size) +
                  " bytes; a ZGF member holds at most " + std::to_string(kZgfMaxMemberSize) + " bytes";
        ::close(descriptor);
        return -1;
    }
    size = static_cast<std::uint32_t>(status.st_size);
    return descriptor;
}

// The source of one member's data, block by block.
struct InputSource
{
    int descriptor;
    int error = 0;
    bool endedEarly = false;
};

int ReadInput(void* source, void* buffer, std::uint32_t count)
{
    auto& input = *static_cast<InputSource*>(source);
    auto* bytes = static_cast<char*>(buffer);
    while (count != 0)
    {
        const ssize_t got = ::read(input.descriptor, bytes, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            input.error = errno;
            return -1;
        }
        if (got == 0)
        {
            input.endedEarly = true;
            return -1;
        }
        bytes += got;
        count -= static_cast<std::uint32_t>(got);
    }
    return 0;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zgfpack <folder> <archive.zgf>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path archive = argv[2];

    // The temporary file exists before the listing, so that the listing can leave it out.
    TemporaryArchive temporary(archive);
    if (!temporary.IsOpen())
        return Fail("cannot create a temporary file beside " + Quoted(archive) + ": " +
                    SystemError(temporary.GetError()));
    FileIdentity skipped[2];
    mode_t mode = NewFileMode();
    struct stat status
    {
    };
    if (::fstat(temporary.GetDescriptor(), &status) == 0)
        skipped[0] = {status.st_dev, status.st_ino, true};
    if (::stat(archive.c_str(), &status) == 0)
    {
        skipped[1] = {status.st_dev, status.st_ino, true};
        mode = status.st_mode & 07777;
    }

    std::vector<Input> inputs;
    std::string message;
    if (!ListInputs(folder, skipped, inputs, message))
        return Fail(message);
    if (inputs.size() > 0x40000000u)
        return Fail("too many files for one archive: " + std::to_string(inputs.size()));
    for (const Input& input : inputs)
    {
        if (input.name.size() > kZgfMaxNameLength)
            return Fail("the member name of " + Quoted(input.path) + " is " +
                        std::to_string(input.name.size()) + " bytes; a ZGF member name holds at most " +
                        std::to_string(kZgfMaxNameLength) + " bytes");
        std::uint32_t size = 0;
        const int descriptor = OpenInput(input, size, message);
        if (descriptor < 0)
            return Fail(message);
        ::close(descriptor);
    }

    std::FILE* file = temporary.OpenStream();
    if (!file)
        return Fail("cannot write " + Quoted(temporary.GetPath()) + ": " + SystemError(errno));
    ZgfContext* context = nullptr;
    if (zgf_create(&context) != kZgfOk)
        return Fail("out of memory");
    zgf_use_stdio(context, file);
    // errno right after a failed library call is the reason of its failed write.
    errno = 0;
    int result = zgf_write_begin(context, static_cast<std::uint32_t>(inputs.size()));
    int writeError = errno;
    for (const Input& input : inputs)
    {
        if (result < 0)
            break;
        std::uint32_t size = 0;
        InputSource source{OpenInput(input, size, message)};
        if (source.descriptor < 0)
        {
            zgf_destroy(&context);
            return Fail(message);
        }
        errno = 0;
        result = zgf_write_add_from(context, input.name.c_str(), size, ReadInput, &source);
        writeError = errno;
        ::close(source.descriptor);
        if (source.error != 0 || source.endedEarly)
        {
            zgf_destroy(&context);
            return Fail("cannot read " + Quoted(input.path) + ": " +
                        (source.endedEarly ? std::string("it became shorter while it was packed")
                                           : SystemError(source.error)));
        }
    }
    if (result >= 0)
    {
        errno = 0;
        result = zgf_write_finish(context);
        writeError = errno;
    }
    std::uint32_t collisions = 0;
    zgf_write_collisions(context, &collisions);
    zgf_destroy(&context);
    if (result < 0)
        return Fail("cannot write " + Quoted(temporary.GetPath()) + " (" + std::to_string(result) +
                    "): " + (writeError != 0 ? SystemError(writeError) : std::string("write failed")));
    if (!temporary.Commit(archive, mode))
        return Fail("cannot write " + Quoted(archive) + ": " + SystemError(errno));
    std::printf("%zu members, %u home-slot collisions\n", inputs.size(), collisions);
    return 0;
}
