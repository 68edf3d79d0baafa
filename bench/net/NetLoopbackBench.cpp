// Loopback throughput of a client-mode host sending to a server-mode host, with and without
// the session keys, beside the single-core speed of the two primitives on the same bytes.
// Each host runs on a thread of its own, as the two ends of a real connection would.

#include "net/NetHost.h"
#include "net/NetSecurity.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sodium.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Corvanth;

namespace
{

// Measures frames sent from the benchmark thread to a server pumped by a second thread, then times
// ChaCha20 and SHA-256 alone. Loopback starts the server's listener before the client connects,
// because the client needs the port that was found. OnPacket counts arrivals in the server's
// Counter, the state both threads share: the sending loop reads that count to hold back when too
// many frames are outstanding and to tell when the last one has arrived. The server thread must be
// joined before the hosts are destroyed.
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
    // Relaxed order is enough, since the sender only compares totals and reads no other data on
    // the strength of this count.
    static_cast<Counter*>(owner)->frames.fetch_add(1, std::memory_order_relaxed);
}

// Binds to port 0, which makes the kernel choose a port, and reads the choice back. The socket is
// closed before returning, so the port is not reserved and another process may take it first;
// Loopback therefore retries.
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

void Loopback(benchmark::State& state, bool encrypted)
{
    const int payloadSize = static_cast<int>(state.range(0));
    std::string privateText;
    std::string publicText;
    if (encrypted)
    {
        char privateKey[64];
        char publicKey[64];
        NetGenerateKeyPair(privateKey, publicKey);
        // The key arrays are filled as 64 characters, so the length is given explicitly instead of
        // relying on a terminator; c_str() supplies one later.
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
    // From here until the join, only this thread pumps the server, while the benchmark thread
    // drives the client.
    std::thread serverThread(
        [&]
        {
            while (!stop.load())
                NetHost::Pump(server, 5, 0);
        });
    const std::vector<std::uint8_t> payload(static_cast<std::size_t>(payloadSize), 0x5A);
    // Keeps a bounded number of frames in flight, so that neither side's buffers grow.
    const std::int64_t window = std::max<std::int64_t>(4, (1 << 20) / (payloadSize + 8));
    std::int64_t sent = 0;
    for (auto _ : state)
    {
        NetHost::Send(client, 0, 1, payload.data(), payloadSize, 0);
        ++sent;
        while (sent - serverCounter.frames.load(std::memory_order_relaxed) > window)
            NetHost::Pump(client, 0, 0);
    }
    // The timed loop has ended, so draining the last frames is not measured. The round limit turns
    // a lost frame into the error below instead of an endless wait.
    for (int round = 0; round < 1000000 && serverCounter.frames.load() < sent; ++round)
        NetHost::Pump(client, 0, 0);
    stop = true;
    // After the join the count can no longer change, and nothing else is using the server.
    serverThread.join();
    if (serverCounter.frames != sent)
        state.SkipWithError("frames were lost");
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * payloadSize);
    NetHost::Destroy(client);
    NetHost::Destroy(server);
}

void BM_LoopbackEncrypted(benchmark::State& state)
{
    Loopback(state, true);
}

void BM_LoopbackPlain(benchmark::State& state)
{
    Loopback(state, false);
}

void BM_ChaCha20(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    std::uint8_t key[32] = {1};
    std::uint8_t nonce[12] = {2};
    std::uint32_t counter = 0;
    for (auto _ : state)
    {
        crypto_stream_chacha20_ietf_xor_ic(bytes.data(), bytes.data(), bytes.size(), nonce, counter, key);
        // Advances by the blocks used, rounded up, so the next pass does not reuse a partly used
        // block: 16 bytes take 1, 1024 take 16 and 32767 take 512.
        counter += static_cast<std::uint32_t>((bytes.size() + 63) / 64);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Sha256(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    crypto_hash_sha256_state running;
    crypto_hash_sha256_init(&running);
    for (auto _ : state)
    {
        // The hash is never finalised, so this times absorption alone. At 16 bytes, only one
        // update in four completes a 64-byte block.
        crypto_hash_sha256_update(&running, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(&running);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LoopbackEncrypted)->Arg(16)->Arg(1024)->Arg(32767)->UseRealTime();
BENCHMARK(BM_LoopbackPlain)->Arg(16)->Arg(1024)->Arg(32767)->UseRealTime();
BENCHMARK(BM_ChaCha20)->Arg(16)->Arg(1024)->Arg(32767);
BENCHMARK(BM_Sha256)->Arg(16)->Arg(1024)->Arg(32767);
