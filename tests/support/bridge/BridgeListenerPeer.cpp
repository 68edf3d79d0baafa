/*
 * Plays the listening end of a bridge on loopback, holding one connection at a time. After Accept,
 * SendFrame and SendRaw write to the connection, while ReadSome collects incoming bytes in
 * m_received and TakeFrame cuts whole frames off the front. Setup and send failures throw, but a
 * receive that times out or meets the end of the stream says so through its return value, and
 * m_endOfStream tells the two apart. The payload builders only make byte strings and touch no
 * socket.
 */
#include "support/bridge/BridgeListenerPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Corvanth::Testing
{

namespace
{

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("bridge peer: ") + what + ": " + std::strerror(errno));
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    int result;
    do
        result = ::poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

} // namespace

BridgeListenerPeer::BridgeListenerPeer(std::uint16_t port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        Fail("socket");
    int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 20) != 0)
    {
        // The destructor does not run when a constructor throws, so the socket is closed here;
        // errno is kept because close may change it before Fail reads it.
        const int error = errno;
        ::close(m_listener);
        errno = error;
        Fail("listen on 127.0.0.1");
    }
}

BridgeListenerPeer::~BridgeListenerPeer()
{
    CloseConnection();
    StopListening();
}

bool BridgeListenerPeer::Accept(int timeoutMs)
{
    if (m_listener < 0 || !WaitReadable(m_listener, timeoutMs))
        return false;
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return false;
    // The old connection goes only once the new one is in hand, so a failed accept leaves it in
    // place. Its leftover bytes and end-of-stream mark must not carry over.
    CloseConnection();
    int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_connection = connection;
    m_endOfStream = false;
    m_received.clear();
    return true;
}

void BridgeListenerPeer::CloseConnection()
{
    if (m_connection >= 0)
        ::close(m_connection);
    m_connection = -1;
}

void BridgeListenerPeer::CloseThenReset()
{
    if (m_connection < 0)
        return;
    ::shutdown(m_connection, SHUT_WR);
    // Give the end of stream time to arrive before the reset that follows it.
    ::usleep(20000);
    // Linger switched on with a time of zero makes close send a reset instead of the normal
    // ending.
    const linger reset{1, 0};
    ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(m_connection);
    m_connection = -1;
    ::usleep(20000);
}

void BridgeListenerPeer::StopListening()
{
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void BridgeListenerPeer::SendFrame(std::uint8_t channel, std::string_view payload)
{
    // The length counts the channel byte too. Up to 127 it takes one byte with the top bit set;
    // above that two bytes, high byte first, where the 0x7FFF limit keeps the top bit clear. A
    // 199-byte payload has length 200, sent as 00 C8.
    const std::size_t length = payload.size() + 1;
    if (length > 0x7FFF)
        throw std::length_error("bridge peer: payload too long");
    std::string frame;
    if (length < 128)
        frame += static_cast<char>(0x80 | length);
    else
    {
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length & 0xFF);
    }
    frame += static_cast<char>(channel);
    frame += payload;
    SendRaw(frame);
}

void BridgeListenerPeer::SendRaw(std::string_view bytes)
{
    while (!bytes.empty())
    {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        const ssize_t sent = ::send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            Fail("send");
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::optional<BridgeFrame> BridgeListenerPeer::ReceiveFrame(int timeoutMs)
{
    // One read may have brought several frames, so the buffer is tried before waiting. The
    // time-out applies to each read, not to the whole call.
    if (auto frame = TakeFrame())
        return frame;
    while (ReadSome(timeoutMs))
    {
        if (auto frame = TakeFrame())
            return frame;
    }
    return std::nullopt;
}

bool BridgeListenerPeer::PeerClosed(int timeoutMs)
{
    // Bytes that arrive meanwhile stay in m_received, where ReceiveFrame can still take them.
    while (!m_endOfStream && ReadSome(timeoutMs))
    {
    }
    return m_endOfStream;
}

bool BridgeListenerPeer::ReadSome(int timeoutMs)
{
    if (m_connection < 0 || m_endOfStream || !WaitReadable(m_connection, timeoutMs))
        return false;
    char buffer[65536];
    const ssize_t count = ::recv(m_connection, buffer, sizeof buffer, 0);
    if (count <= 0)
    {
        // An interrupted read returns true so that the callers' loops try again; any other error
        // is treated as the end of the stream.
        if (count < 0 && errno == EINTR)
            return true;
        m_endOfStream = true;
        return false;
    }
    m_received.append(buffer, static_cast<std::size_t>(count));
    return true;
}

std::optional<BridgeFrame> BridgeListenerPeer::TakeFrame()
{
    // Two bytes are the shortest frame, a one-byte header and the channel, and enough to decode
    // either header form. Nothing is removed until the frame is complete.
    if (m_received.size() < 2)
        return std::nullopt;
    const auto first = static_cast<unsigned char>(m_received[0]);
    const std::size_t headerSize = (first & 0x80) ? 1 : 2;
    const std::size_t length =
        (first & 0x80) ? (first & 0x7F) : first * 256u + static_cast<unsigned char>(m_received[1]);
    if (m_received.size() < headerSize + 1 + length)
        return std::nullopt;
    BridgeFrame frame;
    frame.header = m_received.substr(0, headerSize);
    frame.channel = static_cast<std::uint8_t>(m_received[headerSize]);
    frame.payload = m_received.substr(headerSize + 1, length);
    m_received.erase(0, headerSize + 1 + length);
    return frame;
}

// 5 becomes 85 and 200 becomes 00 C8, in hex. Values must stay below 0x8000, since bit 15 is
// masked off to mark the two-byte form.
std::string BridgeListenerPeer::CompactShort(std::uint16_t value)
{
    std::string bytes;
    if (value < 128)
        bytes += static_cast<char>(0x80 | value);
    else
    {
        bytes += static_cast<char>((value >> 8) & 0x7F);
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

std::string BridgeListenerPeer::PrefixedText(std::string_view text)
{
    return CompactShort(static_cast<std::uint16_t>(text.size())) + std::string(text);
}

std::string BridgeListenerPeer::ChatPayload(std::uint8_t chatType, std::string_view message,
                                            std::string_view sender, std::uint16_t flags)
{
    return std::string(1, static_cast<char>(chatType)) + PrefixedText(message) + PrefixedText(sender) +
           CompactShort(flags);
}

std::string BridgeListenerPeer::PlayerPayload(std::uint8_t playerType, std::string_view name,
                                              std::uint16_t flags)
{
    return std::string(1, static_cast<char>(playerType)) + PrefixedText(name) + CompactShort(flags);
}

} // namespace Corvanth::Testing
