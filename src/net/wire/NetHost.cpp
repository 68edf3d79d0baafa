/*
 * Runs a TCP endpoint on one libevent loop: it opens or accepts connections, places them in a
 * fixed table of slots, sends framed payloads and keeps traffic and timing figures. A server is
 * set up through SetCallbacks and SetListener, then Start builds the event base that Connect and
 * Pump depend on. Events are handled while Pump runs the loop, which leads to Admit for new
 * sockets and to the one-second and one-minute ticks. Closing takes two steps: a connection is
 * first marked closed, and TearDownClosed later reports it and empties its slot. Stop undoes Start
 * but keeps callbacks and listener settings, so the host can be started again.
 */
#include "NetHost.h"

#include "NetConnection.h"
#include "NetSecurity.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/dns.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <event2/util.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/socket.h>

namespace Corvanth
{

namespace
{
constexpr std::size_t kKeyTextLength = 64;
constexpr int kListenBacklog = 5;

// Turns off Nagle's algorithm so that small frames leave at once instead of waiting to be merged.
// The result is ignored because a refusal costs only latency, and a negative descriptor, meaning
// no socket yet, is skipped.
void SetNoDelay(int socket)
{
    if (socket < 0)
        return;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// Empty (null included) or exactly 64 hex digits; anything else is refused.
bool IsAcceptableKeyText(const char* keyText)
{
    if (keyText == nullptr || keyText[0] == '\0')
        return true;
    const std::size_t length = std::strlen(keyText);
    // Non-hex digits would silently become zero bits of the key.
    return length == kKeyTextLength && NetIsHexText(keyText, length);
}

// Meant to be asked after IsAcceptableKeyText has passed, when true means exactly 64 hex digits
// that can be decoded to 32 bytes.
bool HasKey(const char* keyText)
{
    return keyText != nullptr && keyText[0] != '\0';
}

// Fills the five floats a statistics query returns, so a caller asking about an empty slot or bad
// channel reads zeros rather than its own old buffer contents.
void ZeroRates(float* values)
{
    if (values != nullptr)
        for (int i = 0; i < 5; ++i)
            values[i] = 0.0f;
}
} // namespace

int NetInit()
{
    // The result is dropped here, but a failed start is still noticed where it matters most:
    // NetGenerateKeyPair runs the same initialisation again and checks it.
    NetInitSecurity();
    return 0;
}

void NetLogCallback(int severity, const char* message)
{
    const char* label = severity == EVENT_LOG_ERR ? "error:" : "warning: ";
    std::fprintf(stderr, "network %s:%s\n", label, message != nullptr ? message : "");
}

// Port and address both end up in network order: htons converts the port, and inet_pton already
// writes the address that way. The structure is filled in even when the result is false.
bool MakeSockAddr(sockaddr_in* address, const char* text, int port)
{
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<std::uint16_t>(port));
    if (text == nullptr || inet_pton(AF_INET, text, &address->sin_addr) != 1)
    {
        // As an unparsable address always did: one that no socket can use.
        address->sin_addr.s_addr = INADDR_NONE;
        return false;
    }
    return true;
}

// Both tables get their final size here. Start hands libevent pointers to elements of m_listeners,
// so that vector must not be resized while the host is running.
NetHost::NetHost(NetMode mode, int connectionSlots, int listenerSlots)
    : m_mode(mode), m_connections(static_cast<std::size_t>(connectionSlots)),
      m_listeners(static_cast<std::size_t>(listenerSlots))
{
}

NetHost::~NetHost()
{
    // Stop comes first because it still calls the disconnect callback for open connections, which
    // needs the host intact. It leaves the listener settings alone, so the signing keys have to be
    // erased separately afterwards.
    Stop(this);
    for (NetListener& listener : m_listeners)
        NetWipe(listener.signingKey, sizeof(listener.signingKey));
}

NetHost* NetHost::CreateClient(int connectionSlots)
{
    if (connectionSlots < 0)
        return nullptr;
    // Allocation failure, of the host or of its slot tables, becomes a null result because the
    // interface does not let exceptions out.
    try
    {
        return new NetHost(NetMode::Client, connectionSlots, 0);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Zero listeners is allowed; Start then has nothing to bind, and the slots can still be used
// through Connect.
NetHost* NetHost::CreateServer(int connectionSlots, int listenerSlots)
{
    if (connectionSlots < 0 || listenerSlots < 0)
        return nullptr;
    try
    {
        return new NetHost(NetMode::Server, connectionSlots, listenerSlots);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void NetHost::Destroy(NetHost* host)
{
    delete host;
}

// Set the name callback before Start: the resolver is created there, and only if this callback is
// present. The others are read when their event happens, and the connect, packet, disconnect and
// timer callbacks may be changed later.
void NetHost::SetCallbacks(NetHost* host, void* owner, NetConnectCallback connect, NetPacketCallback packet,
                           NetDisconnectCallback disconnect, NetTimerCallback timer, NetNameCallback name)
{
    if (host == nullptr)
        return;
    host->m_owner = owner;
    host->m_connectCallback = connect;
    host->m_packetCallback = packet;
    host->m_disconnectCallback = disconnect;
    host->m_timerCallback = timer;
    host->m_nameCallback = name;
}

// Returns -1 for a bad host or slot, -2 for a limit above the slot count and -3 for a malformed
// key. Address and port take effect at the next Start, since that is where the socket is bound,
// while the limits and the key are read by Admit for each new connection and so apply at once.
int NetHost::SetListener(NetHost* host, int listenerSlot, const char* address, int port, int connectionLimit,
                         int addressLimit, const char* keyText)
{
    if (host == nullptr || listenerSlot < 0 || listenerSlot >= static_cast<int>(host->m_listeners.size()))
        return -1;
    if (connectionLimit > host->GetSlotCount())
        return -2;
    if (!IsAcceptableKeyText(keyText))
        return -3;
    NetListener& listener = host->m_listeners[static_cast<std::size_t>(listenerSlot)];
    sockaddr_in socketAddress{};
    MakeSockAddr(&socketAddress, address, port);
    // A non-null host marks the entry as configured; Start refuses to run while one of the
    // listeners lacks it.
    listener.host = host;
    listener.address = socketAddress.sin_addr.s_addr;
    listener.port = static_cast<std::uint16_t>(port);
    listener.connectionLimit = connectionLimit;
    listener.addressLimit = addressLimit;
    listener.signing = HasKey(keyText);
    // The old key is erased even when no new one follows, so a listener switched to unsigned keeps
    // no trace of it.
    NetWipe(listener.signingKey, sizeof(listener.signingKey));
    if (listener.signing)
    {
        // The text holds the 32-byte private seed, two digits per byte, and not the 64-byte
        // signing key, which is derived from it. The copy on the stack is wiped once used.
        std::uint8_t seed[32];
        NetHexDecode(keyText, sizeof(seed), seed);
        NetDeriveSigningKey(seed, listener.signingKey);
        NetWipe(seed, sizeof(seed));
    }
    return 0;
}

// Returns -1 when a listener is unconfigured or cannot be bound, -2 when the resolver fails, -3
// for a null host or when the event base or pump timer cannot be made, and -4 for a negative
// interval. A partial start is undone through Stop, so after those failures no listener stays
// bound.
int NetHost::Start(NetHost* host, int timerMilliseconds)
{
    if (host == nullptr)
        return -3;
    // Restarting drops existing connections first. This happens before the interval is checked, so
    // a call that returns -4 has also stopped the host.
    Stop(host);
    if (timerMilliseconds < 0)
        return -4;
    host->m_base = event_base_new();
    if (host->m_base == nullptr)
        return -3;
    event_set_log_callback(NetLogCallback);
    if (host->m_mode == NetMode::Server)
    {
        // The resolver serves only reverse lookups of accepted peers, so it is skipped when nobody
        // would receive the names. Admit later takes a non-null m_dns as the sign to start a
        // lookup.
        if (host->m_nameCallback != nullptr)
        {
            host->m_dns = evdns_base_new(host->m_base, EVDNS_BASE_INITIALIZE_NAMESERVERS);
            if (host->m_dns == nullptr)
            {
                Stop(host);
                return -2;
            }
        }
        for (NetListener& listener : host->m_listeners)
        {
            if (listener.host == nullptr)
            {
                Stop(host);
                return -1;
            }
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = listener.address;
            address.sin_port = htons(listener.port);
            // The listener entry itself is the callback context, which is how OnAccept knows whose
            // limits and key apply. Freeing the evconnlistener also closes its socket.
            listener.listener = evconnlistener_new_bind(
                host->m_base, OnAccept, &listener, LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE, kListenBacklog,
                reinterpret_cast<sockaddr*>(&address), sizeof(address));
            if (listener.listener == nullptr)
            {
                Stop(host);
                return -1;
            }
        }
    }
    // Only created here, not armed: Pump adds it when it has a time-out. Making it in advance
    // means a pump needs no allocation of its own.
    host->m_pumpTimer = evtimer_new(host->m_base, OnPumpTimer, host);
    if (host->m_pumpTimer == nullptr)
    {
        Stop(host);
        return -3;
    }
    // An interval of 0 means no owner timer. Otherwise milliseconds are split for timeval: 1250
    // gives 1 second and 250000 microseconds. EV_PERSIST makes the timer fire again without being
    // added anew.
    if (timerMilliseconds > 0)
    {
        host->m_ownerTimer = event_new(host->m_base, -1, EV_PERSIST, OnOwnerTimer, host);
        const timeval interval{timerMilliseconds / 1000, (timerMilliseconds % 1000) * 1000};
        event_add(host->m_ownerTimer, &interval);
    }
    host->m_secondTimer = event_new(host->m_base, -1, EV_PERSIST, OnSecondTimer, host);
    const timeval second{1, 0};
    event_add(host->m_secondTimer, &second);
    host->m_minuteTimer = event_new(host->m_base, -1, EV_PERSIST, OnMinuteTimer, host);
    const timeval minute{60, 0};
    event_add(host->m_minuteTimer, &minute);
    return 0;
}

// Returns -1 for a bad or occupied slot, -2 for a malformed key, -3 when the host is not started
// or no socket buffer could be made, and -4 for later failures. A slot whose connection is marked
// closed still counts as occupied until TearDownClosed has emptied it.
int NetHost::Connect(NetHost* host, int slot, const char* address, int port, const char* keyText)
{
    if (host == nullptr || slot < 0 || slot >= host->GetSlotCount() || host->m_connections[slot] != nullptr)
        return -1;
    if (!IsAcceptableKeyText(keyText))
        return -2;
    if (host->m_base == nullptr)
        return -3;
    bufferevent* socket = bufferevent_socket_new(host->m_base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (socket == nullptr)
        return -3;
    evbuffer* pending = evbuffer_new();
    if (pending == nullptr)
    {
        bufferevent_free(socket);
        return -4;
    }
    std::unique_ptr<NetConnection> connection;
    try
    {
        connection = std::make_unique<NetConnection>(*host, NetRole::Outgoing, slot, socket, pending);
    }
    catch (const std::bad_alloc&)
    {
        // The constructor did not complete, so no connection has taken over the two buffers and
        // they are released by hand.
        bufferevent_free(socket);
        evbuffer_free(pending);
        return -4;
    }
    if (HasKey(keyText))
    {
        // Here the text is the peer's public key, used as it stands, whereas SetListener takes the
        // private seed. NetGenerateKeyPair produces the matching pair of texts.
        std::uint8_t publicKey[32];
        NetHexDecode(keyText, sizeof(publicKey), publicKey);
        connection->GetSecurity().SetPinnedKey(publicKey);
    }
    sockaddr_in socketAddress{};
    // No name is resolved: only a dotted address can be connected to.
    if (!MakeSockAddr(&socketAddress, address, port))
        return -4;
    connection->SetPeer(socketAddress.sin_addr.s_addr);
    connection->SetUp();
    // Zero means only that the attempt has begun. The socket is non-blocking, so the outcome
    // arrives as an event during a later Pump.
    if (bufferevent_socket_connect(socket, reinterpret_cast<sockaddr*>(&socketAddress),
                                   sizeof(socketAddress)) != 0)
        return -4;
    // Must follow the connect call: the bufferevent was created with descriptor -1 and gets a real
    // socket only there.
    SetNoDelay(bufferevent_getfd(socket));
    // The slot is filled last, so a failed attempt leaves it empty and free for another try.
    host->m_connections[slot] = std::move(connection);
    return 0;
}

// Returns -1 for a bad channel, -2 for a bad length, -3 for a null payload and -5 when there is no
// usable connection. A null payload is refused even with length 0, so an empty message still needs
// a valid pointer.
int NetHost::Send(NetHost* host, int slot, int channel, const void* payload, int length, int flags)
{
    if (channel < 0 || channel > 255)
        return -1;
    if (host == nullptr)
        return -5;
    if (length < 0 || length > host->GetPayloadLimit())
        return -2;
    if (payload == nullptr)
        return -3;
    NetConnection* connection = GetConnection(host, slot);
    if (connection == nullptr || connection->IsClosed())
        return -5;

    // The server's length also counts the channel byte.
    const int wireLength = host->m_mode == NetMode::Client ? length : length + 1;
    std::uint8_t head[3];
    int header;
    // The top bit of the first byte tells the two forms apart. A server payload of 5 has wire
    // length 6 and goes out as 0x86; one of 200 has wire length 201 and goes out as 0x00 0xC9. The
    // payload limits cap the wire length at 32767, or 0x7FFF, so the high byte of the long form
    // never has that bit set.
    if (wireLength <= 127)
    {
        head[0] = static_cast<std::uint8_t>(0x80 | wireLength);
        header = 1;
    }
    else
    {
        head[0] = static_cast<std::uint8_t>(wireLength >> 8);
        head[1] = static_cast<std::uint8_t>(wireLength & 0xFF);
        header = 2;
    }
    head[header] = static_cast<std::uint8_t>(channel);
    // Bytes in clear form: length field, channel byte and payload. For a server payload of 200
    // that is 2 + 1 + 200 = 203. The tag is added to the count only when the session has keys.
    const int size = header + 1 + length;
    const std::uint32_t counted =
        static_cast<std::uint32_t>(size) + (connection->GetSecurity().HasKeys() ? NetSecurity::kTagSize : 0);
    // The same amount is booked twice, per connection and per channel, and both windows are rolled
    // together by OnMinuteTick.
    NetStats& channelStats = host->m_channelStats[channel].current;
    connection->CurrentStats().bytesSent += counted;
    connection->CurrentStats().packetsSent += 1;
    channelStats.bytesSent += counted;
    channelStats.packetsSent += 1;
    connection->SendFrame(head, header + 1, static_cast<const std::uint8_t*>(payload), length,
                          (flags & 1) != 0);
    return 0;
}

// A time-out of -1 waits without limit, 0 handles only what is ready, and a positive value ends
// the loop through m_pumpTimer. Bit 0 of flags makes the loop return after one round of events;
// without it a timed pump keeps going until the time is up or Interrupt is called.
int NetHost::Pump(NetHost* host, int timeoutMilliseconds, int flags)
{
    if (timeoutMilliseconds < -1)
        return -1;
    if (host == nullptr || host->m_base == nullptr)
        return -2;
    int loopFlags = (flags & 1) ? EVLOOP_ONCE : 0;
    // The time-out is a timer of our own rather than libevent's loop exit, which cannot be
    // cancelled: a pump that ended early would leave it armed to cut a later, untimed pump short.
    const bool timed = timeoutMilliseconds > 0;
    if (timeoutMilliseconds == 0)
        loopFlags |= EVLOOP_NONBLOCK;
    else if (timed)
    {
        const timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
        evtimer_add(host->m_pumpTimer, &timeout);
    }
    const int result = event_base_loop(host->m_base, loopFlags);
    // A pump can end early, through Interrupt or bit 0, so the timer is disarmed to keep it from
    // breaking a later pump.
    if (timed && host->m_pumpTimer != nullptr)
        evtimer_del(host->m_pumpTimer);
    return result < 0 ? -2 : 0;
}

// The loop ends after the callback now running. When no pump is running this has no lasting
// effect, because libevent clears the break request as a loop begins.
void NetHost::Interrupt(NetHost* host)
{
    if (host != nullptr && host->m_base != nullptr)
        event_base_loopbreak(host->m_base);
}

// Can be called repeatedly and on a host that never started, since each pointer is tested and then
// nulled. The event base goes last because listeners, timers, connections and the resolver are all
// registered with it.
void NetHost::Stop(NetHost* host)
{
    if (host == nullptr)
        return;
    for (NetListener& listener : host->m_listeners)
    {
        if (listener.listener != nullptr)
            evconnlistener_free(listener.listener);
        listener.listener = nullptr;
    }
    for (event** timer :
         {&host->m_pumpTimer, &host->m_ownerTimer, &host->m_secondTimer, &host->m_minuteTimer})
    {
        if (*timer != nullptr)
            event_free(*timer);
        *timer = nullptr;
    }
    // Marking all and then tearing down sends open connections through the usual path, so the
    // owner gets its disconnect callbacks here too, before Stop returns.
    for (auto& connection : host->m_connections)
        if (connection != nullptr)
            connection->MarkClosed();
    host->TearDownClosed();
    // The 0 tells libevent not to run the callbacks of lookups still under way; the connections
    // they would report to are already gone.
    if (host->m_dns != nullptr)
        evdns_base_free(host->m_dns, 0);
    host->m_dns = nullptr;
    if (host->m_base != nullptr)
        event_base_free(host->m_base);
    host->m_base = nullptr;
}

NetConnection* NetHost::GetConnection(NetHost* host, int slot)
{
    if (host == nullptr || slot < 0 || slot >= host->GetSlotCount())
        return nullptr;
    return host->m_connections[slot].get();
}

// Only marks the connection. The object stays in its slot until TearDownClosed runs, at the latest
// on the next second tick of a pumped host, so this can be called from a callback that is using
// the connection.
void NetHost::CloseConnection(NetHost* host, int slot)
{
    if (NetConnection* connection = GetConnection(host, slot))
        connection->MarkClosed();
}

// An empty or invalid slot also gives 0, so the value alone does not tell whether a connection
// exists.
int NetHost::GetSendBacklog(NetHost* host, int slot)
{
    const NetConnection* connection = GetConnection(host, slot);
    return connection != nullptr ? connection->GetSendBacklog() : 0;
}

// Reports the last completed minute rather than the running one, so figures stay still between
// minute ticks. The array must hold five floats.
void NetHost::GetConnectionStats(NetHost* host, int slot, float* values)
{
    const NetConnection* connection = GetConnection(host, slot);
    if (connection == nullptr || values == nullptr)
    {
        ZeroRates(values);
        return;
    }
    connection->GetLastStats().ToRates(values);
}

void NetHost::GetChannelStats(NetHost* host, int channel, float* values)
{
    if (host == nullptr || channel < 0 || channel > 255 || values == nullptr)
    {
        ZeroRates(values);
        return;
    }
    host->m_channelStats[channel].last.ToRates(values);
}

// One start time is shared by all slots, so measurements cannot overlap or nest: a second
// BeginTiming replaces the first. The slot matters only in EndTiming, which picks the total to add
// to.
void NetHost::BeginTiming(NetHost* host, int slot)
{
    if (host != nullptr && slot >= 0 && slot < kTimingSlots)
        host->m_timingStart = std::chrono::steady_clock::now();
}

void NetHost::EndTiming(NetHost* host, int slot)
{
    if (host == nullptr || slot < 0 || slot >= kTimingSlots)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - host->m_timingStart);
    // Spans of a minute or more are discarded, as they would not fit the one-minute window the
    // totals describe.
    if (elapsed.count() < 0 || elapsed >= std::chrono::seconds(60))
        return;
    host->m_timingCurrent[slot] += static_cast<std::uint32_t>(elapsed.count());
}

// The share of the last full minute spent in this slot: 60000000 is the microseconds in a minute,
// so a total of 3000000 gives 0.05.
float NetHost::GetTimingLoad(NetHost* host, int slot)
{
    if (host == nullptr || slot < 0 || slot >= kTimingSlots)
        return 0.0f;
    return static_cast<float>(host->m_timingLast[slot] / 60000000.0);
}

void NetHost::OnSecondTick(NetHost* host)
{
    if (host == nullptr)
        return;
    // Ticks come before the teardown, so a connection that gets marked closed during this pass is
    // removed in the same second.
    for (auto& connection : host->m_connections)
        if (connection != nullptr)
            connection->CountTick();
    host->TearDownClosed();
}

// Moves the running figures of connections, channels and timing slots to the last window and
// starts new ones. Calling it by hand shortens the window, while GetTimingLoad still divides by a
// whole minute.
void NetHost::OnMinuteTick(NetHost* host)
{
    if (host == nullptr)
        return;
    for (auto& connection : host->m_connections)
        if (connection != nullptr)
            connection->RollStatsWindow();
    for (ChannelStats& channel : host->m_channelStats)
    {
        channel.last = channel.current;
        channel.current = NetStats();
    }
    for (int i = 0; i < kTimingSlots; ++i)
    {
        host->m_timingLast[i] = host->m_timingCurrent[i];
        host->m_timingCurrent[i] = 0;
    }
}

void NetHost::TearDownClosed()
{
    for (std::size_t slot = 0; slot < m_connections.size(); ++slot)
    {
        NetConnection* connection = m_connections[slot].get();
        if (connection == nullptr || !connection->IsClosed())
            continue;
        // Only a connection that counts as open is reported. The callback runs before the slot is
        // emptied, so the owner can still look the connection up by its slot number, but cannot
        // reuse that slot yet.
        if (connection->IsOpen() && m_disconnectCallback != nullptr)
            m_disconnectCallback(m_owner, static_cast<int>(slot));
        m_connections[slot].reset();
    }
}

void NetHost::OnAccept(evconnlistener*, int socket, sockaddr* address, int length, void* context)
{
    NetListener* listener = static_cast<NetListener*>(context);
    listener->host->Admit(*listener, socket, address, length);
}

// Refuses a socket by closing it without a word to the owner. Checks run in order: a free slot, an
// IPv4 peer, then the limit per address.
void NetHost::Admit(NetListener& listener, int socket, const sockaddr* address, int length)
{
    bufferevent* buffered = bufferevent_socket_new(m_base, socket, BEV_OPT_CLOSE_ON_FREE);
    if (buffered == nullptr)
    {
        // The bufferevent closes the socket when freed, so this is the only failure path that has
        // to close it directly.
        evutil_closesocket(socket);
        return;
    }
    evbuffer* pending = evbuffer_new();
    if (pending == nullptr)
    {
        bufferevent_free(buffered);
        return;
    }
    int slot = -1;
    // The limit bounds the slot numbers a listener may use, not the number of its own connections.
    // With limits of 2 and 10, the first listener admits only into slots 0 and 1, and is full if
    // the second has taken both.
    for (int i = 0; i < listener.connectionLimit && i < GetSlotCount(); ++i)
    {
        if (m_connections[i] == nullptr)
        {
            slot = i;
            break;
        }
    }
    if (slot < 0 || address == nullptr || address->sa_family != AF_INET || length != sizeof(sockaddr_in))
    {
        bufferevent_free(buffered);
        evbuffer_free(pending);
        return;
    }
    const std::uint32_t peer = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
    int fromPeer = 0;
    // Counts connections from this address over all slots, whichever listener admitted them and
    // including closed ones not yet torn down. With a limit of 2 the third is refused; a limit of
    // 0 refuses everyone.
    for (const auto& connection : m_connections)
        if (connection != nullptr && connection->GetPeerAddress() == peer)
            ++fromPeer;
    if (fromPeer >= listener.addressLimit)
    {
        bufferevent_free(buffered);
        evbuffer_free(pending);
        return;
    }
    std::unique_ptr<NetConnection> connection;
    try
    {
        connection = std::make_unique<NetConnection>(*this, NetRole::Accepted, slot, buffered, pending);
    }
    catch (const std::bad_alloc&)
    {
        bufferevent_free(buffered);
        evbuffer_free(pending);
        return;
    }
    if (listener.signing)
        connection->GetSecurity().SetSigningKey(listener.signingKey);
    connection->SetPeer(peer);
    if (m_dns != nullptr)
        connection->StartNameLookup();
    connection->SetOpen();
    NetConnection* admitted = connection.get();
    // The slot is filled before SetUp and OnConnected, so code reached from them can already find
    // the connection by its number. The raw pointer is kept because the move empties the local
    // owner.
    m_connections[slot] = std::move(connection);
    admitted->SetUp();
    SetNoDelay(socket);
    admitted->OnConnected();
}

void NetHost::OnPumpTimer(int, short, void* context)
{
    event_base_loopbreak(static_cast<NetHost*>(context)->m_base);
}

void NetHost::OnOwnerTimer(int, short, void* context)
{
    NetHost* host = static_cast<NetHost*>(context);
    if (host->m_timerCallback != nullptr)
        host->m_timerCallback(host->m_owner);
}

void NetHost::OnSecondTimer(int, short, void* context)
{
    OnSecondTick(static_cast<NetHost*>(context));
}

void NetHost::OnMinuteTimer(int, short, void* context)
{
    OnMinuteTick(static_cast<NetHost*>(context));
}

} // namespace Corvanth
