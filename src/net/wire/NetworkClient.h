#pragma once
// The game client's one connection to a game server: a client-mode NetHost with one slot whose
// callbacks become events, and a bounded queue of packets that handlers deferred. Main thread
// only: construction, Poll, Send and every event handler.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "ipacket.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace Corvanth
{

class HostNameResolver;
class NetHost;
class opacket;

// Offers one received packet; a handler that cannot take it yet defers it to the next poll.
class NetworkPacketEventArgs : public EventArgs
{
public:
    explicit NetworkPacketEventArgs(ipacket* packet) : m_packet(packet) {}

    ipacket* GetPacket() const { return m_packet; }
    void Defer() { m_deferred = true; }
    bool IsDeferred() const { return m_deferred; }

private:
    ipacket* m_packet;
    bool m_deferred = false;
};

// Calls NetInit; "Unable to initialize network library." when it fails.
void EnsureNetworkLibrary();

class NetworkClient : public virtual GCObject
{
public:
    // Past this many waiting packets the connection is closed: a peer must not grow the queue
    // without bound.
    static constexpr std::size_t kMaxQueuedPackets = 256;

    // Starts connecting at once; a host name is resolved first, without blocking. Failures to
    // start surface as ConnectFailed on the first Poll.
    NetworkClient(const std::string& address, int port, const std::string& keyText);

    Event<NetworkClient>& Connected() { return m_connected; }
    Event<NetworkClient>& ConnectFailed() { return m_connectFailed; }
    Event<NetworkClient>& Disconnected() { return m_disconnected; }
    Event<NetworkClient, NetworkPacketEventArgs>& PacketReceived() { return m_packetReceived; }

    // Once per frame: offers the queued packets, pumps the connection without blocking.
    void Poll();

    // The host's result; -5 (empty slot) without a host.
    static int Send(NetworkClient* client, const opacket& packet);

    // Null once the host has been destroyed.
    NetHost* GetHost() const { return m_host; }
    // True when the server key is pinned, so that the session is encrypted.
    bool IsEncrypted() const { return !m_keyText.empty(); }
    std::size_t GetQueuedPacketCount() const { return m_queue.size(); }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(NetworkClient); }

protected:
    // The native destructor: unhooks the callbacks, destroys the host, frees the queue.
    ~NetworkClient() override;

private:
    static void OnConnect(void* owner, int slot, std::uint32_t address, const char* addressText, int failed);
    static void OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length);
    static void OnDisconnect(void* owner, int slot);

    void StartConnect(const std::string& address);
    void DestroyHost();
    void Enqueue(const ipacket& packet);
    // A handler's exception must not unwind through the transport's loop or stall the queue: it
    // is logged and the client carries on.
    template <typename TArgs>
    void RaiseGuarded(Event<NetworkClient, TArgs>& event, TArgs& args);

    Event<NetworkClient> m_disconnected;
    Event<NetworkClient> m_connected;
    Event<NetworkClient> m_connectFailed;
    Event<NetworkClient, NetworkPacketEventArgs> m_packetReceived;
    NetHost* m_host = nullptr;
    bool m_startFailed = false;
    int m_port;
    std::string m_keyText;
    std::unique_ptr<HostNameResolver> m_resolver;
    std::deque<ipacket> m_queue;
};

} // namespace Corvanth
