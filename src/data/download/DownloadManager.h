#pragma once
// Drives any number of concurrent HTTP(S) transfers over one multi handle of the transfer
// library; the owner polls it from its own loop, and every callback of a request runs inside
// Poll on the polling thread.

#include "DownloadRequest.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace Corvanth::Patcher
{

class DownloadManager
{
public:
    // An in-memory output (a MemoryStream) never grows past this: such a body fails with
    // WriteFailed as soon as it would.
    static constexpr std::int64_t kMaxMemoryOutput = 64 * 1024 * 1024;
    static constexpr std::size_t kWindowSize = 65536;

    DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;
    // Abandons the transfers still running without calling back.
    ~DownloadManager();

    void Add(const std::shared_ptr<DownloadRequest>& request);
    // Waits up to the time-out for activity, lets the transfers work and reports each finished
    // one exactly once through its completion callback.
    void Poll(long seconds, long microseconds);
    std::size_t GetActiveCount() const { return m_downloads.size(); }

    // The transfer library's global start-up and clean-up, for PatchLibrary.
    static void StartTransferLibrary();
    static void StopTransferLibrary();

    class Download;

private:
    void RethrowCallbackFailure();

    void* m_multi = nullptr;
    std::map<void*, std::shared_ptr<Download>> m_downloads;
};

} // namespace Corvanth::Patcher
