#pragma once
// The description of one HTTP(S) transfer: where from, what to send, where the body goes and
// whom to tell. Shared by its creator and the running transfer; used on the polling thread.

#include "core/RefCounted.h"
#include "data/stream/Stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Corvanth::Patcher
{

enum class DownloadResult : int
{
    Done = 0,
    Failed = 1,
    ConnectFailed = 2,
    HostNotResolved = 3,
    HttpError = 4,
    WriteFailed = 5,
    NotFound = 6,
    DataCorrupt = 7,
    OutOfMemory = 8,
};

enum class DownloadCompression : int
{
    None = 0,
    BZip2 = 1,
};

class DownloadRequest
{
public:
    // detail: the transfer library's error code for Failed, the status for HttpError, else 0.
    using CompletionCallback = void (*)(DownloadRequest& request, void* owner, DownloadResult result,
                                        long detail);
    // total: the length the server announced, -1 when it announced none.
    using ProgressCallback = void (*)(DownloadRequest& request, void* owner, std::int64_t received,
                                      std::int64_t total);

    static constexpr long kDefaultConnectTimeoutSeconds = 30;
    static constexpr long kDefaultLowSpeedBytesPerSecond = 1;
    static constexpr long kDefaultLowSpeedSeconds = 60;

    DownloadRequest();
    DownloadRequest(const DownloadRequest&) = delete;
    DownloadRequest& operator=(const DownloadRequest&) = delete;
    ~DownloadRequest();

    void SetCompletionCallback(CompletionCallback callback, void* owner);
    CompletionCallback GetCompletionCallback() const { return m_completion; }
    void* GetCompletionOwner() const { return m_completionOwner; }
    void SetProgressCallback(ProgressCallback callback, void* owner);
    ProgressCallback GetProgressCallback() const { return m_progress; }
    void* GetProgressOwner() const { return m_progressOwner; }

    void SetDisplayName(const std::string& name);
    const std::string& GetDisplayName() const { return m_displayName; }
    // "user:password"; empty sends no credentials.
    void SetCredentials(const std::string& credentials);
    const std::string& GetCredentials() const { return m_credentials; }
    // The decompressed body is written here; the request holds a reference.
    void SetOutput(const RefPtr<Stream>& output);
    const RefPtr<Stream>& GetOutput() const { return m_output; }
    // The default names the patcher.
    void SetUserAgent(const std::string& agent);
    const std::string& GetUserAgent() const { return m_userAgent; }
    void SetUrl(const std::string& url);
    const std::string& GetUrl() const { return m_url; }
    void SetCompression(DownloadCompression compression);
    DownloadCompression GetCompression() const { return m_compression; }
    // Verification then trusts only "cacert.pem" of the working directory; without it, the
    // system's certificates. The server is verified either way.
    void DisableCaBundle();
    bool UsesCaBundle() const { return m_useCaBundle; }
    // Copies the bytes; a null pointer clears them. With data the transfer is a POST.
    void SetPostData(const void* data, std::size_t size);
    bool HasPostData() const { return m_postData.has_value(); }
    const std::vector<std::uint8_t>& GetPostData() const;

    // A transfer that cannot connect within connectSeconds, or that receives less than
    // bytesPerSecond for lowSpeedSeconds, fails instead of hanging.
    void SetTimeouts(long connectSeconds, long lowSpeedBytesPerSecond, long lowSpeedSeconds);
    long GetConnectTimeoutSeconds() const { return m_connectTimeoutSeconds; }
    long GetLowSpeedBytesPerSecond() const { return m_lowSpeedBytesPerSecond; }
    long GetLowSpeedSeconds() const { return m_lowSpeedSeconds; }

private:
    CompletionCallback m_completion = nullptr;
    void* m_completionOwner = nullptr;
    ProgressCallback m_progress = nullptr;
    void* m_progressOwner = nullptr;
    std::string m_displayName;
    std::string m_credentials;
    RefPtr<Stream> m_output;
    std::string m_url;
    std::string m_userAgent = "Corvanth Patcher 1.1";
    DownloadCompression m_compression = DownloadCompression::None;
    bool m_useCaBundle = true;
    std::optional<std::vector<std::uint8_t>> m_postData;
    long m_connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    long m_lowSpeedBytesPerSecond = kDefaultLowSpeedBytesPerSecond;
    long m_lowSpeedSeconds = kDefaultLowSpeedSeconds;
};

} // namespace Corvanth::Patcher
