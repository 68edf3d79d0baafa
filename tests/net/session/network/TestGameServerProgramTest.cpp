// The test game server as a program, run as its own process: argument checks, and a client that
// goes away while its replies are being written.

#include "net/wire/ProtocolConstants.h"
#include "support/Patience.h"
#include "support/TempDir.h"
#include "support/gameserver/ServerProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ServerProcess;

using namespace std::chrono_literals;
using namespace std::string_literals;

int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

int ConnectTo(int port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(client);
        return -1;
    }
    return client;
}

// Waits for at least `count` bytes from the server.
std::string ReceiveAtLeast(int socket, std::size_t count)
{
    std::string bytes;
    while (bytes.size() < count)
    {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, Testing::kPatienceMilliseconds) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(socket, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// A client frame: the length counts only the payload.
std::string Frame(std::uint8_t channel, const std::string& payload)
{
    return std::string(1, static_cast<char>(0x80 | payload.size())) + static_cast<char>(channel) + payload;
}

std::string Medium(std::uint32_t value)
{
    const std::uint32_t low = value & 0x7FFF;
    return {static_cast<char>(value / 32768), static_cast<char>(low & 0xFF), static_cast<char>(low >> 8)};
}

TEST(TestGameServerProgram, RefusesBadArgumentsWithTheirReasonBeforeListening)
{
    Testing::TempDir folder;
    folder.WriteFile("words.key", std::string(64, 'g') + "\n");
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--port", "70000"}, 2, "--port: Must be a port number from 0 to 65535."},
        {{"--port", "-1"}, 2, "--port: Must be a port number from 0 to 65535."},
        {{"--port", "80x"}, 2, "--port: Must be a port number from 0 to 65535."},
        {{"--port", ""}, 2, "--port: Must be a port number from 0 to 65535."},
        {{"--address", "999.1.1.1"}, 2, "--address: Must be a dotted IPv4 address."},
        {{"--address", "localhost"}, 2, "--address: Must be a dotted IPv4 address."},
        {{"--challenges", "-1"}, 2, "--challenges: Must be a number from 0 to 1000000."},
        {{"--key-file", "/dev/zero"}, 1, "no usable key: /dev/zero is larger than 4096 bytes"},
        {{"--key-file", (folder / "words.key").string()},
         1,
         "no usable key: " + (folder / "words.key").string() + " does not hold 64 hexadecimal digits"},
        {{"--key-file", folder.Path().string()}, 1, "no usable key: cannot read " + folder.Path().string()},
        {{"--sample-world", "--data", (folder / "none").string()},
         1,
         "cannot read " + (folder / "none").string() + "/Maps/nm1.map"},
    };
    for (const Case& test : cases)
    {
        std::vector<std::string> arguments = test.arguments;
        arguments.insert(arguments.end(), {"--port", std::to_string(FreePort())});
        if (test.arguments[0] == "--port")
            arguments.resize(2);
        ServerProcess server(arguments);
        SCOPED_TRACE(test.message);
        EXPECT_EQ(server.WaitForExit(Testing::kPatience), test.exitCode);
        EXPECT_NE(server.GetOutput().find("test_game_server: " + test.message + "\n"), std::string::npos)
            << server.GetOutput();
        EXPECT_EQ(server.GetOutput().find("listening on"), std::string::npos) << server.GetOutput();
    }
}

TEST(TestGameServerProgram, ClientResetWhileRepliesAreWrittenLeavesTheServerRunning)
{
    const int port = FreePort();
    ServerProcess server({"--port", std::to_string(port)});
    ASSERT_TRUE(server.WaitForOutput("listening on", Testing::kPatience)) << server.GetOutput();

    const int client = ConnectTo(port);
    ASSERT_GE(client, 0);
    // The first challenge carries the server's default codes; the right answer completes the
    // negotiation.
    const std::string answer =
        "Wi"s + Medium(654'321 + kChallengeAddendB) + Medium(123'456 + kChallengeAddendA);
    ASSERT_EQ(::write(client, Frame(50, answer).data(), 10), 10);
    ASSERT_EQ(ReceiveAtLeast(client, 10).size(), 10u);

    // While the server is held, a lost-password request arrives, then the client's end of
    // stream, then its reset. The server reads the request and writes its reply to a peer that
    // has gone: EPIPE, which by default is SIGPIPE and the end of the process.
    ::kill(server.GetPid(), SIGSTOP);
    const std::string request = Frame(100, "Hnobody");
    ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    ::shutdown(client, SHUT_WR);
    std::this_thread::sleep_for(50ms);
    const linger reset{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(client);
    std::this_thread::sleep_for(50ms);
    ::kill(server.GetPid(), SIGCONT);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(server.WaitForExit(0ms), -1) << "the server ended: " << server.GetOutput();

    // And it still serves: a new client gets its challenge.
    const int next = ConnectTo(port);
    ASSERT_GE(next, 0);
    EXPECT_EQ(ReceiveAtLeast(next, 8).size(), 8u);
    ::close(next);
    ::kill(server.GetPid(), SIGTERM);
    EXPECT_EQ(server.WaitForExit(Testing::kPatience), 0);
}

} // namespace
} // namespace Corvanth
