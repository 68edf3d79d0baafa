// Chat frames from a local listener through vc_event_get, beside a plain recv loop reading the
// same bytes: a stream sent while the reader runs, and a backlog already waiting in the socket.

#include "VelmorAPI.h"
#include "support/bridge/BridgeListenerPeer.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

using Corvanth::Testing::BridgeListenerPeer;

std::string ChatFrames(int count)
{
    const std::string payload = BridgeListenerPeer::ChatPayload('S', "hi", "Tom", 0);
    std::string frame;
    // The low seven bits hold the length of the type byte plus payload, so that sum must stay
    // within 127. A 19-byte payload gives 0x80 | 20 = 0x94, a frame of 21 bytes in all.
    frame += static_cast<char>(0x80 | (payload.size() + 1));
    frame += '\x01';
    frame += payload;
    std::string frames;
    frames.reserve(frame.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        frames += frame;
    return frames;
}

// The library's side: one connected context.
class LibraryReader
{
public:
    explicit LibraryReader(BridgeListenerPeer& peer)
    {
        if (vc_init(&m_context, VC_VERSION) != 0 || vc_connect(m_context) != 0 || !peer.Accept(2000))
            throw std::runtime_error("bridge benchmark: cannot connect");
    }
    ~LibraryReader() { vc_uninit(&m_context); }

    // Takes events until `count` chat events arrived; false when the network failed.
    bool ReadChats(int count)
    {
        int seen = 0;
        while (seen < count)
        {
            vc_event* event = nullptr;
            const int result = vc_event_get(m_context, -1, &event);
            if (result == -2)
                return false;
            // The event is looked at only when the result is 0. Events of other types are taken
            // but not counted, and results other than 0 and -2 simply go round again.
            if (result == 0 && vc_event_type(event) == VC_EVENT_CHAT)
                ++seen;
        }
        return true;
    }

private:
    vc_context* m_context = nullptr;
};

// The baseline: a plain socket that recv()s and walks the frame headers.
class RawReader
{
public:
    explicit RawReader(BridgeListenerPeer& peer)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(BridgeListenerPeer::kBridgePort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes a loopback connect from the listen queue, so connecting before
        // Accept on this one thread does not deadlock.
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !peer.Accept(2000))
            throw std::runtime_error("bridge benchmark: cannot connect");
    }
    ~RawReader() { ::close(m_socket); }

    // Counts whole frames without checking their type, so it fits only a peer that sends nothing
    // but chat frames. A partial frame stays in m_buffer for the next recv.
    bool ReadChats(int count)
    {
        int seen = 0;
        while (seen < count)
        {
            // The free space never reaches zero: the longest frame is 2 + 32767 bytes, so an
            // unfinished one leaves almost half the buffer free. With no space, recv would return
            // 0 and look like a closed connection.
            const ssize_t received = ::recv(m_socket, m_buffer + m_fill, sizeof m_buffer - m_fill, 0);
            if (received <= 0)
                return false;
            m_fill += static_cast<std::size_t>(received);
            std::size_t pos = 0;
            while (m_fill - pos >= 2)
            {
                const auto first = static_cast<unsigned char>(m_buffer[pos]);
                const std::size_t header = (first & 0x80) ? 1 : 2;
                // 0x94 means one header byte and 20 bytes of body; 0x01 0x2C means two header
                // bytes and 1 * 256 + 44 = 300.
                const std::size_t length = (first & 0x80)
                                               ? (first & 0x7F)
                                               : first * 256u + static_cast<unsigned char>(m_buffer[pos + 1]);
                if (m_fill - pos < header + length)
                    break;
                benchmark::DoNotOptimize(m_buffer[pos + header]);
                pos += header + length;
                ++seen;
            }
            // Moves the unfinished tail to the front; the ranges may overlap, hence memmove. With
            // 50 bytes held and two 21-byte frames walked, 8 bytes move and m_fill becomes 8.
            std::memmove(m_buffer, m_buffer + pos, m_fill - pos);
            m_fill -= pos;
        }
        return true;
    }

private:
    int m_socket = -1;
    char m_buffer[65536];
    std::size_t m_fill = 0;
};

// Stream: the peer writes while the reader reads.
template <typename Reader>
void Stream(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string frames = ChatFrames(count);
    BridgeListenerPeer peer;
    // Declared after the peer because its constructor connects to it; it is also destroyed first.
    Reader reader(peer);
    for (auto _ : state)
    {
        // Starting and joining the thread falls inside the timed part of each round.
        std::thread writer([&] { peer.SendRaw(frames); });
        const bool complete = reader.ReadChats(count);
        // Joined before the failure check, since leaving the loop with a joinable std::thread
        // would terminate the program.
        writer.join();
        if (!complete)
        {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Backlog: every frame is already waiting in the socket buffers when the reader starts.
template <typename Reader>
void Backlog(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string frames = ChatFrames(count);
    BridgeListenerPeer peer;
    Reader reader(peer);
    int writerLate = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Set only once SendRaw has returned, which is how the waiting loop learns that the writer
        // is done.
        std::atomic<bool> written = false;
        std::thread writer(
            [&]
            {
                peer.SendRaw(frames);
                written.store(true);
            });
        // Socket buffers on loopback hold the whole backlog; if not, the writer is still busy.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!written.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A late round is still measured, with the writer sending while the reader reads, so a
        // nonzero writer_late means that some rounds were not a pure backlog.
        writerLate += written.load() ? 0 : 1;
        state.ResumeTiming();
        const bool complete = reader.ReadChats(count);
        state.PauseTiming();
        // Joining only after the read lets a writer blocked on full buffers finish, and the pause
        // keeps the join out of the time.
        writer.join();
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["writer_late"] = writerLate;
}

void BM_BridgeStream_vc_event_get(benchmark::State& state)
{
    Stream<LibraryReader>(state);
}
void BM_BridgeStream_raw_recv(benchmark::State& state)
{
    Stream<RawReader>(state);
}
void BM_BridgeBacklog_vc_event_get(benchmark::State& state)
{
    Backlog<LibraryReader>(state);
}
void BM_BridgeBacklog_raw_recv(benchmark::State& state)
{
    Backlog<RawReader>(state);
}

// Begins with an arrow so that it chains onto the BENCHMARK registration. Wall-clock time is used
// because the reader may sleep waiting for bytes, which its CPU time would not show.
#define VELMOR_BRIDGE_SIZES                                                                                  \
    ->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_BridgeStream_vc_event_get) VELMOR_BRIDGE_SIZES;
BENCHMARK(BM_BridgeStream_raw_recv) VELMOR_BRIDGE_SIZES;
BENCHMARK(BM_BridgeBacklog_vc_event_get) VELMOR_BRIDGE_SIZES;
BENCHMARK(BM_BridgeBacklog_raw_recv) VELMOR_BRIDGE_SIZES;

} // namespace
