/*
 * Runs the download manager against a local HTTP or HTTPS server and checks what each request
 * reports. A request carries its URL, options, callbacks and output stream; it is added to a
 * manager, and repeated polling moves the transfer forward and fires the callbacks. A recorder
 * stores those calls, so a test can compare the exact list of completions and thereby catch a
 * missing or doubled report. Covered are plain and bzip2 bodies, HTTP statuses, transfer errors,
 * the memory cap, timeouts, abandoned transfers and certificate checks. With a failed transfer the
 * detail number is libcurl's error code.
 */
#include "data/download/DownloadManager.h"

#include "data/stream/MemoryStream.h"
#include "data/download/PatchLibrary.h"
#include "support/TempDir.h"
#include "support/http/HttpTestServer.h"
#include "support/http/ToolProcess.h"

#include <arpa/inet.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Corvanth::Patcher
{
namespace
{

using Testing::HttpTestServer;
using Testing::RunToolOrFail;
using Testing::TempDir;

// What one request was told, in order.
struct Recorder
{
    std::vector<std::pair<DownloadResult, long>> completions;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;

    // The callbacks are plain function pointers, so the recorder travels as the untyped owner
    // pointer and is cast back here. It has to stay alive for as long as the transfer can report.
    static void OnComplete(DownloadRequest&, void* owner, DownloadResult result, long detail)
    {
        static_cast<Recorder*>(owner)->completions.emplace_back(result, detail);
    }
    static void OnProgress(DownloadRequest&, void* owner, std::int64_t received, std::int64_t total)
    {
        static_cast<Recorder*>(owner)->progress.emplace_back(received, total);
    }
};

// Adds one character per step, so the result has exactly count bytes. The "- 1" keeps the array's
// terminating zero from being picked, and the fixed seed makes the text repeatable.
std::string TextBytes(std::size_t count, unsigned seed)
{
    static const char kWords[] = "velmor patch manifest server license change log ";
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < count)
        text += kWords[random() % (sizeof kWords - 1)];
    return text;
}

std::string Bzip2(const std::string& bytes)
{
    return RunToolOrFail({"bzip2", "-c"}, bytes);
}

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which asks the kernel to choose a free one; getsockname then
    // tells which it was. Closing the socket without listening leaves a port where a connection
    // attempt is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class DownloadManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PatchLibrary::Initialize(); }
    static void TearDownTestSuite() { PatchLibrary::Release(); }

    std::shared_ptr<DownloadRequest> MakeRequest(const std::string& url, Recorder& recorder,
                                                 DownloadCompression compression = DownloadCompression::None)
    {
        auto request = std::make_shared<DownloadRequest>();
        request->SetUrl(url);
        request->SetCompression(compression);
        request->SetCompletionCallback(&Recorder::OnComplete, &recorder);
        request->SetProgressCallback(&Recorder::OnProgress, &recorder);
        // Each request gets a new empty stream, so Output() shows the body of the request made
        // last. A test that wants to prepare the stream must do so after this call.
        m_output = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>());
        request->SetOutput(m_output);
        return request;
    }

    // Polls until every transfer is over; bounded to about 30 seconds.
    static void RunAll(DownloadManager& manager)
    {
        // 3000 rounds of about 10 ms make up the bound. A transfer that hangs then shows as a
        // failed expectation on the active count instead of blocking the test run.
        for (int round = 0; round < 3000 && manager.GetActiveCount() > 0; ++round)
            manager.Poll(0, 10000);
        EXPECT_EQ(manager.GetActiveCount(), 0u);
    }

    // The request points at the local recorder, so the result is returned only after RunAll has
    // let the transfer finish. The manager is declared later and is therefore destroyed before the
    // recorder.
    Recorder Fetch(const std::string& url, DownloadCompression compression = DownloadCompression::None)
    {
        Recorder recorder;
        DownloadManager manager;
        manager.Add(MakeRequest(url, recorder, compression));
        RunAll(manager);
        return recorder;
    }

    std::string Output() const
    {
        RefPtr<MemoryBuffer> buffer = m_output->GetBuffer();
        return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
    }

    TempDir m_root;
    RefPtr<MemoryStream> m_output;
};

using Completions = std::vector<std::pair<DownloadResult, long>>;

TEST_F(DownloadManagerTest, FetchesFileWithProgressFromZero)
{
    std::string bytes = TextBytes(200000, 1);
    m_root.WriteFile("Change Log.txt", bytes);
    HttpTestServer server(m_root.Path());
    Recorder recorder = Fetch(server.Url("/Change%20Log.txt"));

    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Done, 0}}));
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 bytes.
    EXPECT_TRUE(Output() == bytes);
    ASSERT_GE(recorder.progress.size(), 2u);
    // The first report comes before the size is known, hence zero for both numbers; the last has
    // received and total at 200000.
    EXPECT_EQ(recorder.progress.front(), std::make_pair(std::int64_t(0), std::int64_t(0)));
    EXPECT_EQ(recorder.progress.back(),
              std::make_pair(std::int64_t(bytes.size()), std::int64_t(bytes.size())));

    std::vector<HttpTestServer::Request> requests = server.Requests();
    // One entry means the file was fetched without a probe or a repeated request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers["user-agent"], "Corvanth Patcher 1.1");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
}

TEST_F(DownloadManagerTest, BodyWithoutLengthReportsTotalMinusOne)
{
    HttpTestServer server(m_root.Path());
    HttpTestServer::Reply chunked;
    chunked.body = TextBytes(5000, 7);
    // Without an announced length the total cannot be known, and -1 stands for that. The received
    // count still runs up to the full 5000 bytes.
    chunked.announceLength = false;
    server.SetReply("/chunked", chunked);
    Recorder recorder = Fetch(server.Url("/chunked"));
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_TRUE(Output() == chunked.body);
    ASSERT_GE(recorder.progress.size(), 2u);
    EXPECT_EQ(recorder.progress.back(), std::make_pair(std::int64_t(5000), std::int64_t(-1)));
}

TEST_F(DownloadManagerTest, Bzip2BodyInOneByteWritesDecompressesLikeOneBlock)
{
    std::string bytes = TextBytes(600, 2);
    m_root.WriteFile("Installation.xml.bz2", Bzip2(bytes));
    HttpTestServer server(m_root.Path());

    // The unsplit fetch is the baseline; its number of progress reports is compared with that of
    // the split fetch below.
    Recorder whole = Fetch(server.Url("/Installation.xml.bz2"), DownloadCompression::BZip2);
    EXPECT_EQ(whole.completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_TRUE(Output() == bytes);

    // From here on the server sends files one byte at a time, so the decompressor has to carry its
    // state from one block to the next.
    server.SplitFiles(1, std::chrono::milliseconds(1));
    Recorder split = Fetch(server.Url("/Installation.xml.bz2"), DownloadCompression::BZip2);
    EXPECT_EQ(split.completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_TRUE(Output() == bytes);
    // Many separate small blocks reached the decompressor.
    EXPECT_GT(split.progress.size(), whole.progress.size() + 50);
}

TEST_F(DownloadManagerTest, StatusesMapToResults)
{
    HttpTestServer server(m_root.Path());
    server.SetReply("/broken", {500, "<html>broken</html>"});
    server.SetReply("/forbidden", {403, "no"});
    struct Case
    {
        std::string path;
        DownloadCompression compression;
        Completions expected;
    };
    // Status 404 has a result of its own with detail 0, while 403 and 500 share HttpError and pass
    // the status on as the detail. In each case the error page must stay out of the output.
    const Case cases[] = {
        {"/missing.bz2", DownloadCompression::None, {{DownloadResult::NotFound, 0}}},
        // The server's error page is not fed to the decompressor: the status is what counts.
        {"/missing.bz2", DownloadCompression::BZip2, {{DownloadResult::NotFound, 0}}},
        {"/broken", DownloadCompression::BZip2, {{DownloadResult::HttpError, 500}}},
        {"/forbidden", DownloadCompression::None, {{DownloadResult::HttpError, 403}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.path);
        Recorder recorder = Fetch(server.Url(test.path), test.compression);
        EXPECT_EQ(recorder.completions, test.expected);
        EXPECT_EQ(Output(), "");
    }
}

TEST_F(DownloadManagerTest, TransferFailuresMapToResults)
{
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x").completions,
              (Completions{{DownloadResult::ConnectFailed, 0}}));
    // Only HTTP(S) may be fetched, whatever a document names.
    EXPECT_EQ(Fetch("file:///etc/hostname").completions, (Completions{{DownloadResult::Failed, 1}}));
    EXPECT_EQ(Output(), "");
}

TEST_F(DownloadManagerTest, CorruptBzip2IsReportedExactlyOnce)
{
    std::string bytes = TextBytes(50000, 3);
    std::string compressed = Bzip2(bytes);
    m_root.WriteFile("trailing.bz2", compressed + "extra");
    m_root.WriteFile("truncated.bz2", compressed.substr(0, compressed.size() - 10));
    m_root.WriteFile("plain.bz2", bytes);
    HttpTestServer server(m_root.Path());
    // One file has bytes after a complete stream, the other is not bzip2 at all. The list must
    // hold a single entry, so the transfer error that follows a rejected block may not add a
    // second report.
    for (const char* path : {"/trailing.bz2", "/plain.bz2"})
    {
        SCOPED_TRACE(path);
        Recorder recorder = Fetch(server.Url(path), DownloadCompression::BZip2);
        EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::DataCorrupt, 0}}));
    }
    // A stream that stops short ended early, like a body shorter than its length (CURLE_PARTIAL_FILE).
    EXPECT_EQ(Fetch(server.Url("/truncated.bz2"), DownloadCompression::BZip2).completions,
              (Completions{{DownloadResult::Failed, 18}}));
    // Extra bytes in a later block than the end of the stream count the same.
    m_root.WriteFile("late.bz2", compressed + std::string(1000, 'x'));
    // The block size equals the length of the compressed data, so the first block ends exactly
    // with the stream and the extra bytes arrive about 20 ms later.
    server.SplitFiles(compressed.size(), std::chrono::milliseconds(20));
    EXPECT_EQ(Fetch(server.Url("/late.bz2"), DownloadCompression::BZip2).completions,
              (Completions{{DownloadResult::DataCorrupt, 0}}));
}

TEST_F(DownloadManagerTest, UnknownCompressionThrowsFromPoll)
{
    m_root.WriteFile("file.txt", "content");
    HttpTestServer server(m_root.Path());
    Recorder recorder;
    DownloadManager manager;
    // The cast makes a value outside the ones the code handles, which is a programming error and
    // not a download result.
    manager.Add(MakeRequest(server.Url("/file.txt"), recorder, static_cast<DownloadCompression>(2)));
    std::string error;
    // RunAll is not used because Poll is expected to throw. The loop stops at the first exception
    // and keeps its text.
    for (int round = 0; round < 1000 && manager.GetActiveCount() > 0 && error.empty(); ++round)
    {
        try
        {
            manager.Poll(0, 10000);
        }
        catch (const std::logic_error& failure)
        {
            error = failure.what();
        }
    }
    EXPECT_EQ(error, "Unknown compression.");
    // The throwing transfer must also be gone from the manager, or later polls would meet it
    // again. Its completion callback is not called, since the exception is the report.
    EXPECT_EQ(manager.GetActiveCount(), 0u);
    EXPECT_TRUE(recorder.completions.empty());
}

TEST_F(DownloadManagerTest, PostDataAndCredentialsAreSent)
{
    HttpTestServer server(m_root.Path());
    server.SetReply("/upgrade", {200, "thanks"});
    Recorder recorder;
    DownloadManager manager;
    auto request = MakeRequest(server.Url("/upgrade"), recorder);
    // The length is given because the text holds a zero byte: without it the string would end
    // after the 9 characters of "account=a". The body must reach the server with all 15 bytes.
    const std::string body("account=a\0b&x=1", 15);
    request->SetPostData(body.data(), body.size());
    request->SetCredentials("user:secret");
    manager.Add(request);
    RunAll(manager);
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_EQ(Output(), "thanks");

    // A null pointer with length zero takes the POST data away again. The transfer is already
    // over, so the request recorded by the server is unaffected.
    request->SetPostData(nullptr, 0);
    EXPECT_FALSE(request->HasPostData());
    std::vector<HttpTestServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].headers["authorization"], "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(DownloadManagerTest, FailedOutputEndsTheTransferOnce)
{
    m_root.WriteFile("file.txt", TextBytes(1000, 4));
    HttpTestServer server(m_root.Path());
    Recorder recorder;
    DownloadManager manager;
    auto request = MakeRequest(server.Url("/file.txt"), recorder);
    // Position 10 lies outside the still empty stream, so the output is in its error state before
    // the first byte arrives. The transfer must end as a write failure, reported once.
    m_output->Seek(10, SeekOrigin::Begin);
    ASSERT_TRUE(m_output->HasError());
    manager.Add(request);
    RunAll(manager);
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::WriteFailed, 0}}));
}

TEST_F(DownloadManagerTest, InMemoryOutputIsCappedAtSixtyFourMebibytes)
{
    // Zero bytes compress to very little, so a small download grows to one byte over the cap. The
    // limit therefore has to apply to the decompressed output, not to the bytes received.
    m_root.WriteFile("huge.bz2", Bzip2(std::string(DownloadManager::kMaxMemoryOutput + 1, '\0')));
    m_root.WriteFile("limit.bz2", Bzip2(std::string(DownloadManager::kMaxMemoryOutput, '\0')));
    HttpTestServer server(m_root.Path());
    EXPECT_EQ(Fetch(server.Url("/huge.bz2"), DownloadCompression::BZip2).completions,
              (Completions{{DownloadResult::WriteFailed, 0}}));
    // Exactly the maximum is still accepted, which fixes the limit as inclusive.
    EXPECT_EQ(Fetch(server.Url("/limit.bz2"), DownloadCompression::BZip2).completions,
              (Completions{{DownloadResult::Done, 0}}));
    EXPECT_EQ(m_output->GetLength(), DownloadManager::kMaxMemoryOutput);
}

TEST_F(DownloadManagerTest, SlowBodyCompletesAndStalledBodyTimesOut)
{
    HttpTestServer server(m_root.Path());
    HttpTestServer::Reply slow;
    // 3000 bytes in chunks of 300 make ten sends with 20 ms between them. Slow but steady progress
    // must not count as a stall.
    slow.body = TextBytes(3000, 5);
    slow.chunkSize = 300;
    slow.delay = std::chrono::milliseconds(20);
    server.SetReply("/slow", slow);
    Recorder slowRecorder = Fetch(server.Url("/slow"));
    EXPECT_EQ(slowRecorder.completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_EQ(Output(), slow.body);
    // Fewer reports than chunks are allowed for, because the network may join neighbouring chunks
    // into one block.
    EXPECT_GE(slowRecorder.progress.size(), 5u);

    HttpTestServer::Reply stalled;
    stalled.body = TextBytes(3000, 6);
    stalled.chunkSize = 100;
    stalled.stallAfterFirstChunk = true;
    server.SetReply("/stalled", stalled);
    Recorder recorder;
    DownloadManager manager;
    auto request = MakeRequest(server.Url("/stalled"), recorder);
    request->SetTimeouts(5, 1000, 1);
    manager.Add(request);
    RunAll(manager);
    // 28 is libcurl's code for a timeout. The 100 bytes that came before the stall stay in the
    // output, so a failed transfer does not clear what it has written.
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Failed, 28}}));
    EXPECT_EQ(Output(), stalled.body.substr(0, 100));
}

TEST_F(DownloadManagerTest, ConnectionThatNeverOpensTimesOut)
{
    // A listener whose accept queue is full drops further handshakes, so connecting hangs.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // With a backlog of 0 Linux still lets one finished connection wait. The filler takes that
    // place and is never accepted, so it has to stay open until the transfer has timed out.
    ASSERT_EQ(listen(listener, 0), 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    Recorder recorder;
    DownloadManager manager;
    auto request =
        MakeRequest("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x", recorder);
    request->SetTimeouts(1, 1, 60);
    manager.Add(request);
    RunAll(manager);
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Failed, 28}}));
    close(filler);
    close(listener);
}

TEST_F(DownloadManagerTest, DestroyingTheManagerAbandonsTransfersSilently)
{
    HttpTestServer server(m_root.Path());
    HttpTestServer::Reply stalled;
    stalled.body = "abcdef";
    // The server sends just "a" and then goes quiet, which keeps the transfer open for as long as
    // the test needs it.
    stalled.chunkSize = 1;
    stalled.stallAfterFirstChunk = true;
    server.SetReply("/stalled", stalled);
    Recorder recorder;
    {
        DownloadManager manager;
        manager.Add(MakeRequest(server.Url("/stalled"), recorder));
        // Polls until the first byte is in the output, so that the manager is destroyed in the
        // middle of a transfer and not before it has begun.
        for (int round = 0; round < 500 && Output().empty(); ++round)
            manager.Poll(0, 10000);
        EXPECT_EQ(manager.GetActiveCount(), 1u);
    }
    EXPECT_EQ(Output(), "a");
    // The recorder lives outside the inner block, so a callback made by the manager's destructor
    // would be seen here.
    EXPECT_TRUE(recorder.completions.empty());
}

// The working directory holds "cacert.pem" while a test runs.
class DownloadManagerHttpsTest : public DownloadManagerTest
{
protected:
    // The bundle is found by a relative name, so the test has to run inside the certificate
    // directory. The working directory belongs to the whole process, which is why the old one is
    // kept for TearDown.
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_certs.Path());
    }
    // Runs before the members are destroyed, so the process has left the directory by the time
    // m_certs goes away.
    void TearDown() override { std::filesystem::current_path(m_previous); }

    TempDir m_certs;
    std::filesystem::path m_previous;
};

TEST_F(DownloadManagerHttpsTest, VerifiesTheServerAgainstTheBundle)
{
    m_root.WriteFile("servers.xml", "<Servers/>");
    // The second argument makes this an HTTPS server whose certificates live in the working
    // directory, where the manager finds the matching bundle.
    HttpTestServer server(m_root.Path(), m_certs.Path());
    EXPECT_EQ(Fetch(server.Url("/servers.xml")).completions, (Completions{{DownloadResult::Done, 0}}));
    EXPECT_EQ(Output(), "<Servers/>");

    // Without the bundle only the system's authorities count, and they do not know the test CA.
    Recorder recorder;
    DownloadManager manager;
    auto request = MakeRequest(server.Url("/servers.xml"), recorder);
    request->DisableCaBundle();
    manager.Add(request);
    RunAll(manager);
    // 60 is libcurl's code for a peer certificate that could not be verified.
    EXPECT_EQ(recorder.completions, (Completions{{DownloadResult::Failed, 60}}));

    // A server whose certificate comes from another authority is refused.
    TempDir otherCerts;
    // This server takes its certificates from another directory, while the bundle in the working
    // directory still belongs to the first authority. The connection fails before a body is sent,
    // so the output stays empty.
    HttpTestServer stranger(m_root.Path(), otherCerts.Path());
    EXPECT_EQ(Fetch(stranger.Url("/servers.xml")).completions, (Completions{{DownloadResult::Failed, 60}}));
    EXPECT_EQ(Output(), "");
}

} // namespace
} // namespace Corvanth::Patcher
