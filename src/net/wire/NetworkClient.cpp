/*
 * Connects to one server through a NetHost with a single slot and turns its callbacks into events.
 * The constructor starts the host and either connects at once to a dotted address or leaves a
 * resolver running that Poll watches. Poll offers deferred packets before it pumps for new ones,
 * and the static callbacks find the object through the owner pointer. A new packet goes straight
 * to the handlers while the queue is empty and is otherwise appended, which keeps arrival order.
 * DestroyHost leaves a null host, which Send and Poll test.
 */
#include "NetworkClient.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "HostNameResolver.h"
#include "NetHost.h"
#include "opacket.h"

#include <cstdio>
#include <exception>
#include <netinet/in.h>

namespace Corvanth
{

void EnsureNetworkLibrary()
{
    if (NetInit() != 0)
        throw RuntimeException("Unable to initialize network library.");
}

NetworkClient::NetworkClient(const std::string& address, int port, const std::string& keyText)
    : m_port(port), m_keyText(keyText)
{
    m_host = NetHost::CreateClient(1);
    if (m_host == nullptr)
        throw RuntimeException("Failed to allocate network client.");
    NetHost::SetCallbacks(m_host, this, &NetworkClient::OnConnect, &NetworkClient::OnPacket,
                          &NetworkClient::OnDisconnect, nullptr, nullptr);
    // Failure is assumed until a connect is under way: a nonzero Start leaves this set,
    // StartConnect overwrites it, and the resolver branch clears it.
    m_startFailed = true;
    if (NetHost::Start(m_host, 0) == 0)
    {
        // Only whether the text parses as an address matters here; Connect is given the text
        // itself, not this structure.
        sockaddr_in dotted{};
        if (MakeSockAddr(&dotted, address.c_str(), port))
            StartConnect(address);
        else
        {
            // Names are looked up off the frame thread; Poll connects once the address is known.
            m_resolver = std::make_unique<HostNameResolver>(address);
            m_startFailed = false;
        }
    }
    if (m_startFailed)
        DestroyHost();
    // Reached after a failed start too, because the object lives on to report that failure from
    // Poll.
    GC::RegisterNativeDestructor(this);
}

NetworkClient::~NetworkClient()
{
    if (m_host != nullptr)
    {
        // A null owner makes the callbacks return at once, so nothing Destroy may still trigger
        // reaches a half-destroyed client.
        NetHost::SetCallbacks(m_host, nullptr, &NetworkClient::OnConnect, &NetworkClient::OnPacket,
                              &NetworkClient::OnDisconnect, nullptr, nullptr);
        DestroyHost();
    }
    m_queue.clear();
}

void NetworkClient::StartConnect(const std::string& address)
{
    m_startFailed = NetHost::Connect(m_host, 0, address.c_str(), m_port, m_keyText.c_str()) != 0;
}

void NetworkClient::DestroyHost()
{
    // The member is cleared first, so a handler run during Destroy would find no host and Send
    // would answer -5.
    NetHost* host = m_host;
    m_host = nullptr;
    NetHost::Destroy(host);
}

template <typename TArgs>
void NetworkClient::RaiseGuarded(Event<NetworkClient, TArgs>& event, TArgs& args)
{
    try
    {
        event.Raise(this, args);
    }
    catch (const std::exception& exception)
    {
        std::fprintf(stderr, "NetworkClient: handler failed: %s\n", exception.what());
    }
}

void NetworkClient::Poll()
{
    if (m_startFailed)
    {
        // Cleared before the event so that the failure is raised once, not on every later poll.
        m_startFailed = false;
        EventArgs args;
        RaiseGuarded(m_connectFailed, args);
        return;
    }
    if (m_host == nullptr)
        return;
    if (m_resolver != nullptr)
    {
        const HostNameResolver::State state = m_resolver->GetState();
        if (state == HostNameResolver::State::Pending)
            return;
        const std::string address = m_resolver->GetAddress();
        m_resolver.reset();
        if (state == HostNameResolver::State::Resolved)
            StartConnect(address);
        else
            m_startFailed = true;
        if (m_startFailed)
        {
            m_startFailed = false;
            DestroyHost();
            EventArgs args;
            RaiseGuarded(m_connectFailed, args);
            return;
        }
    }
    while (!m_queue.empty())
    {
        NetworkPacketEventArgs args(&m_queue.front());
        RaiseGuarded(m_packetReceived, args);
        if (args.IsDeferred())
        {
            // The handler may have read part of the packet before deferring, and the next poll
            // must offer it from its first byte. Packets behind it wait too, while the pump below
            // still runs.
            if (!m_queue.empty())
                m_queue.front().Rewind();
            break;
        }
        if (!m_queue.empty())
            m_queue.pop_front();
    }
    if (m_host != nullptr && NetHost::Pump(m_host, 0, 0) != 0)
    {
        DestroyHost();
        EventArgs args;
        RaiseGuarded(m_connectFailed, args);
    }
}

int NetworkClient::Send(NetworkClient* client, const opacket& packet)
{
    if (client == nullptr)
        ThrowNullPointerException("client");
    if (client->m_host == nullptr)
        return -5;
    return NetHost::Send(client->m_host, 0, packet.GetChannel(), packet.GetData(),
                         static_cast<int>(packet.GetLength()), 0);
}

void NetworkClient::Trace()
{
    GC::TraceMember(m_disconnected);
    GC::TraceMember(m_connected);
    GC::TraceMember(m_connectFailed);
    GC::TraceMember(m_packetReceived);
}

void NetworkClient::OnConnect(void* owner, int, std::uint32_t, const char*, int failed)
{
    auto* client = static_cast<NetworkClient*>(owner);
    if (client == nullptr)
        return;
    EventArgs args;
    client->RaiseGuarded(failed == 0 ? client->m_connected : client->m_connectFailed, args);
}

void NetworkClient::OnDisconnect(void* owner, int)
{
    auto* client = static_cast<NetworkClient*>(owner);
    if (client == nullptr)
        return;
    EventArgs args;
    client->RaiseGuarded(client->m_disconnected, args);
}

void NetworkClient::OnPacket(void* owner, int, int channel, const std::uint8_t* payload, int length)
{
    auto* client = static_cast<NetworkClient*>(owner);
    if (client == nullptr || length < 0)
        return;
    // Loading a packet throws on a null pointer, so an empty packet without a payload points at
    // this byte instead.
    static const std::uint8_t kNoPayload = 0;
    ipacket packet(static_cast<std::uint8_t>(channel), payload != nullptr ? payload : &kNoPayload,
                   static_cast<std::uint32_t>(length));
    if (client->m_queue.empty())
    {
        NetworkPacketEventArgs args(&packet);
        client->RaiseGuarded(client->m_packetReceived, args);
        if (!args.IsDeferred())
            return;
    }
    packet.Rewind();
    client->Enqueue(packet);
}

void NetworkClient::Enqueue(const ipacket& packet)
{
    // With 256 packets waiting, the next one is dropped and slot 0 is closed; those already queued
    // stay.
    if (m_queue.size() >= kMaxQueuedPackets)
    {
        std::fprintf(stderr, "NetworkClient: too many deferred packets; closing the connection\n");
        NetHost::CloseConnection(m_host, 0);
        return;
    }
    m_queue.push_back(packet);
}

} // namespace Corvanth
