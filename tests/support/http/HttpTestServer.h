#pragma once
// A loopback HTTP(S) server for transfer tests, on libevent's evhttp: serves the files of a
// folder and answers chosen paths with chosen statuses, slow, split or stalled bodies. Its event
// loop runs on a thread of its own; the setters may be called from the test thread at any time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct event_base;
struct evhttp;
struct evhttp_request;
struct evhttp_connection;
struct ssl_ctx_st;

namespace Corvanth::Testing
{

class HttpTestServer
{
public:
    // How one path is answered instead of from the folder.
    struct Reply
    {
        int status = 200;
        std::string body;
        // 0 sends the body in one write; otherwise in writes of this many bytes, delay apart.
        std::size_t chunkSize = 0;
        std::chrono::milliseconds delay{0};
        // Sends only the first chunk, then nothing more while the connection stays open.
        bool stallAfterFirstChunk = false;
        // False sends the body in chunked encoding, without a length.
        bool announceLength = true;
    };

    struct Request
    {
        std::string method;
        std::string uri;
        std::string body;
        std::map<std::string, std::string> headers;
    };

    // Plain HTTP on 127.0.0.1, serving the files below root.
    explicit HttpTestServer(std::filesystem::path root);
    // HTTPS: a test CA and a server certificate for 127.0.0.1 are made by the openssl tool in
    // certFolder, the CA as "cacert.pem".
    HttpTestServer(std::filesystem::path root, const std::filesystem::path& certFolder);
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;
    ~HttpTestServer();

    std::uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path (https for the HTTPS server); path starts with "/".
    std::string Url(const std::string& path) const;

    void SetReply(const std::string& path, const Reply& reply);
    // Files below root are served in writes of chunkSize bytes, delay apart.
    void SplitFiles(std::size_t chunkSize, std::chrono::milliseconds delay);
    std::vector<Request> Requests() const;

    // Makes the CA and server certificate files in folder (cacert.pem, server.pem, server.key).
    static void MakeCertificates(const std::filesystem::path& folder);

private:
    struct Sending;

    void Start(ssl_ctx_st* tls);
    static void OnRequest(evhttp_request* request, void* self);
    void Answer(evhttp_request* request);
    void SendNext(Sending* sending);
    static void OnTimer(int, short, void* sending);
    static void OnConnectionClosed(evhttp_connection*, void* sending);
    void Finish(Sending* sending);

    std::filesystem::path m_root;
    bool m_https = false;
    ssl_ctx_st* m_tls = nullptr;
    event_base* m_base = nullptr;
    evhttp* m_http = nullptr;
    std::uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::map<std::string, Reply> m_replies;
    std::size_t m_fileChunkSize = 0;
    std::chrono::milliseconds m_fileDelay{0};
    std::vector<Request> m_requests;
    // Replies being written out piece by piece; owned by the event thread.
    std::vector<std::unique_ptr<Sending>> m_sending;
};

} // namespace Corvanth::Testing
