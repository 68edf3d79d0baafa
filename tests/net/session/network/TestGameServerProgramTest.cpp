// The test game server as a program, run as its own process: argument checks, and a client that
// goes away while its replies are being written.

#include "net/wire/ProtocolConstants.h"
#include "support/Patience.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Corvanth
{
namespace
{

using namespace std::chrono_literals;
using namespace std::string_literals;

const char* const kServer = VELMOR_BINARY_DIR "/tests/support/test_game_server";

// The running program, with its standard output and error in one pipe.
class ServerProcess
{
public:
    explicit ServerProcess(const std::vector<std::string>& arguments)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        std::vector<std::string> all{kServer};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&m_pid, kServer, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        m_output = ends[0];
        if (failed != 0)
            m_pid = -1;
    }
    ~ServerProcess()
    {
        if (m_pid > 0 && !m_exited)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_output);
    }

    pid_t GetPid() const { return m_pid; }
    const std::string& GetOutput() const { return m_text; }

    // Collects output until the text appears or the time is up.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_text.find(text) == std::string::npos)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // The exit code (128 + signal when a signal ended it), or -1 while it still runs at the limit.
    int WaitForExit(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
            {
                m_exited = true;
                while (ReadSome(100))
                {
                }
                return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            ReadSome(20);
        }
    }

private:
    bool ReadSome(int timeoutMs)
    {
        pollfd ready{m_output, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_exited = false;
    std::string m_text;
};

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
        {{"--port", "70000"}, 2, "--port: Must be a port number from 1 to 65535."},
        {{"--port", "0"}, 2, "--port: Must be a port number from 1 to 65535."},
        {{"--port", "80x"}, 2, "--port: Must be a port number from 1 to 65535."},
        {{"--port", ""}, 2, "--port: Must be a port number from 1 to 65535."},
        {{"--address", "999.1.1.1"}, 2, "--address: Must be a dotted IPv4 address."},
        {{"--address", "localhost"}, 2, "--address: Must be a dotted IPv4 address."},
        {{"--challenges", "-1"}, 2, "--challenges: Must be a number from 0 to 1000000."},
        {{"--key-file", "/dev/zero"}, 1, "no usable key: /dev/zero is larger than 4096 bytes"},
        {{"--key-file", (folder / "words.key").string()},
         1,
         "no usable key: " + (folder / "words.key").string() + " does not hold 64 hexadecimal digits"},
        {{"--key-file", folder.Path().string()}, 1, "no usable key: cannot read " + folder.Path().string()},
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
