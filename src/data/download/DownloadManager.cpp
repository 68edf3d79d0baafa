/*
 * Runs HTTP and HTTPS downloads side by side on one cURL multi handle and passes each body,
 * decompressed if asked, to the request's output stream. Add creates a Download and keeps it in
 * m_downloads under its easy handle; Poll then drives cURL, whose data callback leads through
 * OnDataThunk and OnData to WriteOutput. A result comes either from OnData, when writing or
 * decompressing fails, or from Complete, once Poll reads the end of the transfer; m_reported keeps
 * the two from both reporting. An exception raised inside the data callback waits in m_failure
 * until Poll throws it.
 */
#include "DownloadManager.h"

#include "data/stream/MemoryStream.h"

#include <algorithm>
#include <bzlib.h>
#include <curl/curl.h>
#include <exception>
#include <stdexcept>

namespace Corvanth::Patcher
{

// One transfer in progress: its easy handle, its bzip2 state and what it has reported.
class DownloadManager::Download
{
public:
    Download(const std::shared_ptr<DownloadRequest>& request, CURLM* multi);
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    ~Download();

    CURL* GetHandle() const { return m_handle; }
    void Start();
    // Called once the transfer library has finished with the transfer.
    void Complete(CURLcode code, long status);
    std::exception_ptr TakeFailure() { return std::exchange(m_failure, nullptr); }
    bool HasFailure() const { return m_failure != nullptr; }

private:
    static std::size_t OnDataThunk(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t OnData(const char* data, std::size_t size);
    bool WriteOutput(const char* data, std::size_t size);
    // Ends the transfer from the data handler with a result of its own.
    std::size_t Fail(DownloadResult result);
    void Report(DownloadResult result, long detail);
    void ReportProgress(std::int64_t received, std::int64_t total);

    std::shared_ptr<DownloadRequest> m_request;
    CURL* m_handle = nullptr;
    CURLM* m_multi = nullptr;
    bz_stream m_bzip{};
    bool m_bzipReady = false;
    bool m_added = false;
    bool m_streamEnded = false;
    bool m_reported = false;
    // Counts bytes as they arrive, before decompression, so that they compare with the announced
    // content length.
    std::uint64_t m_received = 0;
    std::exception_ptr m_failure;
    char m_window[kWindowSize];
};

// Acquires the easy handle, its place in the multi handle and the bzip2 state in turn. A
// constructor that throws gets no destructor call, so each failing step releases by hand what the
// earlier ones took.
DownloadManager::Download::Download(const std::shared_ptr<DownloadRequest>& request, CURLM* multi)
    : m_request(request), m_multi(multi)
{
    m_handle = curl_easy_init();
    if (!m_handle)
        throw std::runtime_error("Could not initialize cURL easy handle.");
    if (curl_multi_add_handle(m_multi, m_handle) != CURLM_OK)
    {
        curl_easy_cleanup(m_handle);
        throw std::runtime_error("Could not add cURL easy handle.");
    }
    m_added = true;
    if (BZ2_bzDecompressInit(&m_bzip, 1, 0) != BZ_OK)
    {
        curl_multi_remove_handle(m_multi, m_handle);
        curl_easy_cleanup(m_handle);
        throw std::runtime_error("BZip2 failed to initialize.");
    }
    m_bzipReady = true;
}

DownloadManager::Download::~Download()
{
    if (m_bzipReady)
        BZ2_bzDecompressEnd(&m_bzip);
    // cURL requires a handle to leave its multi handle before it is cleaned up. Removal also drops
    // a finished message still queued for it.
    if (m_added)
        curl_multi_remove_handle(m_multi, m_handle);
    curl_easy_cleanup(m_handle);
}

// Copies the transfer settings into the easy handle; the network work begins with the next Poll.
// Output, compression and callbacks are not copied but read from the request whenever they are
// needed.
void DownloadManager::Download::Start()
{
    const DownloadRequest& request = *m_request;
    curl_easy_setopt(m_handle, CURLOPT_URL, request.GetUrl().c_str());
    // No Windows version to name on this platform, so the agent carries no suffix.
    curl_easy_setopt(m_handle, CURLOPT_USERAGENT, request.GetUserAgent().c_str());
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Download::OnDataThunk);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    if (!request.GetCredentials().empty())
        curl_easy_setopt(m_handle, CURLOPT_USERPWD, request.GetCredentials().c_str());
    if (request.UsesCaBundle())
    {
        curl_easy_setopt(m_handle, CURLOPT_CAINFO, "cacert.pem");
        curl_easy_setopt(m_handle, CURLOPT_CAPATH, nullptr);
    }
    if (request.HasPostData())
    {
        const std::vector<std::uint8_t>& body = request.GetPostData();
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // Copies at once, by the size set just before. Without that size cURL would measure the
        // body as text and send 41 00 42 as one byte.
        curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(body.data()));
    }
    // Addresses come from downloaded documents: nothing but HTTP(S), redirects included.
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // A dead or stalled server must end the transfer rather than hold it for ever.
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, request.GetConnectTimeoutSeconds());
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, request.GetLowSpeedBytesPerSecond());
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, request.GetLowSpeedSeconds());
    // The polling thread may be any thread: no signals for name-lookup time-outs.
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    // This first report is made within Add, before the transfer is polled, with a total of 0
    // rather than -1. A callback that throws here makes Add drop the transfer.
    ReportProgress(0, 0);
}

std::size_t DownloadManager::Download::OnDataThunk(char* data, std::size_t size, std::size_t count,
                                                   void* self)
{
    auto* download = static_cast<Download*>(self);
    // Nothing may unwind through the transfer library: a failure is kept for Poll to rethrow.
    try
    {
        return download->OnData(data, size * count);
    }
    catch (...)
    {
        download->m_failure = std::current_exception();
        download->m_reported = true;
        return 0;
    }
}

std::size_t DownloadManager::Download::OnData(const char* data, std::size_t size)
{
    if (m_reported)
        return 0;
    // The body of an error status is the server's page, not the document: it is neither
    // decompressed nor written, so that the status itself is reported.
    long status = 0;
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return size;

    m_received += size;
    curl_off_t length = -1;
    curl_easy_getinfo(m_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);

    switch (m_request->GetCompression())
    {
    case DownloadCompression::None:
        // Cuts the block into windows, so that each count fits the 32-bit argument of Write:
        // 150000 bytes go out as 65536, 65536 and 18928.
        for (std::size_t offset = 0; offset < size; offset += kWindowSize)
            if (!WriteOutput(data + offset, std::min(kWindowSize, size - offset)))
                return Fail(DownloadResult::WriteFailed);
        break;
    case DownloadCompression::BZip2:
    {
        // The body must be a single bzip2 stream, so bytes after its end are corrupt data, whether
        // they come in a later block, as here, or in the same one, as below.
        if (m_streamEnded)
            return Fail(DownloadResult::DataCorrupt);
        m_bzip.next_in = const_cast<char*>(data);
        m_bzip.avail_in = static_cast<unsigned>(size);
        // Decompress until the block is used up and the decompressor holds nothing back.
        for (;;)
        {
            m_bzip.next_out = m_window;
            m_bzip.avail_out = kWindowSize;
            int result = BZ2_bzDecompress(&m_bzip);
            if (result == BZ_DATA_ERROR || result == BZ_DATA_ERROR_MAGIC)
                return Fail(DownloadResult::DataCorrupt);
            if (result == BZ_MEM_ERROR)
                return Fail(DownloadResult::OutOfMemory);
            if (result != BZ_OK && result != BZ_STREAM_END)
                return Fail(DownloadResult::Failed);
            std::size_t produced = kWindowSize - m_bzip.avail_out;
            if (produced > 0 && !WriteOutput(m_window, produced))
                return Fail(DownloadResult::WriteFailed);
            if (result == BZ_STREAM_END)
            {
                m_streamEnded = true;
                if (m_bzip.avail_in > 0)
                    return Fail(DownloadResult::DataCorrupt);
                break;
            }
            // A full window may mean that output is still waiting although the input is used up,
            // so the loop ends when a call leaves room. A block that expands to 100000 bytes fills
            // the window once, then leaves 31072 bytes of it free.
            if (m_bzip.avail_in == 0 && m_bzip.avail_out > 0)
                break;
        }
        break;
    }
    default:
        throw std::logic_error("Unknown compression.");
    }
    ReportProgress(static_cast<std::int64_t>(m_received), static_cast<std::int64_t>(length));
    return size;
}

bool DownloadManager::Download::WriteOutput(const char* data, std::size_t size)
{
    Stream* output = m_request->GetOutput().Get();
    if (!output)
        return false;
    // The end position may equal the limit: at 67108800, 64 more bytes still fit and 65 do not.
    if (dynamic_cast<MemoryStream*>(output) &&
        output->GetPosition() + static_cast<std::int64_t>(size) > kMaxMemoryOutput)
        return false;
    std::uint32_t count = static_cast<std::uint32_t>(size);
    return output->Write(data, count) == count && !output->HasError();
}

// Runs the completion callback while curl_multi_perform is still on the stack, then returns 0 so
// that cURL aborts. The end of the aborted transfer later reaches Complete, which finds m_reported
// set.
std::size_t DownloadManager::Download::Fail(DownloadResult result)
{
    Report(result, 0);
    return 0;
}

void DownloadManager::Download::Report(DownloadResult result, long detail)
{
    // Exactly one report per transfer: the abort that follows a result of our own stays silent.
    if (m_reported)
        return;
    m_reported = true;
    if (DownloadRequest::CompletionCallback callback = m_request->GetCompletionCallback())
        callback(*m_request, m_request->GetCompletionOwner(), result, detail);
}

void DownloadManager::Download::ReportProgress(std::int64_t received, std::int64_t total)
{
    if (DownloadRequest::ProgressCallback callback = m_request->GetProgressCallback())
        callback(*m_request, m_request->GetProgressOwner(), received, total);
}

// Judges the cURL code before the HTTP status, because Poll reads the status just for transfers
// that ended with CURLE_OK. A 404 gives NotFound with detail 0, a 503 gives HttpError with detail
// 503.
void DownloadManager::Download::Complete(CURLcode code, long status)
{
    if (m_reported)
        return;
    if (Stream* output = m_request->GetOutput().Get())
        output->Flush();
    DownloadResult result = DownloadResult::Done;
    long detail = 0;
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        result = DownloadResult::HostNotResolved;
    else if (code == CURLE_COULDNT_CONNECT)
        result = DownloadResult::ConnectFailed;
    else if (code != CURLE_OK)
    {
        result = DownloadResult::Failed;
        detail = static_cast<long>(code);
    }
    else if (status == 404)
        result = DownloadResult::NotFound;
    else if (status != 200)
    {
        result = DownloadResult::HttpError;
        detail = status;
    }
    else if (m_request->GetCompression() == DownloadCompression::BZip2 && !m_streamEnded)
    {
        // A body that stops before the end of its compressed stream ended early, as a body
        // shorter than its announced length does.
        result = DownloadResult::Failed;
        // An empty body with status 200 ends here too, as no stream end was seen.
        detail = static_cast<long>(CURLE_PARTIAL_FILE);
    }
    Report(result, detail);
}

DownloadManager::DownloadManager()
{
    m_multi = curl_multi_init();
    if (!m_multi)
        throw std::runtime_error("Could not initialize cURL multi handle.");
}

DownloadManager::~DownloadManager()
{
    // Each Download takes its handle out of m_multi when destroyed, so the transfers must go
    // before the multi handle does.
    m_downloads.clear();
    curl_multi_cleanup(m_multi);
}

void DownloadManager::Add(const std::shared_ptr<DownloadRequest>& request)
{
    auto download = std::make_shared<Download>(request, m_multi);
    m_downloads[download->GetHandle()] = download;
    try
    {
        download->Start();
    }
    catch (...)
    {
        m_downloads.erase(download->GetHandle());
        throw;
    }
}

void DownloadManager::Poll(long seconds, long microseconds)
{
    // Parts of a millisecond are dropped: 1 second and 500000 microseconds give 1500 ms, while 999
    // microseconds give 0, no wait. The clamp to one day, 86400000 ms, keeps the value within int.
    long long waitMs = static_cast<long long>(seconds) * 1000 + microseconds / 1000;
    waitMs = std::clamp<long long>(waitMs, 0, 24LL * 3600 * 1000);
    int descriptors = 0;
    if (curl_multi_wait(m_multi, nullptr, 0, static_cast<int>(waitMs), &descriptors) != CURLM_OK)
        throw std::runtime_error("Error reading cURL fd_set.");
    int running = 0;
    CURLMcode code;
    do
        code = curl_multi_perform(m_multi, &running);
    while (code == CURLM_CALL_MULTI_PERFORM);
    // Comes before the check of code and before the queue is read, so a stored exception takes
    // precedence and the messages of other finished transfers stay queued for the next Poll.
    RethrowCallbackFailure();
    if (code != CURLM_OK)
        throw std::runtime_error("Error polling cURL multi handle.");

    for (;;)
    {
        int queued = 0;
        CURLMsg* message = curl_multi_info_read(m_multi, &queued);
        if (!message)
        {
            if (queued > 0)
                throw std::runtime_error("Failed to retrieve a cURL message.");
            break;
        }
        if (message->msg != CURLMSG_DONE)
            throw std::runtime_error("Unrecognized CURL message.");
        // Copied out now, because the message is no longer valid once its handle has been removed.
        CURL* handle = message->easy_handle;
        CURLcode result = message->data.result;
        long status = 0;
        if (result == CURLE_OK)
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        auto found = m_downloads.find(handle);
        if (found == m_downloads.end())
            continue;
        // Forgotten before the callback runs, so that the callback may add transfers or throw.
        std::shared_ptr<Download> download = std::move(found->second);
        m_downloads.erase(found);
        download->Complete(result, status);
    }
}

// Drops the failed transfer and throws its exception, one per call. If two transfers fail in the
// same round, the second keeps its exception until the next Poll.
void DownloadManager::RethrowCallbackFailure()
{
    for (auto entry = m_downloads.begin(); entry != m_downloads.end(); ++entry)
    {
        if (!entry->second->HasFailure())
            continue;
        std::exception_ptr failure = entry->second->TakeFailure();
        m_downloads.erase(entry);
        std::rethrow_exception(failure);
    }
}

void DownloadManager::StartTransferLibrary()
{
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        throw std::runtime_error("Could not initialize CURL.");
}

void DownloadManager::StopTransferLibrary()
{
    curl_global_cleanup();
}

} // namespace Corvanth::Patcher
