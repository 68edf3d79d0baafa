// Loopback throughput of a client-mode host sending to a server-mode host, with and without
// the session keys, beside its anchors measured in the same run: a raw loopback TCP pair
// sending the same bytes, and the single-core speed of ChaCha20 and of the running SHA-256 tag
// in libsodium and in OpenSSL's EVP interface. Each transport benchmark prints its ratio to
// its anchor (`vs_raw_tcp`, `vs_crypto`), taken against the anchor's median in this run, so
// the anchors are registered first. Each end runs on a thread of its own, as the two ends of
// a real connection would. Started on one core (taskset -c N), everything shares it; started
// on two or more (taskset -c N,M), the sending end and the anchors take the first and the
// receiving end the second, as a client and a server on separate machines would.

#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <pthread.h>
#include <sched.h>
#include <sodium.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Corvanth;

namespace
{

// Pins the calling thread to the `index`-th core the program was started on, or to its last
// when it was started on fewer.
void PinToStartCore(int index)
{
    static const std::vector<int> cores = []
    {
        std::vector<int> allowed;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            for (int core = 0; core < CPU_SETSIZE; ++core)
                if (CPU_ISSET(core, &set))
                    allowed.push_back(core);
        return allowed;
    }();
    if (cores.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cores[std::min<std::size_t>(static_cast<std::size_t>(index), cores.size() - 1)], &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

struct AnchorRun
{
    benchmark::IterationCount iterations;
    double bytesPerSecond;
};

// Every run of each anchor, by name and frame size: the runs that settle the iteration count
// and the repetitions that follow with it.
std::map<std::string, std::vector<AnchorRun>>& AnchorRates()
{
    static std::map<std::string, std::vector<AnchorRun>> rates;
    return rates;
}

std::string AnchorKey(const char* name, std::int64_t size)
{
    return std::string(name) + "/" + std::to_string(size);
}

// The payload bytes per second of the run that just ended, timed by the caller from its first
// iteration until the last byte was taken, so that anchors and transports are timed alike.
double PayloadRate(const benchmark::State& state, double seconds)
{
    return seconds > 0
               ? static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)) / seconds
               : 0;
}

void RecordAnchor(const char* name, const benchmark::State& state, double seconds)
{
    AnchorRates()[AnchorKey(name, state.range(0))].push_back(
        {state.iterations(), PayloadRate(state, seconds)});
}

// The median over the repetitions, which are the runs with the final (largest) iteration count.
double AnchorMedian(const char* name, std::int64_t size)
{
    auto found = AnchorRates().find(AnchorKey(name, size));
    if (found == AnchorRates().end() || found->second.empty())
        return 0;
    benchmark::IterationCount most = 0;
    for (const AnchorRun& run : found->second)
        most = std::max(most, run.iterations);
    std::vector<double> rates;
    for (const AnchorRun& run : found->second)
        if (run.iterations == most)
            rates.push_back(run.bytesPerSecond);
    std::sort(rates.begin(), rates.end());
    const std::size_t middle = rates.size() / 2;
    return rates.size() % 2 ? rates[middle] : (rates[middle - 1] + rates[middle]) / 2;
}

struct Counter
{
    std::atomic<std::int64_t> frames{0};
    std::atomic<bool> connected{false};
};

void OnConnect(void* owner, int, std::uint32_t, const char*, int failed)
{
    static_cast<Counter*>(owner)->connected = failed == 0;
}

void OnPacket(void* owner, int, int, const std::uint8_t*, int)
{
    static_cast<Counter*>(owner)->frames.fetch_add(1, std::memory_order_relaxed);
}

int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Processor seconds used by the calling thread so far.
double ThreadSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

class Timer
{
public:
    Timer() : m_start(std::chrono::steady_clock::now()) {}
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// Frame bytes on the wire for a payload from a client host, tag included when encrypted.
std::int64_t WireSize(int payloadSize, bool encrypted)
{
    return (payloadSize <= 127 ? 1 : 2) + 1 + payloadSize + (encrypted ? 2 : 0);
}

// Returns the seconds from the first frame until the server has taken the last one.
double Loopback(benchmark::State& state, bool encrypted)
{
    PinToStartCore(0);
    const int payloadSize = static_cast<int>(state.range(0));
    std::string privateText;
    std::string publicText;
    if (encrypted)
    {
        char privateKey[64];
        char publicKey[64];
        NetGenerateKeyPair(privateKey, publicKey);
        privateText.assign(privateKey, 64);
        publicText.assign(publicKey, 64);
    }
    NetHost* server = NetHost::CreateServer(1, 1);
    NetHost* client = NetHost::CreateClient(1);
    Counter serverCounter;
    Counter clientCounter;
    NetHost::SetCallbacks(server, &serverCounter, OnConnect, OnPacket, nullptr, nullptr, nullptr);
    NetHost::SetCallbacks(client, &clientCounter, OnConnect, OnPacket, nullptr, nullptr, nullptr);
    int port = 0;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt)
    {
        const int candidate = FreePort();
        NetHost::SetListener(server, 0, "127.0.0.1", candidate, 1, 1, privateText.c_str());
        if (NetHost::Start(server, 0) == 0)
            port = candidate;
    }
    NetHost::Start(client, 0);
    NetHost::Connect(client, 0, "127.0.0.1", port, publicText.c_str());
    std::atomic<bool> stop{false};
    double serverSeconds = 0;
    std::thread serverThread(
        [&]
        {
            PinToStartCore(1);
            while (!stop.load())
                NetHost::Pump(server, 5, 0);
            serverSeconds = ThreadSeconds();
        });
    const std::vector<std::uint8_t> payload(static_cast<std::size_t>(payloadSize), 0x5A);
    // Keeps a bounded number of frames in flight, so that neither side's buffers grow.
    const std::int64_t window = std::max<std::int64_t>(4, (1 << 20) / (payloadSize + 8));
    std::int64_t sent = 0;
    const Timer timer;
    // The sending end's processor time inside Send, timed only for frames large enough that
    // the two clock readings do not matter.
    const bool timeSends = payloadSize >= 1024;
    double sendSeconds = 0;
    for (auto _ : state)
    {
        const double before = timeSends ? ThreadSeconds() : 0;
        NetHost::Send(client, 0, 1, payload.data(), payloadSize, 0);
        if (timeSends)
            sendSeconds += ThreadSeconds() - before;
        ++sent;
        // A full window leaves the client nothing to do: it flushes and gives up the core, as
        // a sender blocked on a full socket would, instead of spinning against the receiver.
        while (sent - serverCounter.frames.load(std::memory_order_relaxed) > window)
        {
            NetHost::Pump(client, 0, 0);
            std::this_thread::yield();
        }
    }
    for (int round = 0; round < 1000000 && serverCounter.frames.load() < sent; ++round)
        NetHost::Pump(client, 0, 0);
    const double seconds = timer.Seconds();
    stop = true;
    serverThread.join();
    if (serverCounter.frames != sent)
        state.SkipWithError("frames were lost");
    // The share of the time the receiving end was busy (set up and handshake included), and
    // the processor microseconds per frame at each end: what each end would need of a core of
    // its own, whatever else ran on the cores meanwhile.
    state.counters["receiver_busy"] = seconds > 0 ? serverSeconds / seconds : 0;
    state.counters["receiver_us"] = sent > 0 ? serverSeconds * 1e6 / static_cast<double>(sent) : 0;
    if (timeSends)
        state.counters["sender_us"] = sent > 0 ? sendSeconds * 1e6 / static_cast<double>(sent) : 0;
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * payloadSize);
    NetHost::Destroy(client);
    NetHost::Destroy(server);
    return seconds;
}

void BM_LoopbackEncrypted(benchmark::State& state)
{
    const double seconds = Loopback(state, true);
    const double limit = std::min(std::max(AnchorMedian("chacha20_sodium", state.range(0)),
                                           AnchorMedian("chacha20_openssl", state.range(0))),
                                  std::max(AnchorMedian("sha256_sodium", state.range(0)),
                                           AnchorMedian("sha256_openssl", state.range(0))));
    if (limit > 0)
        state.counters["vs_crypto"] = PayloadRate(state, seconds) / limit;
}

void BM_LoopbackPlain(benchmark::State& state)
{
    const double seconds = Loopback(state, false);
    const double raw = AnchorMedian("raw_tcp", state.range(0));
    if (raw > 0)
        state.counters["vs_raw_tcp"] = PayloadRate(state, seconds) / raw;
}

// The anchor of the plain transport: a connected loopback TCP pair (TCP_NODELAY, as the
// transport sets) that sends the same frame bytes with send() and reads them with recv() on a
// second thread, walking nothing.
void BM_LoopbackRawTcp(benchmark::State& state)
{
    PinToStartCore(0);
    const int payloadSize = static_cast<int>(state.range(0));
    const std::int64_t frameSize = WireSize(payloadSize, false);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener, 1);
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        state.SkipWithError("cannot connect");
        return;
    }
    const int receiver = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    for (int socket : {sender, receiver})
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::atomic<std::int64_t> received{0};
    std::thread reader(
        [&]
        {
            PinToStartCore(1);
            std::vector<char> buffer(65536);
            for (;;)
            {
                const ssize_t count = ::recv(receiver, buffer.data(), buffer.size(), 0);
                if (count <= 0)
                    return;
                received.fetch_add(count, std::memory_order_relaxed);
            }
        });
    std::vector<char> frame(static_cast<std::size_t>(frameSize), 0x5A);
    const Timer timer;
    std::int64_t sent = 0;
    for (auto _ : state)
    {
        for (std::size_t done = 0; done < frame.size();)
        {
            const ssize_t count = ::send(sender, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        sent += frameSize;
    }
    while (received.load() < sent)
        std::this_thread::yield();
    const double seconds = timer.Seconds();
    ::shutdown(sender, SHUT_WR);
    reader.join();
    for (int socket : {sender, receiver, listener})
        ::close(socket);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    RecordAnchor("raw_tcp", state, seconds);
}

// ChaCha20 as the session runs it: one key stream continued across frames.
void BM_ChaCha20Sodium(benchmark::State& state)
{
    PinToStartCore(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    std::uint8_t key[32] = {1};
    std::uint8_t nonce[12] = {2};
    std::uint32_t counter = 0;
    const Timer timer;
    for (auto _ : state)
    {
        crypto_stream_chacha20_ietf_xor_ic(bytes.data(), bytes.data(), bytes.size(), nonce, counter, key);
        counter += static_cast<std::uint32_t>((bytes.size() + 63) / 64);
        benchmark::DoNotOptimize(bytes.data());
    }
    RecordAnchor("chacha20_sodium", state, timer.Seconds());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// OpenSSL's stream keeps the position within the block and carries the block counter into
// the first nonce word, as the session does.
void BM_ChaCha20OpenSsl(benchmark::State& state)
{
    PinToStartCore(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    const std::uint8_t key[32] = {1};
    const std::uint8_t iv[16] = {0, 0, 0, 0, 2};
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(cipher, EVP_chacha20(), nullptr, key, iv);
    const Timer timer;
    for (auto _ : state)
    {
        int length = 0;
        EVP_EncryptUpdate(cipher, bytes.data(), &length, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    RecordAnchor("chacha20_openssl", state, timer.Seconds());
    EVP_CIPHER_CTX_free(cipher);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The running tag: absorb a frame, then the digest so far from a copy of the state.
void BM_Sha256Sodium(benchmark::State& state)
{
    PinToStartCore(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    crypto_hash_sha256_state running;
    crypto_hash_sha256_init(&running);
    std::uint8_t digest[32];
    const Timer timer;
    for (auto _ : state)
    {
        crypto_hash_sha256_update(&running, bytes.data(), bytes.size());
        crypto_hash_sha256_state copy = running;
        crypto_hash_sha256_final(&copy, digest);
        benchmark::DoNotOptimize(digest);
    }
    RecordAnchor("sha256_sodium", state, timer.Seconds());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Sha256OpenSsl(benchmark::State& state)
{
    PinToStartCore(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    EVP_MD_CTX* running = EVP_MD_CTX_new();
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    EVP_DigestInit_ex(running, EVP_sha256(), nullptr);
    std::uint8_t digest[32];
    const Timer timer;
    for (auto _ : state)
    {
        EVP_DigestUpdate(running, bytes.data(), bytes.size());
        EVP_MD_CTX_copy_ex(copy, running);
        unsigned int length = 0;
        EVP_DigestFinal_ex(copy, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    RecordAnchor("sha256_openssl", state, timer.Seconds());
    EVP_MD_CTX_free(copy);
    EVP_MD_CTX_free(running);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// Anchors first: the transport benchmarks read their medians.
BENCHMARK(BM_ChaCha20Sodium)->Arg(16)->Arg(1024)->Arg(32767);
BENCHMARK(BM_ChaCha20OpenSsl)->Arg(16)->Arg(1024)->Arg(32767);
BENCHMARK(BM_Sha256Sodium)->Arg(16)->Arg(1024)->Arg(32767);
BENCHMARK(BM_Sha256OpenSsl)->Arg(16)->Arg(1024)->Arg(32767);
BENCHMARK(BM_LoopbackRawTcp)->Arg(16)->Arg(1024)->Arg(32767)->UseRealTime();
BENCHMARK(BM_LoopbackEncrypted)->Arg(16)->Arg(1024)->Arg(32767)->UseRealTime();
BENCHMARK(BM_LoopbackPlain)->Arg(16)->Arg(1024)->Arg(32767)->UseRealTime();
