/*
 * Holds the settings of one transfer, which DownloadManager reads partly once, when the transfer
 * is added, and partly while it runs. URL, credentials, POST body and time-outs must therefore be
 * set before Add. The callback owners are raw pointers and must stay valid as long as a callback
 * can come.
 */
#include "DownloadRequest.h"

namespace Corvanth::Patcher
{

DownloadRequest::DownloadRequest() = default;

DownloadRequest::~DownloadRequest() = default;

void DownloadRequest::SetCompletionCallback(CompletionCallback callback, void* owner)
{
    m_completion = callback;
    m_completionOwner = owner;
}

void DownloadRequest::SetProgressCallback(ProgressCallback callback, void* owner)
{
    m_progress = callback;
    m_progressOwner = owner;
}

void DownloadRequest::SetDisplayName(const std::string& name)
{
    m_displayName = name;
}

void DownloadRequest::SetCredentials(const std::string& credentials)
{
    m_credentials = credentials;
}

void DownloadRequest::SetOutput(const RefPtr<Stream>& output)
{
    m_output = output;
}

void DownloadRequest::SetUrl(const std::string& url)
{
    m_url = url;
}

void DownloadRequest::SetCompression(DownloadCompression compression)
{
    m_compression = compression;
}

void DownloadRequest::SetUserAgent(const std::string& agent)
{
    m_userAgent = agent;
}

void DownloadRequest::DisableCaBundle()
{
    m_useCaBundle = false;
}

// Null and empty differ: a null pointer removes the body, while a valid pointer with size 0 stores
// an empty one and HasPostData stays true.
void DownloadRequest::SetPostData(const void* data, std::size_t size)
{
    if (!data)
    {
        m_postData.reset();
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_postData.emplace(bytes, bytes + size);
}

const std::vector<std::uint8_t>& DownloadRequest::GetPostData() const
{
    // A shared empty vector, so that the returned reference is valid without a body.
    static const std::vector<std::uint8_t> kNone;
    return m_postData ? *m_postData : kNone;
}

void DownloadRequest::SetTimeouts(long connectSeconds, long lowSpeedBytesPerSecond, long lowSpeedSeconds)
{
    m_connectTimeoutSeconds = connectSeconds;
    m_lowSpeedBytesPerSecond = lowSpeedBytesPerSecond;
    m_lowSpeedSeconds = lowSpeedSeconds;
}

} // namespace Corvanth::Patcher
