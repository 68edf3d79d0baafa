#pragma once
// A write-and-read stream over one native file, opened truncated, for downloads into
// "Software Updates/Download". Used by the engine's worker thread only.

#include "data/stream/Stream.h"

#include <filesystem>

namespace Corvanth::Patcher
{

class FileOutputStream : public Stream
{
public:
    // Null when the file cannot be opened.
    static RefPtr<FileOutputStream> Open(const std::filesystem::path& path);
    ~FileOutputStream() override;

    std::uint32_t Read(void* destination, std::uint32_t count) override;
    std::uint32_t Write(const void* source, std::uint32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::uint32_t GetAccess() const override;
    std::int64_t GetLength() override;
    std::int64_t GetPosition() override;
    void ClearError() override;
    bool HasError() const override;
    // The system's error number of the failed write or close; 0 when none failed.
    int GetErrorNumber() const { return m_errorNumber; }
    bool HasMore() override;
    // A failed close marks the stream failed.
    void Close() override;
    void Flush() override;

    explicit FileOutputStream(int descriptor);

private:
    int m_descriptor;
    bool m_error = false;
    int m_errorNumber = 0;
};

} // namespace Corvanth::Patcher
