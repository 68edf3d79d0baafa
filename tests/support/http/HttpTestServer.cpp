/*
 * Answers HTTP or HTTPS requests on a loopback port from a libevent loop on a thread of its own.
 * Each request is recorded, then answered with the reply set for its path or else with a file
 * below the root folder, either in one write or through a Sending that a timer carries forward
 * piece by piece. Callers share the replies, the file splitting and the request log with the loop
 * under m_lock; pending sends need no lock, as they belong to the event thread until the
 * destructor has joined it. The port is known before that thread starts.
 */
#include "support/http/HttpTestServer.h"

#include "support/http/ToolProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <event2/thread.h>
#include <event2/util.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvanth::Testing
{

// One reply being written out in pieces. Its raw address is the argument of both the timer and the
// connection's close callback, so it must not move, and both must be disarmed before it is freed.
struct HttpTestServer::Sending
{
    HttpTestServer* server = nullptr;
    evhttp_request* request = nullptr;
    evhttp_connection* connection = nullptr;
    std::string body;
    // Bytes of body already handed to evhttp. It cannot pass body.size(), because SendNext caps
    // each piece at what is left.
    std::size_t offset = 0;
    std::size_t chunkSize = 1;
    std::chrono::milliseconds delay{0};
    bool stall = false;
    event* timer = nullptr;
};

namespace
{

// evhttp calls this for each accepted connection, with the SSL_CTX given to evhttp_set_bevcb as
// context. The descriptor is -1 because evhttp attaches the accepted socket afterwards, and
// BEV_OPT_CLOSE_ON_FREE ties the SSL object and the socket to the bufferevent's lifetime.
bufferevent* MakeTlsBufferevent(event_base* base, void* context)
{
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context));
    return bufferevent_openssl_socket_new(base, -1, ssl, BUFFEREVENT_SSL_ACCEPTING, BEV_OPT_CLOSE_ON_FREE);
}

// A status without a case still gets a reason phrase: 503 goes out as "503 Status".
const char* ReasonOf(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

HttpTestServer::HttpTestServer(std::filesystem::path root) : m_root(std::move(root))
{
    Start(nullptr);
}

// The certificates are made anew in certFolder, and the context is fully loaded before Start,
// since connections can arrive as soon as the socket is bound.
HttpTestServer::HttpTestServer(std::filesystem::path root, const std::filesystem::path& certFolder)
    : m_root(std::move(root)), m_https(true)
{
    MakeCertificates(certFolder);
    SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
    if (!tls || SSL_CTX_use_certificate_chain_file(tls, (certFolder / "server.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls, (certFolder / "server.key").c_str(), SSL_FILETYPE_PEM) != 1)
    {
        SSL_CTX_free(tls);
        throw std::runtime_error("cannot load the test server certificate");
    }
    m_tls = tls;
    Start(tls);
}

// Works in three steps that build on each other: a self-signed CA, a server key with a signing
// request, and the request signed by that CA. RunToolOrFail throws at the first step that fails.
// The "-nodes" option leaves the keys unencrypted, so that no step asks for a passphrase.
void HttpTestServer::MakeCertificates(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    auto at = [&](const char* name) { return (folder / name).string(); };
    RunToolOrFail({"openssl",
                   "req",
                   "-x509",
                   "-newkey",
                   "ec",
                   "-pkeyopt",
                   "ec_paramgen_curve:prime256v1",
                   "-nodes",
                   "-keyout",
                   at("ca.key"),
                   "-out",
                   at("cacert.pem"),
                   "-days",
                   "2",
                   "-subj",
                   "/CN=Velmor Test CA",
                   "-addext",
                   "basicConstraints=critical,CA:TRUE",
                   "-addext",
                   "keyUsage=critical,keyCertSign,cRLSign"});
    RunToolOrFail({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", at("server.key"), "-out", at("server.csr"), "-subj", "/CN=127.0.0.1"});
    // The extensions are given to the signing step through a file. Clients reach the server by
    // address, and they match an IP address against subjectAltName, so the common name alone would
    // not be enough.
    std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                         << "basicConstraints=CA:FALSE\n"
                                         << "extendedKeyUsage=serverAuth\n";
    RunToolOrFail({"openssl", "x509", "-req", "-in", at("server.csr"), "-CA", at("cacert.pem"), "-CAkey",
                   at("ca.key"), "-CAcreateserial", "-out", at("server.pem"), "-days", "2", "-extfile",
                   at("server.ext")});
}

void HttpTestServer::Start(ssl_ctx_st* tls)
{
    // libevent's locking has to be enabled before the event base is created, or the destructor's
    // loopbreak from another thread would act on a base without locks. The static makes this
    // happen once per process.
    static const int threadsReady = evthread_use_pthreads();
    (void)threadsReady;
    m_base = event_base_new();
    m_http = evhttp_new(m_base);
    if (!m_base || !m_http)
        throw std::runtime_error("cannot create the test server's event loop");
    // evhttp refuses other methods itself, which is why Answer can take whatever is neither GET
    // nor POST for HEAD.
    evhttp_set_allowed_methods(m_http, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD);
    evhttp_set_gencb(m_http, &HttpTestServer::OnRequest, this);
    if (tls)
        evhttp_set_bevcb(m_http, &MakeTlsBufferevent, tls);
    // Port 0 lets the system choose a free port, so servers of parallel tests don't collide.
    // getsockname then reads the chosen number back in network byte order.
    evhttp_bound_socket* bound = evhttp_bind_socket_with_handle(m_http, "127.0.0.1", 0);
    if (!bound)
        throw std::runtime_error("cannot bind the test server to 127.0.0.1");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(evhttp_bound_socket_get_fd(bound), reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, so that the loop thread sees a finished setup. The flag keeps the loop running
    // even when no event is pending; it ends through the destructor's loopbreak.
    m_thread = std::thread([base = m_base] { event_base_loop(base, EVLOOP_NO_EXIT_ON_EMPTY); });
}

HttpTestServer::~HttpTestServer()
{
    // The loop must have stopped and its thread been joined before anything is freed, because the
    // callbacks use m_sending and the evhttp objects without a lock.
    event_base_loopbreak(m_base);
    if (m_thread.joinable())
        m_thread.join();
    // Freeing the server closes its connections, whose close callbacks drop their pending sends.
    evhttp_free(m_http);
    // Sends that are still listed keep their timers, which have to go before the event base they
    // were created on.
    for (auto& sending : m_sending)
        if (sending->timer)
            event_free(sending->timer);
    m_sending.clear();
    event_base_free(m_base);
    SSL_CTX_free(m_tls);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return std::string(m_https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// The path is compared with the decoded request path without its query, so "/a b" also answers
// "/a%20b?x=1". A later call for the same path replaces the reply; a reply already being sent
// keeps its own copy.
void HttpTestServer::SetReply(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[path] = reply;
}

// Affects only files served from the root folder. Replies set with SetReply keep their own chunk
// size and delay.
void HttpTestServer::SplitFiles(std::size_t chunkSize, std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fileChunkSize = chunkSize;
    m_fileDelay = delay;
}

// Returns a copy made under the lock, so the caller can go through it while the loop adds more.
std::vector<HttpTestServer::Request> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void HttpTestServer::OnRequest(evhttp_request* request, void* self)
{
    static_cast<HttpTestServer*>(self)->Answer(request);
}

// Runs on the event thread. It records the request, picks a reply and then takes one of three ways
// out: a file handed over whole, a body sent in one write, or a Sending that outlives this call.
void HttpTestServer::Answer(evhttp_request* request)
{
    Request record;
    switch (evhttp_request_get_command(request))
    {
    case EVHTTP_REQ_GET:
        record.method = "GET";
        break;
    case EVHTTP_REQ_POST:
        record.method = "POST";
        break;
    default:
        record.method = "HEAD";
        break;
    }
    record.uri = evhttp_request_get_uri(request);
    evbuffer* input = evhttp_request_get_input_buffer(request);
    record.body.resize(evbuffer_get_length(input));
    evbuffer_copyout(input, record.body.data(), record.body.size());
    evkeyvalq* headers = evhttp_request_get_input_headers(request);
    for (evkeyval* header = headers->tqh_first; header; header = header->next.tqe_next)
    {
        // Names are lowercased so that tests can look them up whatever case the client used. When
        // a header is repeated, the last value stays.
        std::string name = header->key;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        record.headers[name] = header->value;
    }
    const char* rawPath = evhttp_uri_get_path(evhttp_request_get_evhttp_uri(request));
    // The 0 leaves "+" as it is instead of turning it into a space. The result is allocated with
    // malloc, hence the free below.
    char* decoded = evhttp_uridecode(rawPath ? rawPath : "/", 0, nullptr);
    std::string path = decoded ? decoded : "/";
    std::free(decoded);

    Reply reply;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Logged before any byte of the answer is sent, so a client that has its response will
        // find its request in Requests().
        m_requests.push_back(record);
        auto chosen = m_replies.find(path);
        if (chosen != m_replies.end())
        {
            reply = chosen->second;
            found = true;
        }
        else
        {
            reply.chunkSize = m_fileChunkSize;
            reply.delay = m_fileDelay;
        }
    }

    evbuffer* output = evbuffer_new();
    if (!found)
    {
        // relative_path drops the leading "/"; joined as an absolute path, "/a.txt" would replace
        // m_root instead of extending it.
        std::filesystem::path file = m_root / std::filesystem::path(path).relative_path();
        bool inside = path.find("..") == std::string::npos;
        int fd = inside ? open(file.c_str(), O_RDONLY) : -1;
        struct stat info
        {
        };
        // Refused paths, missing files and anything but a regular file, such as a folder, end here
        // with 404.
        if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        {
            if (fd >= 0)
                close(fd);
            evbuffer_free(output);
            evhttp_send_error(request, 404, "Not Found");
            return;
        }
        // On this way the descriptor passes to the buffer, which closes it when done, so there is
        // no close here. The split way below closes it and reads the file into memory instead.
        if (reply.chunkSize == 0)
        {
            // The kernel copies the file straight to the socket.
            evbuffer_add_file(output, fd, 0, info.st_size);
            evhttp_send_reply(request, 200, "OK", output);
            evbuffer_free(output);
            return;
        }
        close(fd);
        reply.body = ReadWholeFile(file);
    }
    if (reply.chunkSize == 0 && !reply.stallAfterFirstChunk && reply.announceLength)
    {
        evbuffer_add(output, reply.body.data(), reply.body.size());
        evhttp_send_reply(request, reply.status, ReasonOf(reply.status), output);
        evbuffer_free(output);
        return;
    }
    evbuffer_free(output);
    // The length is announced so that a stalled body stays incomplete for the client.
    if (reply.announceLength)
        evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Length",
                          std::to_string(reply.body.size()).c_str());
    // With a Content-Length header already set, evhttp sends the pieces as they are; without one
    // it uses chunked encoding for HTTP/1.1 clients.
    evhttp_send_reply_start(request, reply.status, ReasonOf(reply.status));
    auto sending = std::make_unique<Sending>();
    sending->server = this;
    sending->request = request;
    sending->connection = evhttp_request_get_connection(request);
    sending->body = std::move(reply.body);
    // A stalled or length-free reply without a chunk size is split at half its body: 10 bytes go
    // as 5 and 5, 7 bytes as 3, 3 and 1. The minimum of 1 keeps a one-byte body from being cut
    // into empty pieces forever.
    sending->chunkSize =
        reply.chunkSize == 0 ? std::max<std::size_t>(1, sending->body.size() / 2) : reply.chunkSize;
    sending->delay = reply.delay;
    sending->stall = reply.stallAfterFirstChunk;
    sending->timer = evtimer_new(m_base, &HttpTestServer::OnTimer, sending.get());
    evhttp_connection_set_closecb(sending->connection, &HttpTestServer::OnConnectionClosed, sending.get());
    // The raw pointer is taken before the move empties the unique_ptr. The entry must be in
    // m_sending before SendNext, which may finish and erase it at once.
    Sending* raw = sending.get();
    m_sending.push_back(std::move(sending));
    SendNext(raw);
}

// Sends one piece, then stalls, ends the reply or arms the timer for the next piece. The sending
// may be gone on return, so callers must not touch it afterwards.
void HttpTestServer::SendNext(Sending* sending)
{
    std::size_t count = std::min(sending->chunkSize, sending->body.size() - sending->offset);
    evbuffer* piece = evbuffer_new();
    evbuffer_add(piece, sending->body.data() + sending->offset, count);
    evhttp_send_reply_chunk(sending->request, piece);
    evbuffer_free(piece);
    sending->offset += count;
    // No timer is armed and the reply is not ended. The entry waits until the connection closes or
    // the server is destroyed.
    if (sending->stall)
        return;
    if (sending->offset >= sending->body.size())
    {
        // Cleared first, because a kept-alive connection can outlive this reply and its later
        // close would call back with a freed Sending.
        evhttp_connection_set_closecb(sending->connection, nullptr, nullptr);
        evhttp_send_reply_end(sending->request);
        Finish(sending);
        return;
    }
    timeval wait{};
    // Split into whole seconds and a rest below one million: 1500 ms gives tv_sec 1 and tv_usec
    // 500000. A delay of 0 still goes through the event loop between pieces.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sending->delay).count();
    wait.tv_sec = static_cast<long>(micros / 1000000);
    wait.tv_usec = static_cast<long>(micros % 1000000);
    evtimer_add(sending->timer, &wait);
}

void HttpTestServer::OnTimer(int, short, void* sending)
{
    Sending* self = static_cast<Sending*>(sending);
    self->server->SendNext(self);
}

void HttpTestServer::OnConnectionClosed(evhttp_connection*, void* sending)
{
    Sending* self = static_cast<Sending*>(sending);
    // A client that went away mid-reply leaves the unfinished request detached and ours to free;
    // one still attached is freed with its connection.
    if (!evhttp_request_get_connection(self->request))
        evhttp_request_free(self->request);
    self->server->Finish(self);
}

// Frees the timer and then the Sending itself by erasing its owner from m_sending; the pointer is
// dangling afterwards.
void HttpTestServer::Finish(Sending* sending)
{
    if (sending->timer)
        event_free(sending->timer);
    sending->timer = nullptr;
    auto found =
        std::find_if(m_sending.begin(), m_sending.end(),
                     [sending](const std::unique_ptr<Sending>& entry) { return entry.get() == sending; });
    if (found != m_sending.end())
        m_sending.erase(found);
}

} // namespace Corvanth::Testing
