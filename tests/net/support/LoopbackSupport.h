#pragma once
// Small loopback peers for the transport tests: plain sockets on 127.0.0.1 that play the other
// end of a NetHost byte for byte, a relay that can count and damage the bytes between two hosts,
// and a recorder of a host's callbacks. Test code; single-threaded, every wait is bounded.

#include "net/wire/NetHost.h"
#include "support/Patience.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvanth::Testing
{

using Bytes = std::vector<std::uint8_t>;

inline sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port that was free a moment ago (bound to port 0 and released).
inline int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Move-only plain socket.
class RawSocket
{
public:
    RawSocket() = default;
    explicit RawSocket(int fd) : m_fd(fd) {}
    RawSocket(RawSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    RawSocket& operator=(RawSocket&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    static RawSocket ConnectTo(int port)
    {
        RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address = LoopbackAddress(port);
        if (::connect(s.m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return RawSocket();
        return s;
    }

    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    void Write(const Bytes& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    // What arrives within the wait (bytes appended to out); false once the peer has closed.
    bool ReadFor(Bytes& out, int milliseconds) const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0)
            return true;
        std::uint8_t buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n > 0)
            out.insert(out.end(), buffer, buffer + n);
        return n >= 0 || errno == EAGAIN;
    }

private:
    int m_fd = -1;
};

// A listening plain socket on an ephemeral loopback port.
class RawListener
{
public:
    RawListener()
    {
        m_socket = RawSocket(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address = LoopbackAddress(0);
        ::bind(m_socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_socket.Fd(), 64);
        socklen_t length = sizeof(address);
        ::getsockname(m_socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }

    int Port() const { return m_port; }

    RawSocket Accept(int milliseconds) const
    {
        pollfd p{m_socket.Fd(), POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0)
            return RawSocket();
        return RawSocket(::accept(m_socket.Fd(), nullptr, nullptr));
    }

private:
    RawSocket m_socket;
    int m_port = 0;
};

// Records what a host reports through its callbacks.
struct HostRecorder
{
    struct Packet
    {
        int slot;
        int channel;
        Bytes payload;
    };
    std::vector<std::pair<int, int>> connects; // slot, failed
    std::vector<Packet> packets;
    std::vector<int> disconnects;
    std::function<void(int slot)> onConnect;

    HostRecorder() { Live().insert(this); }
    HostRecorder(const HostRecorder&) = delete;
    HostRecorder& operator=(const HostRecorder&) = delete;
    // A host destroyed after its recorder still reports its closing connections: those reports
    // find no live recorder and are dropped.
    ~HostRecorder() { Live().erase(this); }

    void Install(NetHost* host)
    {
        NetHost::SetCallbacks(host, this, &HostRecorder::OnConnect, &HostRecorder::OnPacket,
                              &HostRecorder::OnDisconnect, nullptr, nullptr);
    }

    static void OnConnect(void* owner, int slot, std::uint32_t, const char*, int failed)
    {
        HostRecorder* self = Find(owner);
        if (!self)
            return;
        self->connects.emplace_back(slot, failed);
        if (self->onConnect && failed == 0)
            self->onConnect(slot);
    }
    static void OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length)
    {
        if (HostRecorder* self = Find(owner))
            self->packets.push_back({slot, channel, Bytes(payload, payload + length)});
    }
    static void OnDisconnect(void* owner, int slot)
    {
        if (HostRecorder* self = Find(owner))
            self->disconnects.push_back(slot);
    }

private:
    static std::set<HostRecorder*>& Live()
    {
        static std::set<HostRecorder*> live;
        return live;
    }
    static HostRecorder* Find(void* owner)
    {
        auto* recorder = static_cast<HostRecorder*>(owner);
        return Live().count(recorder) ? recorder : nullptr;
    }
};

// Pumps the hosts without blocking until the condition holds.
inline bool PumpUntil(std::initializer_list<NetHost*> hosts, const std::function<bool()>& done,
                      const std::function<void()>& between = {})
{
    return Testing::PollUntil(done,
                              [&]
                              {
                                  for (NetHost* host : hosts)
                                      NetHost::Pump(host, 0, 0);
                                  if (between)
                                      between();
                              });
}

// Starts a server host on a free loopback port, retrying when another process took the port.
inline int StartServerOnFreePort(NetHost* host, int connectionLimit, int addressLimit, const char* key)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const int port = FreeLoopbackPort();
        if (NetHost::SetListener(host, 0, "127.0.0.1", port, connectionLimit, addressLimit, key) != 0)
            return 0;
        if (NetHost::Start(host, 0) == 0)
            return port;
    }
    return 0;
}

// Sits between a connecting host and a listening host, forwarding both byte streams; counts
// what passes and may change the bytes going to the listener.
class Relay
{
public:
    explicit Relay(int targetPort) : m_targetPort(targetPort) {}

    int Port() const { return m_listener.Port(); }
    std::function<void(std::size_t offset, std::uint8_t& byte)> toListener;
    Bytes sentToListener;
    Bytes sentToConnector;

    void Step()
    {
        if (!m_connector.IsValid())
        {
            m_connector = m_listener.Accept(0);
            if (!m_connector.IsValid())
                return;
            m_target = RawSocket::ConnectTo(m_targetPort);
        }
        Forward(m_connector, m_target, sentToListener, true);
        Forward(m_target, m_connector, sentToConnector, false);
    }

private:
    void Forward(const RawSocket& from, const RawSocket& to, Bytes& log, bool damage)
    {
        Bytes incoming;
        if (!from.ReadFor(incoming, 0) || incoming.empty())
            return;
        for (std::uint8_t& byte : incoming)
        {
            if (damage && toListener)
                toListener(log.size(), byte);
            log.push_back(byte);
        }
        to.Write(incoming);
    }

    RawListener m_listener;
    int m_targetPort;
    RawSocket m_connector;
    RawSocket m_target;
};

} // namespace Corvanth::Testing
