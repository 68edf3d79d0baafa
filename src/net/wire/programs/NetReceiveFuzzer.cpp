// Feeds arbitrary bytes to the receive path of a server-mode host (keyless and keyed), of a
// client-mode host, and to the packet readers. The first input byte picks the target.
// Real loopback sockets: the bytes reach the hosts exactly as a hostile peer would send them.

#include "net/wire/NetConnection.h"
#include "net/wire/NetHost.h"
#include "net/wire/ipacket.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace Corvanth;

namespace
{

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port the system has just handed out: bound to port 0, read back, and released for a host.
int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    int port = 0;
    // Each step runs only if the one before it worked, so the port stays 0 after a failure, which
    // StartServer treats as a failed attempt.
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

// Plays a list of read calls against one packet and drops the results. Each byte modulo 20 picks
// the call and its top bit picks the form: 6 is a plain ReadShort, and 0x92, which is 146, is a
// compact one. Cases 11 and 13 also pass the byte itself as the argument.
void ReadEverything(ipacket& packet, const std::uint8_t* ops, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t op = ops[i];
        const PacketForm form = (op & 0x80) ? PacketForm::Compact : PacketForm::Plain;
        switch (op % 20)
        {
        case 0:
            packet.ReadByte();
            break;
        case 1:
            packet.PeekByte();
            break;
        case 2:
            packet.ReadWord();
            break;
        case 3:
            packet.ReadUInt24();
            break;
        case 4:
            packet.ReadUInt32();
            break;
        case 5:
        {
            std::uint16_t v;
            packet.ReadRaw16(&v);
            break;
        }
        case 6:
            packet.ReadShort(form);
            break;
        case 7:
            packet.ReadSignedShort(form);
            break;
        case 8:
            packet.ReadMedium(form);
            break;
        case 9:
            packet.ReadLong();
            break;
        case 10:
            packet.ReadInt32Form(form);
            break;
        case 11:
            packet.ReadString(op);
            break;
        case 12:
            packet.ReadRestAsString();
            break;
        case 13:
            packet.ReadWideChars(op);
            break;
        case 14:
        {
            ipacket sub = packet.ReadSubpacket();
            sub.ReadChatValue();
            break;
        }
        case 15:
            packet.ReadLengthString();
            break;
        case 16:
            packet.ReadUtf8String();
            break;
        case 17:
            packet.ReadChatValue();
            break;
        case 18:
            packet.Unscramble();
            break;
        case 19:
            packet.Rewind();
            break;
        }
    }
}

// The owner is the host itself, because SetCallbacks is given the host twice, so the answer leaves
// through the host that received the packet. The payload serves both as the packet and, in its
// first 64 bytes, as the list of read calls.
void OnPacket(void* owner, int slot, int channel, const std::uint8_t* payload, int length)
{
    ipacket packet(static_cast<std::uint8_t>(channel), payload, static_cast<std::uint32_t>(length));
    ReadEverything(packet, payload, static_cast<std::size_t>(length < 64 ? length : 64));
    // Answer, so that the send path runs under the same load.
    NetHost::Send(static_cast<NetHost*>(owner), slot, channel, payload, length < 100 ? length : 100, 0);
}

// Hosts and a raw listening socket, built once and shared by all inputs. There is no destructor,
// so they last until the process ends, and slot 0 has to be closed after each input for the next
// one to use.
struct Fixture
{
    NetHost* plainServer = nullptr;
    NetHost* keyedServer = nullptr;
    NetHost* client = nullptr;
    int plainPort = 0;
    int keyedPort = 0;
    int rawListener = -1;
    int rawPort = 0;

    // Tries up to 20 ports and aborts the process if none works. The port is written through the
    // reference on each attempt, so on return it holds the one the host listens on, which
    // FeedServer later connects to.
    static NetHost* StartServer(const char* key, int& port)
    {
        NetHost* host = NetHost::CreateServer(1, 1);
        NetHost::SetCallbacks(host, host, nullptr, OnPacket, nullptr, nullptr, nullptr);
        // Another process may take the port before the host binds it; then ask for another.
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            port = FreeLoopbackPort();
            if (port != 0 && NetHost::SetListener(host, 0, "127.0.0.1", port, 1, 1, key) == 0 &&
                NetHost::Start(host, 0) == 0)
                return host;
        }
        std::abort();
    }

    Fixture()
    {
        // Discards whatever is printed on standard output from here on. Standard error is left
        // alone, so libFuzzer's own messages still appear.
        std::freopen("/dev/null", "w", stdout);
        NetInit();
        plainServer = StartServer("", plainPort);
        keyedServer =
            StartServer("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", keyedPort);
        client = NetHost::CreateClient(1);
        NetHost::SetCallbacks(client, client, nullptr, OnPacket, nullptr, nullptr, nullptr);
        NetHost::Start(client, 0);
        // Unlike FreeLoopbackPort, this socket stays open after its port is read back, so no other
        // process can take the port in between.
        rawListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        ::bind(rawListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(rawListener, 4);
        socklen_t length = sizeof(address);
        ::getsockname(rawListener, reinterpret_cast<sockaddr*>(&address), &length);
        rawPort = ntohs(address.sin_port);
    }
};

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the process; the rest of the input
// is then dropped.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Pumps the host in this thread until slot 0 reports closed, for at most 2,000 rounds. Rounds 0 to
// 20 run without a pause; later ones sleep 50 microseconds each, roughly 0.1 seconds in all if the
// close never comes.
void Drain(NetHost* host)
{
    // Until the peer's end of stream (or a fault) has closed slot 0; bounded.
    for (int round = 0; round < 2000; ++round)
    {
        NetHost::Pump(host, 0, 0);
        NetConnection* connection = NetHost::GetConnection(host, 0);
        if (connection != nullptr && connection->IsClosed())
            break;
        if (round > 20)
            ::usleep(50);
    }
    // Done even when the loop ran out of rounds, because the host outlives this input and the next
    // one uses slot 0 again.
    NetHost::CloseConnection(host, 0);
    NetHost::OnSecondTick(host);
}

// The kernel completes a connect to a listening socket by itself, so the bytes can be sent before
// Drain first pumps the host. Shutting down only the write side gives the host an end of stream
// while answers can still arrive; the peer is closed after draining.
void FeedServer(NetHost* host, int port, const std::uint8_t* data, std::size_t size)
{
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        WriteAll(peer, data, size);
        ::shutdown(peer, SHUT_WR);
        Drain(host);
    }
    ::close(peer);
}

// Reverses the roles: the client host connects out to the raw listener, and the accepted socket
// plays the server. The wait alternates pumping with a 1 millisecond poll, at most 1,000 times, so
// a connection that never arrives costs about a second.
void FeedClient(Fixture& fixture, const std::uint8_t* data, std::size_t size)
{
    if (NetHost::Connect(fixture.client, 0, "127.0.0.1", fixture.rawPort, "") != 0)
        return;
    pollfd p{fixture.rawListener, POLLIN, 0};
    int peer = -1;
    for (int round = 0; round < 1000 && peer < 0; ++round)
    {
        NetHost::Pump(fixture.client, 0, 0);
        if (::poll(&p, 1, 1) > 0)
            peer = ::accept(fixture.rawListener, nullptr, nullptr);
    }
    if (peer >= 0)
    {
        WriteAll(peer, data, size);
        ::shutdown(peer, SHUT_WR);
        Drain(fixture.client);
        ::close(peer);
    }
    // Needed for the path where no peer was accepted and Drain did not run.
    NetHost::CloseConnection(fixture.client, 0);
    NetHost::OnSecondTick(fixture.client);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first call, even for an empty input, and reused by later ones.
    static Fixture fixture;
    if (size < 1)
        return 0;
    const std::uint8_t target = data[0] % 4;
    ++data;
    --size;
    switch (target)
    {
    case 0:
        FeedServer(fixture.plainServer, fixture.plainPort, data, size);
        break;
    case 1:
        FeedServer(fixture.keyedServer, fixture.keyedPort, data, size);
        break;
    case 2:
        FeedClient(fixture, data, size);
        break;
    default:
    {
        if (size < 1)
            return 0;
        // The layout is a count, that many read calls, then the packet, with the count cut to the
        // bytes present. An input of 03 02 06 92 05 00 picks this target, takes 06 and 92 as calls
        // and leaves 05 00 as the packet. A count of 200 with 9 bytes after it makes all 9 calls
        // and the packet empty.
        const std::size_t opCount = data[0] < size - 1 ? data[0] : size - 1;
        const std::uint8_t* ops = data + 1;
        ipacket packet(static_cast<std::uint32_t>(size - 1 - opCount),
                       static_cast<std::uint32_t>(size - 1 - opCount), ops + opCount);
        ReadEverything(packet, ops, opCount);
        break;
    }
    }
    return 0;
}
