/*
 * Moves frames between one libevent socket and the host's callbacks. A read event empties
 * libevent's input, then the socket itself, decrypts what arrived, parses frames in batches and
 * raises the packet callback for them. An outgoing frame is sealed and written at once when the
 * session is ready and nothing waits before it; otherwise it queues unsealed until OnConnected or
 * ParseHandshake sets m_ready. Failures only set m_closed, which the read and delivery loops test
 * before going on; the buffers live until Release.
 */
#include "NetConnection.h"

#include "NetHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/dns.h>
#include <event2/event.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Corvanth
{

namespace
{
// Calls of CountTick that may pass before the session is ready; connecting and the handshake share
// this budget.
constexpr int kHandshakeTickLimit = 45;
constexpr long kIdleSeconds = 90;
// Bytes one read event takes from the socket beyond what libevent buffered: a peer that keeps
// sending cannot hold the loop (the other connections, the timers, an interrupt) for long.
constexpr std::size_t kDirectReadLimit = 2 * NetConnection::kReceiveBufferSize;

std::uint32_t ElapsedMicroseconds(std::chrono::steady_clock::time_point start,
                                  std::chrono::steady_clock::time_point end)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(end - start);
    // A clock step or callbacks that ran a minute or more are not counted.
    if (elapsed.count() < 0 || elapsed >= std::chrono::seconds(60))
        return 0;
    // Below one minute the count stays under 60,000,000, so the cast to 32 bits loses nothing.
    return static_cast<std::uint32_t>(elapsed.count());
}
} // namespace

// Takes ownership of both buffers, which Release frees. The host is held by reference and must
// outlive the connection.
NetConnection::NetConnection(NetHost& host, NetRole role, int slot, bufferevent* socket, evbuffer* pending)
    : m_host(host), m_role(role), m_slot(slot), m_socket(socket), m_pending(pending)
{
}

NetConnection::~NetConnection()
{
    Release();
}

void NetConnection::SetPeer(std::uint32_t address)
{
    m_peerAddress = address;
    in_addr peer{};
    peer.s_addr = address;
    if (inet_ntop(AF_INET, &peer, m_peerAddressText, sizeof(m_peerAddressText)) == nullptr)
        m_peerAddressText[0] = '\0';
}

void NetConnection::SetUp()
{
    bufferevent_setcb(m_socket, ReadCallback, nullptr, EventCallback, this);
    const timeval idle{kIdleSeconds, 0};
    bufferevent_set_timeouts(m_socket, &idle, &idle);
    // The high mark makes libevent stop reading while its input holds one largest frame; taking
    // bytes out in OnRead lets it go on.
    bufferevent_setwatermark(m_socket, EV_READ, 0, kMaxFrameSize);
    // One read can take a whole largest frame (libevent reads 16 KiB at a time otherwise).
    bufferevent_set_max_single_read(m_socket, kMaxFrameSize);
    bufferevent_enable(m_socket, EV_READ | EV_WRITE);
}

// Frees nothing, because it can run inside OnRead or OnEvent, whose callers still use the socket
// and the receive buffer.
void NetConnection::MarkClosed()
{
    m_closed = true;
    if (m_socket != nullptr)
        bufferevent_disable(m_socket, EV_READ | EV_WRITE);
}

void NetConnection::OnConnected()
{
    // OnRead calls this as well as OnEvent, so data can start the session without a connected
    // event; the flag keeps the handshake and the callback from being repeated.
    if (m_connectedStepDone)
        return;
    m_connectedStepDone = true;
    m_encrypted = m_security.HasKeys();
    if (m_encrypted)
    {
        // The handshake goes out unsealed and ahead of the pending queue, whose frames must wait
        // for the peer's own handshake.
        std::uint8_t message[NetSecurity::kSignedHandshakeSize];
        const std::size_t size = m_security.BuildHandshake(message);
        bufferevent_write(m_socket, message, size);
    }
    else
    {
        m_ready = true;
    }
    // On a plain session this sends what was queued so far. On an encrypted one m_ready is still
    // false, so it returns at once.
    FlushQueue();
    m_open = true;
    if (m_host.m_connectCallback != nullptr)
        m_host.m_connectCallback(m_host.m_owner, m_slot, m_peerAddress, m_peerAddressText, 0);
}

namespace
{
void CopyPayload(std::uint8_t* target, const std::uint8_t* payload, int length, bool scramble)
{
    if (!scramble)
    {
        std::memcpy(target, payload, static_cast<std::size_t>(length));
        return;
    }
    // Each byte is XORed with its position counted from 1, so the same pass undoes it: 0x41 0x42
    // 0x43 becomes 0x40 0x40 0x40. At index 255 the key is 0 and the byte stays as it is.
    for (int i = 0; i < length; ++i)
        target[i] = static_cast<std::uint8_t>(payload[i] ^ ((i + 1) & 0xFF));
}
} // namespace

void NetConnection::SendFrame(const std::uint8_t* head, int headSize, const std::uint8_t* payload, int length,
                              bool scramble)
{
    // Fits a 3-byte head, 32,767 payload bytes and the tag; callers must keep headSize + length
    // within kMaxQueuedFrame.
    std::uint8_t frame[kMaxQueuedFrame + NetSecurity::kTagSize];
    const std::size_t size = static_cast<std::size_t>(headSize + length);
    // The pending queue must be empty too, or this frame would overtake earlier ones.
    const bool direct =
        m_socket != nullptr && m_pending != nullptr && m_ready && evbuffer_get_length(m_pending) == 0;
    if (direct && m_encrypted && !scramble)
    {
        // Sealed straight from the caller's payload: the cipher writes the only copy.
        m_security.SealFrameParts(head, static_cast<std::size_t>(headSize), payload,
                                  static_cast<std::size_t>(length), frame);
        WriteOut(frame, size + NetSecurity::kTagSize);
        return;
    }
    std::memcpy(frame, head, static_cast<std::size_t>(headSize));
    // Scrambling comes before sealing, so the receiver decrypts first and unscrambles last.
    // Working on a copy leaves the caller's payload unchanged.
    CopyPayload(frame + headSize, payload, length, scramble);
    if (direct)
    {
        WriteSealed(frame, size);
        return;
    }
    QueueFrame(frame, static_cast<int>(size));
    FlushQueue();
}

void NetConnection::WriteSealed(std::uint8_t* frame, std::size_t size)
{
    if (m_encrypted)
    {
        m_security.SealFrame(frame, size);
        size += NetSecurity::kTagSize;
    }
    WriteOut(frame, size);
}

void NetConnection::WriteOut(const std::uint8_t* bytes, std::size_t size)
{
    evbuffer* output = bufferevent_get_output(m_socket);
    // While nothing waits in the output, the frame goes to the socket at once: only the kernel
    // copies it, and the output buffer allocates nothing. What the socket does not take waits
    // there for the event loop, behind which every later frame queues.
    if (evbuffer_get_length(output) == 0)
    {
        const int socket = bufferevent_getfd(m_socket);
        while (size > 0 && socket >= 0)
        {
            // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising
            // SIGPIPE, which by default ends the process.
            const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
            if (sent > 0)
            {
                bytes += sent;
                size -= static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            {
                MarkClosed();
                return;
            }
            break;
        }
    }
    // If the kernel took 600 of 1000 bytes, the other 400 wait here, and the next frame finds the
    // output occupied and lines up behind them.
    if (size > 0)
        bufferevent_write(m_socket, bytes, size);
}

void NetConnection::QueueFrame(const std::uint8_t* frame, int length)
{
    // Room for the whole entry first, so that a failed append leaves no half entry behind.
    const std::uint32_t size = static_cast<std::uint32_t>(length);
    if (evbuffer_expand(m_pending, 4 + size) != 0)
        return;
    // Each entry is a 4-byte length in host order and then the unsealed frame, so a 10-byte frame
    // takes 14 bytes. The prefix never reaches the wire.
    evbuffer_add(m_pending, &size, 4);
    evbuffer_add(m_pending, frame, size);
}

void NetConnection::FlushQueue()
{
    if (m_socket == nullptr || m_pending == nullptr || !m_ready)
        return;
    std::uint8_t frame[kMaxQueuedFrame + NetSecurity::kTagSize];
    for (;;)
    {
        const std::size_t available = evbuffer_get_length(m_pending);
        std::uint32_t size = 0;
        // The length is only copied out here and drained once the whole entry is known to be
        // present.
        if (available < 4 || evbuffer_copyout(m_pending, &size, 4) != 4)
            return;
        if (size > static_cast<std::uint32_t>(kMaxQueuedFrame) || available < 4 + size)
            return;
        evbuffer_drain(m_pending, 4);
        evbuffer_remove(m_pending, frame, size);
        WriteSealed(frame, size);
        // A failed send has closed the connection; what is left stays queued until Release frees
        // it.
        if (m_closed)
            return;
    }
}

void NetConnection::CompactReceiveBuffer()
{
    if (m_consumed == 0)
        return;
    // The two ranges can overlap, hence memmove. With 100 bytes filled and 90 consumed, the last
    // 10 move to the front.
    std::memmove(m_receive, m_receive + m_consumed, static_cast<std::size_t>(m_fill - m_consumed));
    m_fill -= m_consumed;
    m_consumed = 0;
}

int NetConnection::ParseFrames(bool& refused)
{
    // Locals rather than members in the loop: the byte stores into the batch could otherwise
    // alias every member and force it to be read again for each frame.
    const bool fromServer = m_host.m_mode == NetMode::Client;
    const bool encrypted = m_encrypted;
    const int tag = encrypted ? static_cast<int>(NetSecurity::kTagSize) : 0;
    const int fill = m_fill;
    int consumed = m_consumed;
    int parsed = 0;
    refused = false;
    // Two bytes are needed to read either header form; a set top bit means a one-byte header with
    // a length up to 127, otherwise the length takes two bytes, as 0x01 0x2C for 300.
    while (parsed < kDeliveryBatch && fill - consumed >= 2)
    {
        const std::uint8_t* frame = m_receive + consumed;
        int header;
        int length;
        if (frame[0] & 0x80)
        {
            header = 1;
            length = frame[0] & 0x7F;
        }
        else
        {
            header = 2;
            length = frame[0] * 256 + frame[1];
        }
        if (fromServer)
        {
            // A zero length can never complete here; waiting for it would stall the connection.
            if (length == 0)
            {
                refused = true;
                break;
            }
            // A server counts the channel byte in the length and a client does not. 0x85 from a
            // server means 4 payload bytes, from a client 5; with the 2-byte tag the totals are 8
            // and 9.
            --length;
        }
        const int total = header + 1 + length + tag;
        if (fill - consumed < total)
            break;
        // Tested only when the whole frame is here and before it gets an entry, so a mismatch
        // reaches no callback; the frames parsed before it are still delivered.
        if (encrypted && !m_security.CheckFrameTag(frame, static_cast<std::size_t>(header + 1 + length),
                                                   frame + header + 1 + length))
        {
            refused = true;
            break;
        }
        ReceivedFrame& entry = m_batch[parsed++];
        entry.channel = frame[header];
        // An offset into m_receive, valid only until the buffer is compacted; OnRead does that
        // after DeliverFrames has returned 0.
        entry.payloadOffset = static_cast<std::uint32_t>(consumed + header + 1);
        entry.length = static_cast<std::uint16_t>(length);
        entry.totalSize = static_cast<std::uint16_t>(total);
        consumed += total;
    }
    m_consumed = consumed;
    return parsed;
}

int NetConnection::DeliverFrames()
{
    bool refused = false;
    const int parsed = ParseFrames(refused);
    // The clock is read once per run of frames on one channel rather than per frame: the time
    // of a run is charged to its channel and to the connection, and so are its counts.
    int delivered = 0;
    if (parsed > 0)
    {
        auto runStart = std::chrono::steady_clock::now();
        int runChannel = m_batch[0].channel;
        std::uint32_t runBytes = 0;
        std::uint32_t runPackets = 0;
        const auto chargeRun = [&](std::chrono::steady_clock::time_point end)
        {
            const std::uint32_t spent = ElapsedMicroseconds(runStart, end);
            NetStats& channelStats = m_host.m_channelStats[runChannel].current;
            m_current.callbackMicroseconds += spent;
            m_current.bytesReceived += runBytes;
            m_current.packetsReceived += runPackets;
            channelStats.callbackMicroseconds += spent;
            channelStats.bytesReceived += runBytes;
            channelStats.packetsReceived += runPackets;
            runBytes = 0;
            runPackets = 0;
        };
        // A callback may close the connection, so the flag is tested before each frame; the
        // remaining parsed frames are then neither delivered nor counted.
        for (; delivered < parsed && !m_closed; ++delivered)
        {
            const ReceivedFrame& frame = m_batch[delivered];
            if (frame.channel != runChannel)
            {
                const auto now = std::chrono::steady_clock::now();
                // One clock reading ends this run and starts the next, so no time is lost between
                // them. Channels 5, 5, 6 give two charges: two packets to 5, one to 6.
                chargeRun(now);
                runStart = now;
                runChannel = frame.channel;
            }
            runBytes += frame.totalSize;
            runPackets += 1;
            if (m_host.m_packetCallback != nullptr)
                m_host.m_packetCallback(m_host.m_owner, m_slot, frame.channel,
                                        m_receive + frame.payloadOffset, frame.length);
        }
        chargeRun(std::chrono::steady_clock::now());
    }
    if (refused && !m_closed)
        MarkClosed();
    return m_closed ? -1 : delivered;
}

bool NetConnection::ParseHandshake()
{
    const int size = static_cast<int>(m_security.GetPeerHandshakeSize());
    // False means either that more bytes are needed or that the handshake was refused; the caller
    // tells them apart by m_closed.
    if (m_fill - m_consumed < size)
        return false;
    if (!m_security.AcceptHandshake(m_receive + m_consumed, m_role == NetRole::Outgoing))
    {
        MarkClosed();
        return false;
    }
    m_consumed += size;
    CompactReceiveBuffer();
    // Whatever followed the handshake message is the peer's first cipher text.
    m_security.DecryptReceived(m_receive, static_cast<std::size_t>(m_fill));
    m_ready = true;
    return true;
}

void NetConnection::OnRead()
{
    if (m_closed)
        return;
    OnConnected();
    bool socketDrained = false;
    std::size_t directBytes = 0;
    while (!m_closed)
    {
        if (m_ready)
        {
            // Nonzero means frames were delivered or the connection closed; the loop condition
            // sorts out which. Zero means that only a partial frame is left and more bytes are
            // needed.
            if (DeliverFrames() != 0)
                continue;
        }
        else if (ParseHandshake())
        {
            FlushQueue();
            continue;
        }
        if (m_closed)
            break;
        CompactReceiveBuffer();
        // On a ready session less than one largest frame remains after compaction, so at least
        // three quarters of the buffer is free.
        const std::size_t room = static_cast<std::size_t>(kReceiveBufferSize - m_fill);
        // What libevent has buffered arrived earlier than what is still in the socket, so it must
        // be taken first.
        std::size_t read = bufferevent_read(m_socket, m_receive + m_fill, room);
        if (read == 0 && !socketDrained && directBytes < kDirectReadLimit)
        {
            read = ReadSocket(m_receive + m_fill, room);
            directBytes += read;
            // A short read took everything the socket had; asking again would only be refused.
            socketDrained = read < room;
        }
        if (read == 0)
            break;
        // Before the session is ready the bytes may hold the plain handshake, so ParseHandshake
        // decrypts whatever follows it.
        if (m_encrypted && m_ready)
            m_security.DecryptReceived(m_receive + m_fill, read);
        m_fill += static_cast<int>(read);
    }
}

std::size_t NetConnection::ReadSocket(std::uint8_t* bytes, std::size_t room)
{
    const int socket = bufferevent_getfd(m_socket);
    // With no room recv would return 0, which the code below takes for the end of the stream.
    if (socket < 0 || room == 0)
        return 0;
    for (;;)
    {
        const ssize_t received = ::recv(socket, bytes, room, 0);
        if (received > 0)
            return static_cast<std::size_t>(received);
        if (received < 0 && errno == EINTR)
            continue;
        // The end of the stream or a failure, as libevent would report them.
        if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            MarkClosed();
        return 0;
    }
}

void NetConnection::OnEvent(short what)
{
    if (m_closed)
        return;
    if (what & BEV_EVENT_CONNECTED)
    {
        OnConnected();
        return;
    }
    // An error before the connected step means that the attempt itself failed, so the host gets
    // the connect callback with 1 instead of 0. Later errors only close.
    if ((what & BEV_EVENT_ERROR) && !m_connectedStepDone)
    {
        MarkClosed();
        if (m_host.m_connectCallback != nullptr)
            m_host.m_connectCallback(m_host.m_owner, m_slot, m_peerAddress, m_peerAddressText, 1);
        return;
    }
    if (what & (BEV_EVENT_EOF | BEV_EVENT_ERROR | BEV_EVENT_TIMEOUT))
        MarkClosed();
}

void NetConnection::CountTick()
{
    if (m_ready)
        return;
    // The count is raised before the test, so the 45th call without a ready session closes it.
    if (++m_handshakeTicks >= kHandshakeTickLimit)
        MarkClosed();
}

void NetConnection::RollStatsWindow()
{
    // GetLastStats thus returns a finished window while m_current starts again from zero. The
    // per-channel counters belong to the host and are not rolled here.
    m_last = m_current;
    m_current = NetStats();
}

void NetConnection::StartNameLookup()
{
    in_addr peer{};
    peer.s_addr = m_peerAddress;
    // The handle is kept so that Release can cancel the lookup, whose callback holds `this`.
    m_nameLookup = evdns_base_resolve_reverse(m_host.m_dns, &peer, 0, NameCallback, this);
}

void NetConnection::NameCallback(int result, char type, int count, int, void* addresses, void* context)
{
    // A cancelled lookup reports after its connection is gone: the context must not be touched.
    if (result == DNS_ERR_CANCEL)
        return;
    NetConnection* connection = static_cast<NetConnection*>(context);
    // The request is finished, so the handle is cleared before any return; Release must not cancel
    // it afterwards.
    connection->m_nameLookup = nullptr;
    if (result != DNS_ERR_NONE || type != DNS_PTR || count < 1 || connection->m_closed ||
        addresses == nullptr)
        return;
    // For a PTR answer libevent passes an array of C strings; only the first name is used.
    const char* name = *static_cast<char**>(addresses);
    NetHost& host = connection->m_host;
    if (name != nullptr && host.m_nameCallback != nullptr)
        host.m_nameCallback(host.m_owner, connection->m_slot, name);
}

void NetConnection::Release()
{
    // Cancelled before anything is freed. Each pointer is cleared after use, so the call from the
    // destructor does no harm after an earlier Release.
    if (m_nameLookup != nullptr && m_host.m_dns != nullptr)
        evdns_cancel_request(m_host.m_dns, m_nameLookup);
    m_nameLookup = nullptr;
    if (m_socket != nullptr)
        bufferevent_free(m_socket);
    m_socket = nullptr;
    if (m_pending != nullptr)
        evbuffer_free(m_pending);
    m_pending = nullptr;
    m_security.Wipe();
}

int NetConnection::GetSendBacklog() const
{
    if (m_socket == nullptr)
        return 0;
    // Counts only bytes waiting in libevent's output, not frames in the pending queue or data the
    // kernel already holds.
    return static_cast<int>(evbuffer_get_length(bufferevent_get_output(m_socket)));
}

void NetConnection::ReadCallback(bufferevent*, void* context)
{
    static_cast<NetConnection*>(context)->OnRead();
}

void NetConnection::EventCallback(bufferevent*, short what, void* context)
{
    static_cast<NetConnection*>(context)->OnEvent(what);
}

} // namespace Corvanth
