#pragma once
// A file on disk as a Stream. A create-or-truncate open writes a temporary file beside the target
// and renames it over the target only at an explicit Close after error-free writes; a stream
// released without that Close (a writer that failed half-way, or unwinding) removes the temporary
// file and leaves the old one. Used by one thread at a time.

#include "Stream.h"

#include <filesystem>
#include <string>

namespace Corvanth
{

class NativeFileStream : public Stream
{
public:
    // What a read-only open does when the file is not there.
    enum class IfMissing
    {
        Throw,
        // The stream stays closed (IsOpen false) and nothing is printed; only a file or folder
        // that does not exist counts, every other failure still throws.
        StayClosed,
    };

    // Throws std::invalid_argument "access: Invalid access mode." for a mode with both low bits
    // clear, and, after "File not found! <text>" on standard error, FileNotFoundException for
    // text when the file cannot be opened.
    NativeFileStream(const std::filesystem::path& path, std::uint32_t access, const std::string& text,
                     IfMissing ifMissing = IfMissing::Throw);
    ~NativeFileStream() override;

    // False only after a read-only open of a missing file with IfMissing::StayClosed.
    bool IsOpen() const { return m_descriptor >= 0; }

    std::size_t GetSize() const override;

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
    // For a replacing write this commits: a failed flush or rename sets the error flag and keeps
    // the old file.
    void Close() override;
    void Flush() override;

private:
    // Drops a replacing write that was never committed.
    void Discard() noexcept;

    std::uint32_t m_access;
    bool m_error = false;
    int m_descriptor = -1;
    // Set while a replacing write goes to a temporary file.
    std::filesystem::path m_targetPath;
    std::filesystem::path m_temporaryPath;
    // Bytes of a replacing write whose writeback has not been started yet.
    std::uint32_t m_unsubmitted = 0;
};

} // namespace Corvanth
