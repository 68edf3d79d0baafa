/*
 * Carries one peer's connection over a libevent socket, from connecting to release. OnConnected
 * sends the handshake when keys are set, or else makes the connection ready at once;
 * ParseHandshake makes an encrypted one ready. Incoming bytes are decrypted in place in m_receive
 * and cut by ParseFrame into frames for the host's packet callback. Queued outgoing frames wait in
 * m_pending until FlushQueue writes them in order. MarkClosed only stops the traffic; the socket
 * is freed in Release.
 */
#include "net/NetConnection.h"

#include "net/NetHost.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/dns.h>
#include <event2/event.h>
#include <netinet/in.h>

namespace Corvanth
{

namespace
{
constexpr int kHandshakeTickLimit = 45;
constexpr long kIdleSeconds = 90;

std::uint32_t ElapsedMicroseconds(std::chrono::steady_clock::time_point start)
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // A clock step or a callback that ran a minute or more is not counted.
    if (elapsed.count() < 0 || elapsed >= std::chrono::seconds(60))
        return 0;
    // Below 60 seconds the count stays under 60,000,000, which fits 32 bits.
    return static_cast<std::uint32_t>(elapsed.count());
}
} // namespace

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
    // The high mark makes libevent stop reading from the socket while that many bytes wait unread,
    // which bounds its input buffer.
    bufferevent_setwatermark(m_socket, EV_READ, 0, kReceiveBufferSize);
    bufferevent_enable(m_socket, EV_READ | EV_WRITE);
}

// Nothing is freed here, so this socket's own callbacks can call it; OnRead's loop and OnEvent see
// m_closed and stop.
void NetConnection::MarkClosed()
{
    m_closed = true;
    if (m_socket != nullptr)
        bufferevent_disable(m_socket, EV_READ | EV_WRITE);
}

// Reached from both OnRead and the connected event, whichever comes first, hence the guard. The
// handshake goes out in the clear ahead of the queued frames. On an encrypted connection
// FlushQueue returns at once here, since m_ready waits for the peer's handshake, and OnRead
// flushes later.
void NetConnection::OnConnected()
{
    if (m_connectedStepDone)
        return;
    m_connectedStepDone = true;
    m_encrypted = m_security.HasKeys();
    if (m_encrypted)
    {
        std::uint8_t message[NetSecurity::kSignedHandshakeSize];
        const std::size_t size = m_security.BuildHandshake(message);
        bufferevent_write(m_socket, message, size);
    }
    else
    {
        m_ready = true;
    }
    FlushQueue();
    m_open = true;
    if (m_host.m_connectCallback != nullptr)
        m_host.m_connectCallback(m_host.m_owner, m_slot, m_peerAddress, m_peerAddressText, 0);
}

// An entry is a 4-byte length in host byte order followed by the frame, so a 10-byte frame takes
// 14 bytes of m_pending.
void NetConnection::QueueFrame(const std::uint8_t* frame, int length)
{
    // Room for the whole entry first, so that a failed append leaves no half entry behind.
    const std::uint32_t size = static_cast<std::uint32_t>(length);
    if (evbuffer_expand(m_pending, 4 + size) != 0)
        return;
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
        if (available < 4 || evbuffer_copyout(m_pending, &size, 4) != 4)
            return;
        // An entry is taken out only when it is whole and fits the local array, which has room
        // after the longest frame for the tag.
        if (size > static_cast<std::uint32_t>(kMaxQueuedFrame) || available < 4 + size)
            return;
        evbuffer_drain(m_pending, 4);
        evbuffer_remove(m_pending, frame, size);
        if (m_encrypted)
        {
            // Frames are sealed in the order they are written, because both the cipher and the tag
            // carry on from the previous frame.
            m_security.SealFrame(frame, size);
            size += NetSecurity::kTagSize;
        }
        bufferevent_write(m_socket, frame, size);
    }
}

void NetConnection::CompactReceiveBuffer()
{
    if (m_consumed == 0)
        return;
    std::memmove(m_receive, m_receive + m_consumed, static_cast<std::size_t>(m_fill - m_consumed));
    m_fill -= m_consumed;
    m_consumed = 0;
}

// Returns 1 for a delivered frame, 0 when more bytes are needed and -1 after closing. A first byte
// of 0x85 means length 5 in a one-byte header; 0x01 0x2C means 300 in two bytes. In client mode
// the length counts the channel byte too, so 5 leaves a payload of 4 and, unencrypted, a total of
// 1 + 1 + 4 = 6 bytes.
int NetConnection::ParseFrame()
{
    const int available = m_fill - m_consumed;
    if (available < 2)
        return 0;
    const std::uint8_t* frame = m_receive + m_consumed;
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
    if (m_host.m_mode == NetMode::Client)
    {
        // A zero length can never complete here; waiting for it would stall the connection.
        if (length == 0)
        {
            MarkClosed();
            return -1;
        }
        --length;
    }
    const int tag = m_encrypted ? static_cast<int>(NetSecurity::kTagSize) : 0;
    const int total = header + 1 + length + tag;
    // The whole frame must be there before the tag is checked, because CheckFrameTag advances the
    // running hash and can't be repeated for the same frame.
    if (available < total)
        return 0;
    if (m_encrypted && !m_security.CheckFrameTag(frame, static_cast<std::size_t>(header + 1 + length),
                                                 frame + header + 1 + length))
    {
        MarkClosed();
        return -1;
    }
    const int channel = frame[header];
    const std::uint8_t* payload = frame + header + 1;
    m_consumed += total;

    NetStats& channelStats = m_host.m_channelStats[channel].current;
    m_current.bytesReceived += static_cast<std::uint32_t>(total);
    m_current.packetsReceived += 1;
    channelStats.bytesReceived += static_cast<std::uint32_t>(total);
    channelStats.packetsReceived += 1;
    const auto start = std::chrono::steady_clock::now();
    if (m_host.m_packetCallback != nullptr)
        m_host.m_packetCallback(m_host.m_owner, m_slot, channel, payload, length);
    const std::uint32_t spent = ElapsedMicroseconds(start);
    m_current.callbackMicroseconds += spent;
    channelStats.callbackMicroseconds += spent;
    return 1;
}

bool NetConnection::ParseHandshake()
{
    const int size = static_cast<int>(m_security.GetPeerHandshakeSize());
    if (m_fill - m_consumed < size)
        return false;
    if (!m_security.AcceptHandshake(m_receive + m_consumed, m_role == NetRole::Outgoing))
    {
        MarkClosed();
        return false;
    }
    m_consumed += size;
    // Compacting puts the leftover at index 0: if 20 bytes followed the message, m_fill is now 20
    // and exactly those are decrypted.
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
    while (!m_closed)
    {
        if (m_ready)
        {
            const int parsed = ParseFrame();
            if (parsed != 0)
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
        const std::size_t read = bufferevent_read(m_socket, m_receive + m_fill,
                                                  static_cast<std::size_t>(kReceiveBufferSize - m_fill));
        if (read == 0)
            break;
        // Each byte is decrypted once. Bytes read before the handshake is done stay as they are,
        // and ParseHandshake decrypts what follows the message.
        if (m_encrypted && m_ready)
            m_security.DecryptReceived(m_receive + m_fill, read);
        m_fill += static_cast<int>(read);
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
    // A failed connect is reported with 1 as the last argument, where OnConnected passes 0.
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
    // Ticks count only until the connection is ready; the 45th without that closes it.
    if (++m_handshakeTicks >= kHandshakeTickLimit)
        MarkClosed();
}

void NetConnection::RollStatsWindow()
{
    m_last = m_current;
    m_current = NetStats();
}

void NetConnection::StartNameLookup()
{
    in_addr peer{};
    peer.s_addr = m_peerAddress;
    m_nameLookup = evdns_base_resolve_reverse(m_host.m_dns, &peer, 0, NameCallback, this);
}

void NetConnection::NameCallback(int result, char type, int count, int, void* addresses, void* context)
{
    // A cancelled lookup reports after its connection is gone: the context must not be touched.
    if (result == DNS_ERR_CANCEL)
        return;
    NetConnection* connection = static_cast<NetConnection*>(context);
    // The request is over, so Release must not cancel it.
    connection->m_nameLookup = nullptr;
    if (result != DNS_ERR_NONE || type != DNS_PTR || count < 1 || connection->m_closed ||
        addresses == nullptr)
        return;
    const char* name = *static_cast<char**>(addresses);
    NetHost& host = connection->m_host;
    if (name != nullptr && host.m_nameCallback != nullptr)
        host.m_nameCallback(host.m_owner, connection->m_slot, name);
}

void NetConnection::Release()
{
    // The lookup holds this object as its context, so it is cancelled before the object goes. The
    // pointers are nulled so that a second call, such as the destructor's, frees nothing twice.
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

// Counts what libevent has yet to send; frames still in m_pending are not included.
int NetConnection::GetSendBacklog() const
{
    if (m_socket == nullptr)
        return 0;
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
